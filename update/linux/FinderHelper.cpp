#include "update/FinderHelper.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

bool openWithDesktop(const QString& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

FinderHelper::FolderOpener& folderOpener()
{
    static FinderHelper::FolderOpener opener = openWithDesktop;
    return opener;
}

} // namespace

void FinderHelper::executeFinder(const std::string& path)
{
    // The folder, not the file: a file handed to the opener could be started by a handler.
    const QFileInfo file(QString::fromStdString(path));
    if (!file.isFile())
        return;
    folderOpener()(file.absolutePath());
}

void FinderHelper::setFolderOpener(FolderOpener opener)
{
    folderOpener() = opener ? std::move(opener) : FolderOpener(openWithDesktop);
}
