#pragma once

#include "emulator/ClientSessionOptions.h"
#include "emulator/ConnectionDispatcher.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class FrameDecoder;
class QTcpSocket;

// The room's side of one meeting's control channel ("CLIENT"): greets with ServerHello, sends its
// ServerSettings and AcceptedFileExtensions, may ask for the remote-control state
// (RemoteControlQuery), answers StreamRequest with StreamParameters, FileRequest with
// FileRequestAccepted and a transfer id, CaptureRequest with CaptureData, CaptureRefused or
// CaptureError, the two full-screen requests with FullscreenState (MeetingMessageType's names; the
// emulator reads the numbers itself), keeps the channel alive, and logs every message in both
// directions with its decoded payload (the client's texts made printable). Lives on the
// dispatcher's thread; deleted with its socket.
class ClientSession : public QObject
{
    Q_OBJECT

public:
    // A picture of what the room's display shows; a null image when it shows nothing.
    using PictureSource = std::function<QImage()>;

    ClientSession(const OpenedConnection& connection, const ClientSessionOptions& options, QString roomName,
                  quint16 streamPort, quint32 firstTransferId, PictureSource picture);
    ~ClientSession() override;

    // Greets the client (unless silent) and reads what came with the opening line.
    void start();

    // The body of a meeting message: the 4-byte little-endian type, then the payload.
    static QByteArray body(qint32 type, const QByteArray& payload = QByteArray());
    // One line for a body: its type number and name, and its payload decoded.
    static QString describe(const QByteArray& body);
    // A PNG of the picture, or of a test pattern when it is null.
    static QByteArray capturePng(const QImage& picture);

signals:
    void eventLogged(const QString& line);
    // Each body the client sent, whole (for tests).
    void bodyReceived(const QByteArray& body);
    // A file announced with 6 was accepted with 7 and this transfer id.
    void fileAccepted(quint32 transferId, const QString& fileName);

private:
    void greet();
    void readBodies();
    void answer(const QByteArray& body);
    void send(const QByteArray& body);
    void log(const QString& line);

    QPointer<QTcpSocket> socket;
    ClientSessionOptions options;
    QString roomName;
    quint16 streamPort;
    quint32 nextTransferId;
    PictureSource picture;
    QString peer;
    std::unique_ptr<FrameDecoder> decoder;
    QTimer keepAlive;
};

// Takes every "CLIENT" connection of a room with one ClientSession. Lives on the room's thread.
class ClientSessions : public QObject
{
    Q_OBJECT

public:
    ClientSessions(const ClientSessionOptions& options, QString roomName, quint16 streamPort,
                   ClientSession::PictureSource picture, QObject* parent = nullptr);

    // The handler to register for "CLIENT" on the room's dispatcher.
    ConnectionHandler handler();

signals:
    void eventLogged(const QString& line);
    void bodyReceived(const QByteArray& body);
    void fileAccepted(quint32 transferId, const QString& fileName);

private:
    ClientSessionOptions options;
    QString roomName;
    quint16 streamPort;
    ClientSession::PictureSource picture;
    quint32 nextTransferId = 1;
};
