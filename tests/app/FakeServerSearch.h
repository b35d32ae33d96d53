#pragma once

#include "app/ServerSearch.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <thread>

// A server search whose list the test sets. publish() calls the callback from another
// thread, as the finder does. The state lives in a shared block so that the test can still
// read it while the window owns the search.
class FakeServerSearch : public ServerSearch
{
public:
    struct State
    {
        mutable QMutex mutex;
        QList<Kov::Network::ServerItem> servers;
        QStringList codesToFind;
        QStringList codesSet;
        bool paused = false;
        bool initialised = false;
        Callback callback;
        Kov::Network::NoRoomReason reason = Kov::Network::NoRoomReason::Unknown;
    };

    explicit FakeServerSearch(std::shared_ptr<State> state) : state(std::move(state)) {}

    void init() override
    {
        QMutexLocker lock(&state->mutex);
        state->initialised = true;
    }
    void setCallbackOnServersListChanged(Callback callback) override
    {
        QMutexLocker lock(&state->mutex);
        state->callback = std::move(callback);
    }
    // Like the finder, a new complete code empties the list.
    void setCodeToFind(const QString& code) override
    {
        QMutexLocker lock(&state->mutex);
        if (!code.contains(QLatin1Char('_')) &&
            (state->codesToFind.isEmpty() || state->codesToFind.last() != code))
            state->servers.clear();
        state->codesToFind.append(code);
    }
    void setCode(const QString& code) override
    {
        QMutexLocker lock(&state->mutex);
        state->codesSet.append(code);
    }
    QList<Kov::Network::ServerItem> getServerItems() const override
    {
        QMutexLocker lock(&state->mutex);
        return state->servers;
    }
    void setPause(bool paused) override
    {
        QMutexLocker lock(&state->mutex);
        state->paused = paused;
    }
    bool pause() const override
    {
        QMutexLocker lock(&state->mutex);
        return state->paused;
    }
    Kov::Network::NoRoomReason noRoomReason() const override
    {
        QMutexLocker lock(&state->mutex);
        return state->reason;
    }

    // Replaces the list and notifies from a thread of its own.
    static void publish(const std::shared_ptr<State>& state, const QList<Kov::Network::ServerItem>& servers)
    {
        Callback callback;
        {
            QMutexLocker lock(&state->mutex);
            state->servers = servers;
            callback = state->callback;
        }
        std::thread notifier([callback] {
            if (callback)
                callback();
        });
        notifier.join();
    }

private:
    std::shared_ptr<State> state;
};
