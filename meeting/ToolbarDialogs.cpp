/*
 * The toolkit-backed ToolbarDialogs. Each method runs a modal file dialog or message box and
 * returns the user's answer. A cancelled file dialog returns the empty result that QFileDialog
 * gives.
 */
#include "meeting/ToolbarDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtToolbarDialogs final : public ToolbarDialogs
{
public:
    QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter) override
    {
        return QFileDialog::getOpenFileNames(parent, title, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                         const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, title, proposedPath, filter);
    }
    void showMessage(QWidget* parent, const QString& title, const QString& text) override
    {
        // Made on the stack and run with exec(), so the call returns only after OK. The box is
        // destroyed on return.
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText); // file names come from the user's disk
        box.exec();
    }
};

} // namespace

std::unique_ptr<ToolbarDialogs> createToolbarDialogs()
{
    return std::make_unique<QtToolbarDialogs>();
}
