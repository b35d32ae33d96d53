// The entry window's update prompts against room emulators on loopback: one check per code, the
// popup or notice for each answer and whether the room can still be joined, the check turned off
// by the administrator's policy, and the download panel.
#include "FakeServerSearch.h"
#include "app/UiCodeWindow.h"
#include "app/UpdatePrompts.h"
#include "meeting/MeetingFakes.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "support/MachineConfigFolder.h"
#include "support/TemporaryHome.h"
#include "ui/UiCodeTextbox.h"
#include "ui/UiCustomButton.h"
#include "update/ExpectedUpdateRequest.h"
#include "update/FinderHelper.h"
#include "update/UpdateRoom.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kov::Network::ServerItem;

namespace {

// Two loopback addresses, so that the two rooms in oneCheckPerCode can be told apart by address as
// well as by port.
const QHostAddress kRoomA("127.6.6.1");
const QHostAddress kRoomB("127.6.6.2");

// A discovery entry that points at an emulated room's address and port; the other fields are fixed
// values that every test shares.
ServerItem listed(const QHostAddress& address, quint16 port)
{
    ServerItem item;
    item.name = QStringLiteral("Room 12");
    item.ipAddress = address.toString();
    item.port = port;
    item.type = 2;
    item.id = QStringLiteral("7");
    item.usersCount = 3;
    item.maxUsersCount = 10;
    return item;
}

// The room answers its check with this verdict byte; the joiningAfterTheAnswer rows use 0 up to
// date, 1 optional, 2 required, 3 client too recent and 4 no update.
UpdateServiceOptions verdict(int byte)
{
    UpdateServiceOptions options;
    options.verdict = byte;
    return options;
}

// One per test: a temporary home, a shown entry window over a fake room search, and recorders for
// what would otherwise end the process or open a folder.
struct Fixture
{
    TemporaryHome home;
    // Built from home.path(), so home must stay declared above it; the constructor writes
    // policy.json into this folder.
    MachineConfigFolder machineFolder{home.path() + "/etc"};
    QTemporaryDir downloads;
    // Shared with the FakeServerSearch that the window owns, so FakeServerSearch::publish(state,
    // ...) reaches the window's search.
    std::shared_ptr<FakeServerSearch::State> state = std::make_shared<FakeServerSearch::State>();
    std::unique_ptr<UiCodeWindow> window;
    // Every toolbar made by the factory records into this one shared state.
    std::shared_ptr<RecordingFacade::State> facade = std::make_shared<RecordingFacade::State>();
    QList<int> endStatuses;
    QStringList openedFolders;
    // Counts the factory's calls; joined() requires exactly one.
    int toolbarsMade = 0;

    // policy: the machine's "policy.json"; empty: none.
    explicit Fixture(const QByteArray& policy = QByteArray())
    {
        // The file must exist before the window is built, because policyTurnsTheCheckOff reads
        // isCheckEnabled() straight after construction.
        if (!policy.isEmpty()) {
            QDir().mkpath(home.path() + "/etc");
            QFile file(home.path() + "/etc/policy.json");
            // A short write counts as a failure, and qFatal stops the whole test run instead of
            // going on without the policy.
            if (!file.open(QIODevice::WriteOnly) || file.write(policy) != policy.size())
                qFatal("cannot write the policy file");
        }
        window = std::make_unique<UiCodeWindow>(std::make_unique<FakeServerSearch>(state));
        // Joining a room builds its toolbar through this factory, with a RecordingFacade in place
        // of the real one.
        window->setToolbarFactory([this] {
            ++toolbarsMade;
            Plivora::Advanced::UiMainWindowAdvanced::Platform platform;
            platform.facade = std::make_unique<RecordingFacade>(facade);
            platform.ownTimer = false;
            return std::make_unique<Plivora::Advanced::UiMainWindowAdvanced>(std::move(platform));
        });
        // An ended process is only recorded; a finished update is expected to record exactly {0}.
        window->setProcessEnd([this](int status) { endStatuses.append(status); });
        // Downloads go to a folder that is deleted with the fixture; the download test expects the
        // subfolder PlivoraClient of it to be opened.
        window->updatePrompts()->updateManager().setTemporaryFolder(downloads.path());
        // Opening a folder is only recorded and reported as a success, so nothing opens on the
        // desktop.
        FinderHelper::setFolderOpener([this](const QString& folder) {
            openedFolders.append(folder);
            return true;
        });
        window->show();
        // Key events go to QApplication::focusWidget(), which pressReturn needs to be non-null, so
        // the window is shown and made active.
        QApplication::setActiveWindow(window.get());
    }
    // The opener is set on FinderHelper rather than on the window, so it outlives the fixture and
    // is put back to empty here.
    ~Fixture() { FinderHelper::setFolderOpener({}); }
    // Return as the user presses it: to the widget that has the keyboard focus.
    void pressReturn() const
    {
        QWidget* target = QApplication::focusWidget();
        // Inside this void helper, a failed QVERIFY returns only from the helper; the calling test
        // then carries on to its next check.
        QVERIFY(target);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Joining means the toolbar was made once and the entry window was hidden.
    bool joined() const { return toolbarsMade == 1 && !window->isVisible(); }

    QWidget* control(const char* name) const { return window->getControlByName(name); }
    // isHidden() reads the widget's own hidden flag, so controls count as shown whether or not
    // their parents are visible.
    bool shown(const char* name) const { return !control(name)->isHidden(); }
    UiCodeTextbox* box() const { return window->getControl<UiCodeTextbox>("TextboxCode"); }
    void type(const QString& text) const
    {
        for (const QChar c : text) {
            // Key code from the upper-case letter, text from the character as typed: 'b' sends Qt
            // key B with the text "b".
            QKeyEvent event(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(box(), &event);
        }
    }
    // Emits clicked directly instead of simulating a mouse press.
    void click(const char* name) const { emit window->getControl<UiCustomButton>(name)->clicked(); }
    // Types the code, lists the room and waits for the window to act on the check.
    bool findRoom(const QString& code, const UpdateRoom& room)
    {
        // The spy is attached before typing and listing, since the check starts only once the
        // typed code meets a listed room; the wait gives up after 10 s.
        QSignalSpy checked(window->updatePrompts(), &UpdatePrompts::updateChecked);
        type(code);
        FakeServerSearch::publish(state, {listed(room.address(), room.port())});
        return checked.wait(10000);
    }
};

} // namespace

class UpdatePromptsTest : public QObject
{
    Q_OBJECT

private slots:
    // Listing the same room again must not start another check, while a new code starts one
    // against its own room.
    void oneCheckPerCode()
    {
        Fixture f;
        UpdateRoom roomA(kRoomA, verdict(0));
        UpdateRoom roomB(kRoomB, verdict(0));
        QVERIFY(f.findRoom("AB12C", roomA));
        QCOMPARE(roomA.actions(), QStringList{"check"});

        // The same code listed again, by notification and by the 500 ms poll.
        FakeServerSearch::publish(f.state, {listed(kRoomA, roomA.port())});
        // Delivers the notification for the second listing before the poll runs by hand.
        QCoreApplication::processEvents();
        f.window->sltServersListChanged(); // what the 500 ms poll does
        // No check is running after either relisting, so neither of them started one.
        QVERIFY(!f.window->updatePrompts()->isCheckRunning());

        // A new code checks again; a second check of the first room would have come before it.
        for (int i = 0; i < 5; ++i) {
            // Five backspaces empty the five-character code before the next one is typed.
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(f.box(), &backspace);
        }
        QVERIFY(f.findRoom("XY34Z", roomB));
        QCOMPARE(roomB.actions(), QStringList{"check"});
        // Still a single action at room A: a repeated check would have been sent to it before room
        // B's check was answered.
        QCOMPARE(roomA.actions(), QStringList{"check"});
    }

    void actsOnTheAnswer_data()
    {
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("response");
        QTest::addColumn<QString>("panel"); // shown after the check, empty: none
        QTest::addColumn<QString>("labelShown");
        QTest::addColumn<QString>("labelHidden");
        QTest::addColumn<QString>("cancel");    // the panel's cancel button
        QTest::addColumn<bool>("cancelResets"); // the code box is emptied
        // The response column is the value the window stores for each verdict: verdict 2 gives 1,
        // verdict 1 gives 2.
        QTest::newRow("2: required") << 2 << 1 << "ApplyUpdateView"
                                     << "LabelUpdateNeeded"
                                     << "LabelUpdateExist"
                                     << "ButtonUpdateNon" << true;
        // Offered, not imposed: the button opens the popup, whose cancel keeps the room.
        QTest::newRow("1: optional") << 1 << 2 << ""
                                     << "LabelUpdateExist"
                                     << "LabelUpdateNeeded"
                                     << "ButtonUpdateNon" << false;
    }
    // A required update shows the popup as soon as the check answers; an optional one shows the
    // update button, and clicking it opens the same popup; cancel then either empties the code or
    // keeps the found room.
    void actsOnTheAnswer()
    {
        QFETCH(int, verdict);
        QFETCH(int, response);
        QFETCH(QString, panel);
        QFETCH(QString, labelShown);
        QFETCH(QString, labelHidden);
        QFETCH(QString, cancel);
        QFETCH(bool, cancelResets);
        Fixture f;
        UpdateRoom room(kRoomA, ::verdict(verdict));
        QVERIFY(f.findRoom("AB12C", room));
        QCOMPARE(f.window->getUpdateResponse(), response);
        // The update button and its text appear only when no panel opened on its own.
        QCOMPARE(f.shown("ButtonDoUpdate"), panel.isEmpty());
        QCOMPARE(f.shown("ButtonDoUpdateText"), panel.isEmpty());
        if (panel.isEmpty()) {
            QVERIFY(!f.shown("ApplyUpdateView"));
            f.click("ButtonDoUpdate");
            panel = "ApplyUpdateView";
        }
        // Exactly one of the three panels is shown: the expected one.
        for (const char* view : {"ApplyUpdateView", "UpdateErrorView", "DownloadUpdateView"})
            QCOMPARE(f.shown(view), panel == view);
        QVERIFY(f.shown(qPrintable(labelShown)));
        QVERIFY(!f.shown(qPrintable(labelHidden)));

        f.click(qPrintable(cancel));
        QVERIFY(!f.shown(qPrintable(panel)));
        // An emptied code box reads as five underscores; a kept one still holds the typed code.
        QCOMPARE(f.box()->getCode(), cancelResets ? QString("_____") : QString("AB12C"));
        QCOMPARE(f.window->getSearchState(),
                 cancelResets ? SearchState::EnterCode : SearchState::ServerFound);
        // Cancelling never ends the process, whatever the verdict.
        QVERIFY(f.endStatuses.isEmpty());
    }

    // A room without a client for this platform answers 3 or 4: one line says so, the code and
    // the focus stay, and Return joins. Only a required update (2) stands in the way.
    void joiningAfterTheAnswer_data()
    {
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("notice"); // empty: hidden
        QTest::addColumn<bool>("updateButtons");
        QTest::addColumn<bool>("joins");
        QTest::newRow("0: up to date") << 0 << "" << false << true;
        QTest::newRow("1: optional") << 1 << "" << true << true;
        QTest::newRow("2: required") << 2 << "" << false << false;
        QTest::newRow("3: client too recent")
            << 3 << "This client is newer than the room's." << false << true;
        QTest::newRow("4: no update") << 4 << "The room offers no update for this client." << false << true;
    }
    // After the check the code box keeps the focus, so Return goes to the box and joins unless the
    // verdict is 2.
    void joiningAfterTheAnswer()
    {
        QFETCH(int, verdict);
        QFETCH(QString, notice);
        QFETCH(bool, joins);
        Fixture f;
        UpdateRoom room(kRoomA, ::verdict(verdict));
        QVERIFY(f.findRoom("AB12C", room));
        auto* label = f.window->getControl<QLabel>("UpdateNoticeLabel");
        QVERIFY(label);
        // Visibility is taken relative to the window, so the label's own flags and those of its
        // parents inside the window decide.
        QCOMPARE(label->isVisibleTo(f.window.get()), !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(label->text(), notice);
        // QTEST compares against the current row's updateButtons column without fetching it.
        QTEST(f.shown("ButtonDoUpdateText"), "updateButtons");
        QVERIFY(!f.shown("UpdateErrorView"));
        // The popup stands open exactly when joining is blocked.
        QCOMPARE(f.shown("ApplyUpdateView"), !joins);
        QCOMPARE(f.box()->getCode(), QString("AB12C"));
        QVERIFY(f.shown("ButtonConnect"));

        f.pressReturn();
        QCOMPARE(f.joined(), joins);
        QVERIFY(f.endStatuses.isEmpty());
    }

    // A new code takes the notice of the last room away.
    void noticeGoesWithTheCode()
    {
        Fixture f;
        UpdateRoom room(kRoomA, verdict(4));
        QVERIFY(f.findRoom("AB12C", room));
        QVERIFY(f.shown("UpdateNoticeLabel"));
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        // A single backspace is enough: any change to the code hides the notice.
        QApplication::sendEvent(f.box(), &backspace);
        QVERIFY(!f.shown("UpdateNoticeLabel"));
    }

    // With the check turned off by the administrator, no room is asked and nothing is shown.
    void policyTurnsTheCheckOff()
    {
        // The administrator's policy file, with updateCheck set to false.
        Fixture f(R"({"updateCheck": false})");
        QVERIFY(!f.window->updatePrompts()->isCheckEnabled());
        UpdateRoom room(kRoomA, verdict(2));
        QSignalSpy checked(f.window->updatePrompts(), &UpdatePrompts::updateChecked);
        f.type("AB12C");
        FakeServerSearch::publish(f.state, {listed(room.address(), room.port())});
        // Waits until the window has found the room, which shows that the listing reached it.
        QTRY_COMPARE(f.window->getSearchState(), SearchState::ServerFound);
        // A negative result can only be a timeout; 500 ms leaves room for a loopback answer.
        QVERIFY(!checked.wait(500)); // a check of the loopback room answers within milliseconds
        // Nothing at all reached the emulated room.
        QVERIFY(room.actions().isEmpty());
        QVERIFY(!f.shown("ApplyUpdateView"));
        f.pressReturn();
        QVERIFY(f.joined());
    }

    void versionFileIsSentNotShown()
    {
        // A version.txt in the working directory while the fixture is built; afterwards the
        // directory is set back before any room is searched.
        QTemporaryDir work;
        QFile file(work.path() + "/version.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("9.9.9\n2.0\n");
        file.close();
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        Fixture f;
        QVERIFY(QDir::setCurrent(previous));
        UpdateRoom room(kRoomA, verdict(2));
        QVERIFY(f.findRoom("AB12C", room));
        f.click("ButtonUpdateOk");
        QTRY_COMPARE_WITH_TIMEOUT(f.endStatuses, QList<int>{0}, 10000);
        // Both requests, the check and the get, must match the expected bodies exactly, and the
        // version label keeps showing V25.12.1 and not the file's contents.
        QCOMPARE(room.bodies(),
                 QByteArrayList({expectedUpdateRequestBody("check"), expectedUpdateRequestBody("get")}));
        QCOMPARE(f.window->getControl<QLabel>("LabelVersionWidget")->text(), QString("V25.12.1"));
    }

    void downloadShowsTheImageAndEnds()
    {
        Fixture f;
        // A 200000-byte image sent in chunks of 50000, four in all; at the end the label reads the
        // full size of the full size.
        UpdateServiceOptions options = verdict(2);
        options.image = QByteArray(200000, 'i');
        options.chunkBytes = 50000;
        UpdateRoom room(kRoomA, options);
        QVERIFY(f.findRoom("AB12C", room));
        f.click("ButtonUpdateOk");
        QVERIFY(f.shown("DownloadUpdateView"));
        QTRY_COMPARE_WITH_TIMEOUT(f.endStatuses, QList<int>{0}, 10000);
        // The download folder is opened once, and the process ends with status 0.
        QCOMPARE(f.openedFolders, QStringList{f.downloads.path() + "/PlivoraClient"});
        QCOMPARE(f.window->getControl<QLabel>("DownloadProgressLabel")->text(),
                 QLocale().formattedDataSize(200000) + " of " + QLocale().formattedDataSize(200000));
    }

    void failedDownloadOnlyHidesThePanel()
    {
        Fixture f;
        // 100 bytes in chunks of 10, cut after 55: the transfer breaks off partway through the
        // sixth chunk.
        UpdateServiceOptions options = verdict(2);
        options.image = QByteArray(100, 'i');
        options.chunkBytes = 10;
        options.cutAfterBytes = 55;
        UpdateRoom room(kRoomA, options);
        QVERIFY(f.findRoom("AB12C", room));
        f.click("ButtonUpdateOk");
        QVERIFY(f.shown("DownloadUpdateView"));
        // The download panel hides by itself, but nothing is opened and the process goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!f.shown("DownloadUpdateView"), 10000);
        QVERIFY(f.endStatuses.isEmpty());
        QVERIFY(f.openedFolders.isEmpty());
        QVERIFY(f.shown("ApplyUpdateView")); // the popup stays: the user may try again or cancel
        QCOMPARE(f.box()->getCode(), QString("AB12C"));
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets and the focus handling need.
QTEST_MAIN(UpdatePromptsTest)
#include "tst_updateprompts.moc"
