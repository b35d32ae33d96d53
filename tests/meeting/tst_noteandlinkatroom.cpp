// What reaches the room when the note or web link window that the toolbar opened from its upload
// fan closes, byte for byte, at a raw room on loopback: the toolbar's own path from the window
// to the control channel.
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"

#include "ToolbarFixture.h"

#include <QApplication>
#include <QtTest>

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

    Fixture f;
    QVERIFY(f.join());
    f.window->stlButtonUploadClicked();
    if (window == "note")
        f.window->stlButtonUploadNoteClicked();
    else
        f.window->stlButtonUploadWebClicked();
    UiFreeWindow& shown =
        window == "note" ? static_cast<UiFreeWindow&>(*f.window->noteWindow()) : *f.window->webWindow();
    QVERIFY(shown.isVisible());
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

    // A capture request as the fence: whatever the toolbar sent for the window arrives before it.
    f.window->meeting().sendCaptureRequest();
    const QByteArray fence = QByteArray::fromHex("0a000000");
    QCOMPARE(f.room.readBody(), body.isEmpty() ? fence : body);
    if (!body.isEmpty())
        QCOMPARE(f.room.readBody(), fence);
}

QTEST_MAIN(TestNoteAndLinkAtRoom)
#include "tst_noteandlinkatroom.moc"
