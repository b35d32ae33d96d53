/*
 * Locked accessors for the extension list and the user name, which the control channel's thread
 * and the window's thread share. Each call takes the one mutex for a single copy or append, so no
 * reader sees a half-written list or name.
 */
#include "meeting/MeetingState.h"

void MeetingState::appendAcceptedExtensions(const QStringList& added)
{
    std::unique_lock<std::mutex> locker(mutex);
    // Room left under the cap, clamped to zero by qMax if the list were already over it. Example:
    // with 4090 kept and 10 added, the room is 6, so only the first 6 are appended, in order.
    const int room = kMaxAcceptedExtensions - extensions.size();
    extensions.append(added.mid(0, qMax(0, room)));
}

int MeetingState::acceptedExtensionsRoom() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return qMax(0, kMaxAcceptedExtensions - extensions.size());
}

QStringList MeetingState::acceptedExtensions() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return extensions;
}

void MeetingState::setUserName(const QString& userName)
{
    std::unique_lock<std::mutex> locker(mutex);
    name = userName;
}

QString MeetingState::userName() const
{
    std::unique_lock<std::mutex> locker(mutex);
    return name;
}
