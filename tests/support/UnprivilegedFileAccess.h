#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <unistd.h>

// While it lives, the calling thread's file accesses are checked as those of an ordinary user,
// so that a test of an unreadable file or an unwritable folder means the same when the tests
// run as root (who passes every permission check) as when a user runs them.
// As root: the given folder tree is handed to the user "nobody" and the thread's file-system
// user and group become that user's (setfsuid, which also drops root's override of file
// permissions, for file access on this thread only). As any other user: nothing changes, the
// test's files already belong to that user. Create it after the test has made its files and
// end it before the test looks at them again.
class UnprivilegedFileAccess
{
public:
    static constexpr uid_t kUser = 65534; // nobody
    static constexpr gid_t kGroup = 65534;

    explicit UnprivilegedFileAccess(const QString& tree)
    {
        if (::geteuid() != 0) {
            checksApply = true;
            return;
        }
        bool handedOver = ::lchown(QFile::encodeName(tree).constData(), kUser, kGroup) == 0;
        QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            handedOver = ::lchown(QFile::encodeName(it.next()).constData(), kUser, kGroup) == 0 && handedOver;
        ::setfsgid(kGroup);
        ::setfsuid(kUser);
        switched = true;
        // Asking with an invalid id changes nothing and returns the current one.
        checksApply = handedOver && ::setfsuid(uid_t(-1)) == kUser && ::setfsgid(gid_t(-1)) == kGroup;
    }
    ~UnprivilegedFileAccess()
    {
        if (!switched)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

    // False when running as root could not be turned into an ordinary user's checks.
    bool permissionChecksApply() const { return checksApply; }

private:
    bool switched = false;
    bool checksApply = false;
};
