// What reaches the room when the note or web link window closes, byte for byte, at the room
// emulator on loopback. A stand-in for the toolbar sends what the window leaves, then a user name
// change as a fence: whatever the window sent arrives before it.
#include "emulator/ClientSession.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/RoomEmulator.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingMessages.h"
#include "meeting/NoteAndLinkMessages.h"
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"

#include "MeetingFakes.h"

#include <QApplication>
#include <QtEndian>
#include <QtTest>

using Plivora::Advanced::UiNoteWindowAdvanced;
using Plivora::Advanced::UiWebWindowAdvanced;

class TestNoteAndLinkAtRoom : public QObject
{
    Q_OBJECT

private slots:
    void sentToTheRoom_data();
    void sentToTheRoom();
};

void TestNoteAndLinkAtRoom::sentToTheRoom_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("actions"); // "click <control>", "type <text>", "key Return"
    QTest::addColumn<QByteArray>("body");     // empty: nothing is sent

    QTest::newRow("green note tagged with the question mark")
        << "note" << QStringList{"click ButtonColorGreen",
                                 "click TagButton",
                                 "click ButtonTagQuestion",
                                 "type Hi",
                                 "key Return",
                                 "type you",
                                 "click ValidButton"}
        << QByteArray::fromHex("0e000000") + "{\n    \"note_text\": \"#color=1\\n#tag=3\\nHi\\nyou\"\n}\n";
    QTest::newRow("empty note") << "note" << QStringList{"click ValidButton"} << QByteArray();
    QTest::newRow("discarded note") << "note" << QStringList{"type Hi", "click CloseButton"} << QByteArray();
    QTest::newRow("link with a blank after the question mark")
        << "link" << QStringList{"type https://www.example.org/search?q=a b", "key Return"}
        << QByteArray::fromHex("0f000000") + "{\n    \"url\": \"https://www.example.org/search?q=a b\"\n}\n";
    QTest::newRow("discarded link") << "link"
                                    << QStringList{"type https://www.example.org", "click CloseButton"}
                                    << QByteArray();
}

void TestNoteAndLinkAtRoom::sentToTheRoom()
{
    QFETCH(QString, window);
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, body);

    RoomSettings settings;
    settings.address = QHostAddress(QStringLiteral("127.0.0.3"));
    settings.tcpPort = 0;
    settings.discoveryPort = 0;
    settings.name = QStringLiteral("Salle A");
    RoomEmulator room(settings);
    ClientSessions meetings(ClientSessionOptions{}, settings.name, 0, {});
    room.setConnectionHandler(ConnectionTypes::client, meetings.handler());
    QList<QByteArray> received;
    connect(&meetings, &ClientSessions::bodyReceived, this,
            [&received](const QByteArray& b) { received.append(b); });
    QVERIFY2(room.start(), qPrintable(room.errorString()));

    RecordingWindow toolbar;
    RecordingStream stream;
    MeetingController controller(&toolbar, stream);
    QVERIFY(controller.join(settings.address, room.tcpPort()));
    QTRY_COMPARE(received.size(), 1); // the identity: the meeting stands

    UiNoteWindowAdvanced note;
    UiWebWindowAdvanced link;
    UiFreeWindow& shown = window == "note" ? static_cast<UiFreeWindow&>(note) : link;
    auto sendWhatIsLeft = [&] {
        const QByteArray left = window == "note" ? NoteAndLinkMessages::noteWindowMessage(note)
                                                 : NoteAndLinkMessages::webWindowMessage(link);
        if (!left.isEmpty())
            controller.channel().send(left);
        controller.sendNewName(QStringLiteral("fence"));
    };
    connect(&note, &UiNoteWindowAdvanced::closed, this, sendWhatIsLeft);
    connect(&link, &UiWebWindowAdvanced::closed, this, sendWhatIsLeft);
    note.reset(false);
    link.reset();
    shown.show();
    QApplication::setActiveWindow(&shown);

    QWidget* typingInto = shown.getControlByName(window == "note" ? "MainText" : "UrlText");
    QTest::mouseClick(typingInto, Qt::LeftButton);
    for (const QString& action : actions) {
        if (action.startsWith("click "))
            QTest::mouseClick(shown.getControlByName(action.mid(6)), Qt::LeftButton);
        else if (action.startsWith("type "))
            QTest::keyClicks(typingInto, action.mid(5));
        else
            QTest::keyClick(typingInto, Qt::Key_Return);
    }
    QVERIFY(!shown.isVisible());

    const QByteArray fence = MeetingMessages::userNameChanged(QStringLiteral("fence"));
    const QList<QByteArray> expected =
        body.isEmpty() ? QList<QByteArray>{fence} : QList<QByteArray>{body, fence};
    QTRY_COMPARE(received.mid(1), expected);
}

QTEST_MAIN(TestNoteAndLinkAtRoom)
#include "tst_noteandlinkatroom.moc"
