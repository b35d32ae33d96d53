/*
 * Adapts Kov::Network::ServerFinder to the ServerSearch interface by forwarding each call to one
 * owned finder. makeNetworkServerSearch is the only way to obtain one outside this file.
 */
#include "app/ServerSearch.h"

#include "network/ServerFinder.h"

namespace {

class NetworkServerSearch : public ServerSearch
{
public:
    ~NetworkServerSearch() override
    {
        finder.setCallbackOnServersListChanged({}); // nothing reaches the window once it goes
    }
    void init() override { finder.init(); }
    void setCallbackOnServersListChanged(Callback callback) override
    {
        // The finder's callback receives the finder itself; the wrapper drops that argument and
        // calls the argument-free callback only when one was set.
        finder.setCallbackOnServersListChanged([callback](Kov::Network::ServerFinder*) {
            if (callback)
                callback();
        });
    }
    void setCodeToFind(const QString& code) override { finder.setCodeToFind(code); }
    void setCode(const QString& code) override { finder.setCode(code); }
    QList<Kov::Network::ServerItem> getServerItems() const override { return finder.getServerItems(); }
    void setPause(bool paused) override { finder.setPause(paused); }
    bool pause() const override { return finder.pause(); }
    Kov::Network::NoRoomReason noRoomReason() const override { return finder.noRoomReason(); }

private:
    Kov::Network::ServerFinder finder;
};

} // namespace

std::unique_ptr<ServerSearch> makeNetworkServerSearch()
{
    return std::make_unique<NetworkServerSearch>();
}
