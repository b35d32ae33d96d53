/*
 * Opens Qt's standard file dialog and message box on behalf of the configuration window, each
 * opening in kStartFolder.
 */
#include "preferences/PreferenceDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kStartFolder = QStringLiteral("/home");

} // namespace

QString SystemPreferenceDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title, kStartFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString SystemPreferenceDialogs::chooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    // The filter passed as the selected filter preselects it in the dialog.
    QString selected = filter;
    return QFileDialog::getOpenFileName(parent, title, kStartFolder, filter, &selected);
}

void SystemPreferenceDialogs::inform(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}
