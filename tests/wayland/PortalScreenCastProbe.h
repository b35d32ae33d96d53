#pragma once
// A minimal screen-cast portal client for the tests of the test session itself: CreateSession,
// SelectSources (the monitor, persistent), Start, each answered through a Request's Response
// signal; or the same on a remote-desktop session that also asks for the keyboard and pointer.
// It keeps its bus connection, and so the session, while it lives.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

struct PortalAnswer
{
    // The Response code: 0 granted, 1 cancelled by the user, 2 ended otherwise; -1: no answer
    // within the limit, -2: the call itself failed (see error).
    int response = -1;
    QVariantMap results;
    QString error;
};

class PortalScreenCastProbe : public QObject
{
    Q_OBJECT

public:
    explicit PortalScreenCastProbe(const QString& connectionName)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }
    ~PortalScreenCastProbe() override { QDBusConnection::disconnectFromBus(bus.name()); }

    bool connected() const { return bus.isConnected(); }

    enum class Kind
    {
        ScreenCast,
        RemoteDesktop, // asks for the keyboard and the pointer as well; its grant does not persist
    };

    PortalAnswer createSession(int limitMs, Kind kind = Kind::ScreenCast)
    {
        sessionKind = kind;
        PortalAnswer answer =
            request(sessionInterface(), QStringLiteral("CreateSession"), {},
                    {{QStringLiteral("session_handle_token"), QStringLiteral("probe")}}, limitMs);
        if (answer.response == 0)
            sessionHandle = answer.results.value(QStringLiteral("session_handle")).toString();
        if (answer.response == 0 && kind == Kind::RemoteDesktop) {
            constexpr uint keyboardAndPointer = 3;
            answer = request(sessionInterface(), QStringLiteral("SelectDevices"),
                             {QVariant::fromValue(QDBusObjectPath(sessionHandle))},
                             {{QStringLiteral("types"), keyboardAndPointer}}, limitMs);
        }
        return answer;
    }

    PortalAnswer selectMonitor(const QString& restoreToken, int limitMs)
    {
        QVariantMap options{{QStringLiteral("types"), 1u}};
        if (sessionKind == Kind::ScreenCast)
            options.insert(QStringLiteral("persist_mode"), 2u);
        if (!restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), restoreToken);
        return request(screenCast(), QStringLiteral("SelectSources"),
                       {QVariant::fromValue(QDBusObjectPath(sessionHandle))}, options, limitMs);
    }

    PortalAnswer start(int limitMs)
    {
        return request(sessionInterface(), QStringLiteral("Start"),
                       {QVariant::fromValue(QDBusObjectPath(sessionHandle)), QString()}, {}, limitMs);
    }

    // The PipeWire node ids of Start's "streams" (a(ua{sv})).
    static QList<uint> streamNodes(const QVariantMap& results)
    {
        QList<uint> nodes;
        const auto streams = results.value(QStringLiteral("streams")).value<QDBusArgument>();
        streams.beginArray();
        while (!streams.atEnd()) {
            uint node = 0;
            QVariantMap properties;
            streams.beginStructure();
            streams >> node >> properties;
            streams.endStructure();
            nodes << node;
        }
        streams.endArray();
        return nodes;
    }

private slots:
    void responded(uint code, const QVariantMap& results)
    {
        lastAnswer.response = int(code);
        lastAnswer.results = results;
        emit answered();
    }

signals:
    void answered();

private:
    static QString screenCast() { return QStringLiteral("org.freedesktop.portal.ScreenCast"); }
    QString sessionInterface() const
    {
        return sessionKind == Kind::RemoteDesktop ? QStringLiteral("org.freedesktop.portal.RemoteDesktop")
                                                  : screenCast();
    }

    // Subscribes to the Request's answer before the call, as the portal may answer at once.
    PortalAnswer request(const QString& interface, const QString& method, QVariantList arguments,
                         QVariantMap options, int limitMs)
    {
        const QString token = QStringLiteral("probe%1").arg(++requests);
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
        bus.connect(QString(), path, requestInterface, QStringLiteral("Response"), this,
                    SLOT(responded(uint, QVariantMap)));
        options.insert(QStringLiteral("handle_token"), token);
        arguments << options;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           interface, method);
        call.setArguments(arguments);
        lastAnswer = PortalAnswer();
        QEventLoop loop;
        connect(this, &PortalScreenCastProbe::answered, &loop, &QEventLoop::quit);
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        const QDBusMessage reply = bus.call(call, QDBus::Block, limitMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            lastAnswer.response = -2;
            lastAnswer.error = reply.errorMessage();
        } else if (lastAnswer.response == -1) {
            loop.exec();
        }
        bus.disconnect(QString(), path, requestInterface, QStringLiteral("Response"), this,
                       SLOT(responded(uint, QVariantMap)));
        return lastAnswer;
    }

    QDBusConnection bus;
    QString sessionHandle;
    Kind sessionKind = Kind::ScreenCast;
    PortalAnswer lastAnswer;
    int requests = 0;
};
