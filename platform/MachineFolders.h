#pragma once

#include <QString>
#include <QStringList>

// The machine-wide folders that an administrator fills: the configuration folder under /etc and
// the data folders of the XDG base directory rules. Any thread.
namespace MachineFolders {

// "/etc/plivora-client": the machine-wide configuration, read before every data folder.
QString configFolder();
// Points configFolder() elsewhere (tests: a temporary folder); an empty text restores /etc.
void setConfigFolder(const QString& folder);

// The folders that an XDG_DATA_DIRS value names, in order: split at ':', empty and relative
// entries dropped (the rules call them invalid), each normalised, repeats dropped. An empty
// value (also an unset variable) gives the rules' default "/usr/local/share", "/usr/share".
QStringList xdgDataDirs(const QString& value);
// Of this process's environment.
QStringList xdgDataDirs();

} // namespace MachineFolders
