#pragma once

#include <QString>

#include <functional>
#include <string>

// Shows a downloaded update to the user. The image is never run or opened as a program: the user
// sees it in the file manager and decides. GUI thread.
class FinderHelper
{
public:
    // Opens a folder in the file manager; true when it could be handed over.
    using FolderOpener = std::function<bool(const QString& folder)>;

    // Shows the file at path in the file manager (Linux: its folder, through the desktop's
    // standard opener). The result is not reported.
    static void executeFinder(const std::string& path);

    // Replaces the desktop's opener (tests); an empty opener restores it.
    static void setFolderOpener(FolderOpener opener);
};
