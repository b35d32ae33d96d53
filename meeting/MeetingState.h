#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// The meeting values that the control channel's thread and the window's thread share.
//
// How it is made safe: each flag is one std::atomic<bool>, written and read whole, and no
// reader needs two flags to agree (the window re-renders after every change the channel makes,
// from a posted call that runs after the writes). The extension list and the user name sit
// behind one mutex, held only to copy or append; readers get copies. No other lock is taken
// while it is held.
class MeetingState
{
public:
    // Extensions kept at most: a room repeating its list can grow it (repeats are kept, as
    // each AcceptedFileExtensions appends), but not without bound.
    static constexpr int kMaxAcceptedExtensions = 4096;

    // Appends in order, up to kMaxAcceptedExtensions in all; the rest is dropped.
    void appendAcceptedExtensions(const QStringList& extensions);
    // How many more extensions the list takes.
    int acceptedExtensionsRoom() const;
    QStringList acceptedExtensions() const;

    void setUserName(const QString& name);
    QString userName() const;

    std::atomic<bool> remoteControlAllowed{false}; // the user lets the room drive this computer
    std::atomic<bool> loading{false};              // a stream start is under way
    std::atomic<bool> fullscreenOffered{false};    // by the room's settings message
    std::atomic<bool> screenshotsAllowed{true};    // of the room's display, by its settings message
    std::atomic<bool> fullscreenAllowedNow{true};  // by the room's latest full-screen state
    std::atomic<bool> shownFullscreen{false};      // the stream is shown full screen in the room
    std::atomic<bool> fullscreenRequestPending{false};

private:
    mutable std::mutex mutex; // guards the two members below
    QStringList extensions;
    QString name;
};
