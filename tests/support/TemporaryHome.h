#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtGlobal>

// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object,
// so tests never touch the real user's files. Earlier values come back on destruction.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                 "XDG_DATA_DIRS", "USER", "USERNAME"}) {
            saved.insert(name, qgetenv(name));
            wasSet.insert(name, qEnvironmentVariableIsSet(name));
        }
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/.config").toUtf8());
        const QString runtime = dir.path() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    ~TemporaryHome()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (wasSet.value(it.key()))
                qputenv(it.key().constData(), it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QMap<QByteArray, QByteArray> saved;
    QMap<QByteArray, bool> wasSet;
};
