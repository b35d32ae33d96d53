#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <QtEndian>

#include <map>
#include <memory>
#include <vector>

// A listening loopback peer that records, per accepted connection, the raw bytes and the
// frames it received with their arrival times. Runs on the test's event loop.
class RawStreamPeer : public QObject
{
public:
    struct Connection
    {
        QTcpSocket* socket = nullptr; // owned by the server's child list
        QByteArray bytes;
        QList<QByteArray> frames; // packets; keep-alives as empty arrays
        QList<qint64> frameTimesMs;
        bool closed = false;
        bool paused = false;
    };

    RawStreamPeer()
    {
        m_clock.start();
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    ~RawStreamPeer() override
    {
        // The sockets outlive the records while the server is destroyed: cut them off first.
        for (const auto& connection : m_connections)
            QObject::disconnect(connection->socket, nullptr, this, nullptr);
    }

    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_connections.size()); }
    Connection& connection(int index) { return *m_connections.at(size_t(index)); }
    void send(int index, const QByteArray& bytes)
    {
        connection(index).socket->write(bytes);
        connection(index).socket->flush();
    }
    void close() { m_server.close(); }
    // A peer that stops reading: the bytes stay in the kernel, whose receive buffer is made
    // small so that the sender soon sees its writes pile up. Reading again takes them all.
    void setReading(int index, bool reading)
    {
        Connection& record = connection(index);
        record.paused = !reading;
        if (!reading) {
            record.socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
            record.socket->setReadBufferSize(1);
        } else {
            record.socket->setReadBufferSize(0);
            read(record);
        }
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            connection->socket = socket;
            Connection* record = connection.get();
            m_connections.push_back(std::move(connection));
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, record] { read(*record); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [record] { record->closed = true; });
            read(*record);
        }
    }

    void read(Connection& connection)
    {
        if (connection.paused)
            return;
        const QByteArray bytes = connection.socket->readAll();
        connection.bytes += bytes;
        // Keep-alives must show up as frames too, so split the raw bytes here.
        QByteArray pending = connection.bytes.mid(m_consumed[&connection]);
        int offset = 0;
        while (pending.size() - offset >= 4) {
            const qint32 length = qFromLittleEndian<qint32>(pending.constData() + offset);
            if (length < 0 || pending.size() - offset - 4 < length)
                break;
            connection.frames.append(pending.mid(offset + 4, length));
            connection.frameTimesMs.append(m_clock.elapsed());
            offset += 4 + length;
        }
        m_consumed[&connection] += offset;
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<Connection*, int> m_consumed;
    QElapsedTimer m_clock;
};
