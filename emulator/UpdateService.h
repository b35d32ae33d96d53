#pragma once

#include "emulator/ConnectionDispatcher.h"
#include "emulator/UpdateServiceOptions.h"

#include <QObject>

// The room's side of client updates ("CLIENT_UPDATE"): answers "check" with the verdict byte and
// "get" with the header (total size) and the file in data frames, one frame per acknowledgement,
// with the faults of its options. Lives on the room's thread; each connection ends with its
// exchange or when the client goes.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    explicit UpdateService(const UpdateServiceOptions& options, QObject* parent = nullptr);

    // The handler to register for "CLIENT_UPDATE" on the room's dispatcher.
    ConnectionHandler handler();

    // Take effect from the next connection.
    void setOptions(const UpdateServiceOptions& newOptions) { options = newOptions; }
    const UpdateServiceOptions& currentOptions() const { return options; }

signals:
    void eventLogged(const QString& line);
    // The request frame's body exactly as it came, and its "action".
    void requestReceived(const QString& action, const QByteArray& body);
    // A download connection read one more acknowledgement (count: its acknowledgements so far).
    void acknowledgementReceived(int count);

private:
    void answerCheck(const OpenedConnection& connection);
    void answerGet(const OpenedConnection& connection);

    UpdateServiceOptions options;
};
