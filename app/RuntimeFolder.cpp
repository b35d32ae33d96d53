#include "app/RuntimeFolder.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

void settleRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const passwd* entry = getpwuid(uid);
    const QString user =
        entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    // The toolkit creates the folder, private to the user, on first use and checks its owner.
    qputenv("XDG_RUNTIME_DIR",
            QDir::cleanPath(QDir::tempPath() + QLatin1String("/runtime-") + user).toLocal8Bit());
}
