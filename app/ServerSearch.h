#pragma once

#include "network/NoRoomReason.h"
#include "network/ServerItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What the entry window uses of the server finder: feed it the typed code, read its list,
// pause it while the window is hidden. All calls come from the GUI thread; the callback may
// run on any thread and must only hand the notification over. Destruction stops the search
// and waits for its threads; no callback runs after it.
class ServerSearch
{
public:
    using Callback = std::function<void()>;

    virtual ~ServerSearch() = default;

    virtual void init() = 0;
    virtual void setCallbackOnServersListChanged(Callback callback) = 0;
    virtual void setCodeToFind(const QString& code) = 0;
    // Replaces the code and nothing else: "_____" idles the search and keeps its list.
    virtual void setCode(const QString& code) = 0;
    virtual QList<Kov::Network::ServerItem> getServerItems() const = 0;
    virtual void setPause(bool paused) = 0;
    virtual bool pause() const = 0;
    // Why a complete code may find nothing; Unknown when the search cannot tell.
    virtual Kov::Network::NoRoomReason noRoomReason() const { return Kov::Network::NoRoomReason::Unknown; }
};

// The search on the network: Kov::Network::ServerFinder with the installation's network
// configuration file.
std::unique_ptr<ServerSearch> makeNetworkServerSearch();
