#include "meeting/MeetingState.h"

void MeetingState::appendAcceptedExtensions(const QStringList& added)
{
    QMutexLocker locker(&mutex);
    const int room = MaxAcceptedExtensions - extensions.size();
    extensions.append(added.mid(0, qMax(0, room)));
}

QStringList MeetingState::acceptedExtensions() const
{
    QMutexLocker locker(&mutex);
    return extensions;
}

void MeetingState::setUserName(const QString& userName)
{
    QMutexLocker locker(&mutex);
    name = userName;
}

QString MeetingState::userName() const
{
    QMutexLocker locker(&mutex);
    return name;
}
