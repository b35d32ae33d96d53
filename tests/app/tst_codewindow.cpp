// The entry window against a search whose list the test sets.
#include "FakeServerSearch.h"
#include "app/ApplicationVersion.h"
#include "app/InstanceGuard.h"
#include "app/SettingsFile.h"
#include "app/UiCodeWindow.h"
#include "app/UpdatePrompts.h"
#include "preferences/UiConfigurationWindow.h"
#include "support/MarkupProbe.h"
#include "support/TemporaryHome.h"
#include "ui/UiCodeTextbox.h"
#include "ui/UiCustomButton.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

#include <algorithm>

using Kov::Network::NoRoomReason;
using Kov::Network::ServerItem;

// Registers NoRoomReason as a metatype, so it can be used as a QTest data column and fetched with
// QFETCH.
Q_DECLARE_METATYPE(Kov::Network::NoRoomReason)

namespace {

// Every room is "Room 12" on loopback with the same id and only its user counts vary, so the tests
// can compare labels against fixed texts.
ServerItem room(int users, int maxUsers)
{
    ServerItem item;
    item.name = QStringLiteral("Room 12");
    item.ipAddress = QStringLiteral("127.0.0.1");
    item.port = 18413;
    item.type = 2;
    item.id = QStringLiteral("7");
    item.usersCount = users;
    item.maxUsersCount = maxUsers;
    return item;
}

// One entry window per test, each with its own temporary home. The FakeServerSearch the window
// owns shares state with the test, and the test steers the search by writing that state or by
// calling publish.
struct Fixture
{
    // home is declared first, so it is built before the window and destroyed after it (members are
    // destroyed in reverse order); the window's settings stay in the temporary home for the
    // window's whole life.
    TemporaryHome home;
    // Shared ownership: the fixture and the fake search inside the window both hold the state, so
    // it lives as long as either of them needs it.
    std::shared_ptr<FakeServerSearch::State> state = std::make_shared<FakeServerSearch::State>();
    std::unique_ptr<UiCodeWindow> window;

    Fixture()
    {
        // The window is built in the constructor body, after home and state exist, and it is shown
        // at once. searchPausesWhileHidden shows that the search pauses while the window is
        // hidden.
        window = std::make_unique<UiCodeWindow>(std::make_unique<FakeServerSearch>(state));
        window->show();
    }
    QLabel* label(const char* name) const { return window->getControl<QLabel>(name); }
    QWidget* control(const char* name) const { return window->getControlByName(name); }
    UiCodeTextbox* box() const { return window->getControl<UiCodeTextbox>("TextboxCode"); }
    // Sends one key press per character to the code box, with the key code of the upper-case
    // letter and the character itself as text. For example, "ab12c" sends A, B, 1, 2, C with the
    // texts a, b, 1, 2, c.
    void type(const QString& text) const
    {
        for (const QChar c : text) {
            QKeyEvent event(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(box(), &event);
        }
    }
    // isHidden reads the control's own hidden flag, so the result does not depend on whether the
    // window itself is visible.
    bool shown(const char* name) const { return !control(name)->isHidden(); }
};

} // namespace

class TestCodeWindow : public QObject
{
    Q_OBJECT

private slots:
    void afterLoading()
    {
        Fixture f;
        QCOMPARE(f.label("LabelVersionWidget")->text(), QString("V") + QLatin1String(ApplicationVersion));
        QVERIFY(f.shown("LabelVersionWidget"));
        QCOMPARE(f.label("LabelRoom")->text(), QString("Connexion"));
        QCOMPARE(f.label("LabelUserCount")->text(), QString("Enter Code"));
        for (const char* hidden : {"ButtonConnect", "LoaderImage", "ApplyUpdateView", "ButtonDoUpdate",
                                   "ButtonDoUpdateText", "DownloadUpdateView", "UpdateErrorView"})
            QVERIFY2(!f.shown(hidden), hidden);
        QVERIFY(f.shown("ButtonNetworkConfiguration"));
        // initialised is read from the shared state: the window must have initialised its search
        // by the time it is built and shown.
        QVERIFY(f.state->initialised);
        QCOMPARE(f.window->getSearchState(), SearchState::EnterCode);
        QVERIFY(f.window->instanceGuard()->isListening());
    }

    void typedCodesGoToTheSearch()
    {
        Fixture f;
        f.type("ab12c");
        // Each key hands the search the code so far, with "_" in the cells still empty: five keys
        // give five codes, and only the last one is complete.
        QCOMPARE(f.state->codesToFind, QStringList({"A____", "AB___", "AB1__", "AB12_", "AB12C"}));
        QCOMPARE(f.window->getSearchState(), SearchState::Searching);
        QVERIFY(f.shown("LoaderImage"));
        QCOMPARE(f.label("LabelUserCount")->text(), QString("Enter Code")); // kept while searching
    }

    void roomsOfTheList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("users");
        QTest::addColumn<int>("maxUsers");
        QTest::addColumn<int>("updateResponse");
        QTest::addColumn<QString>("roomText");
        QTest::addColumn<bool>("userCountShown");
        QTest::addColumn<QString>("userCountText");
        QTest::addColumn<bool>("connectShown");
        QTest::addColumn<bool>("updateShown");
        // Cases: users equal to or above the maximum give "Meeting is full." and no connect
        // button; a maximum of 0 hides the count and keeps "Enter Code"; a negative count gives
        // "No user."; update response 2 shows the update button and 1 does not; a four-character
        // code leaves the room unshown.
        QTest::newRow("3 of 10") << "AB12C" << 3 << 10 << 0 << "Room 12" << true << "3 / 10 users." << true
                                 << false;
        QTest::newRow("10 of 10") << "AB12C" << 10 << 10 << 0 << "Room 12" << true
                                  << "Meeting is full.\n10 / 10 users." << false << false;
        QTest::newRow("11 of 10") << "AB12C" << 11 << 10 << 0 << "Room 12" << true
                                  << "Meeting is full.\n11 / 10 users." << false << false;
        QTest::newRow("maximum 0") << "AB12C" << 4 << 0 << 0 << "Room 12" << false << "Enter Code" << true
                                   << false;
        QTest::newRow("-1 of 10") << "AB12C" << -1 << 10 << 0 << "Room 12" << true << "No user." << true
                                  << false;
        QTest::newRow("optional update offered")
            << "AB12C" << 3 << 10 << 2 << "Room 12" << true << "3 / 10 users." << true << true;
        QTest::newRow("required update shows no button")
            << "AB12C" << 3 << 10 << 1 << "Room 12" << true << "3 / 10 users." << true << false;
        QTest::newRow("incomplete code")
            << "AB12" << 3 << 10 << 2 << "Connexion" << true << "Enter Code" << false << false;
    }
    void roomsOfTheList()
    {
        QFETCH(QString, typed);
        QFETCH(int, users);
        QFETCH(int, maxUsers);
        QFETCH(int, updateResponse);
        QFETCH(QString, roomText);
        QFETCH(bool, userCountShown);
        QFETCH(QString, userCountText);
        QFETCH(bool, connectShown);
        QFETCH(bool, updateShown);
        Fixture f;
        // The update answer is set before typing, because the found room's own check is never
        // answered and this earlier answer is what decides the update buttons.
        f.window->setUpdateResponse(updateResponse);
        // The spy is made before typing, so the emission when the room is found is counted.
        QSignalSpy checked(f.window->updatePrompts(), &UpdatePrompts::updateChecked);
        f.type(typed);
        FakeServerSearch::publish(f.state, {room(users, maxUsers)});
        QTRY_COMPARE(f.label("LabelRoom")->text(), roomText);
        // The found room is asked about updates; nothing answers there, and the answer known
        // before stays.
        if (!typed.contains('_') && typed.size() == 5)
            QTRY_COMPARE(checked.count(), 1);
        QCOMPARE(f.shown("LabelUserCount"), userCountShown);
        QCOMPARE(f.label("LabelUserCount")->text(), userCountText);
        QCOMPARE(f.shown("ButtonConnect"), connectShown);
        QCOMPARE(f.shown("ButtonDoUpdate"), updateShown);
        QCOMPARE(f.shown("ButtonDoUpdateText"), updateShown);
        QVERIFY(!f.shown("LoaderImage"));
        // None of the rows types "_", so only the four-character "incomplete code" row expects
        // EnterCode; every other row expects ServerFound.
        QCOMPARE(f.window->getSearchState(),
                 typed.contains('_') || typed.size() < 5 ? SearchState::EnterCode : SearchState::ServerFound);
    }

    // Any host that hears the discovery request can answer with a name: it is shown as
    // written, and a name that looks like markup makes the window read no file.
    void roomNameIsPlainText()
    {
        Fixture f;
        const MarkupProbe probe;
        ServerItem hostile = room(3, 10);
        hostile.name = probe.text();
        f.type("AB12C");
        FakeServerSearch::publish(f.state, {hostile});
        // The label must keep the probe's text exactly as written; MarkupProbe::showsPlainText
        // then judges how the label renders it.
        QTRY_COMPARE(f.label("LabelRoom")->text(), probe.text());
        QVERIFY(MarkupProbe::showsPlainText(f.label("LabelRoom"), probe.text()));
    }

    // Nothing is ever published, so the window has to give up by itself. The 2900 ms lower bound,
    // timed from before typing, leaves a little slack under three seconds, and the wait is up to 5
    // s.
    void noServerAfterThreeSeconds()
    {
        Fixture f;
        QElapsedTimer elapsed;
        elapsed.start();
        f.type("AB12C");
        QVERIFY(f.shown("LoaderImage"));
        QTRY_COMPARE_WITH_TIMEOUT(f.label("LabelUserCount")->text(), QString("no server found"), 5000);
        QVERIFY2(elapsed.elapsed() >= 2900, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(f.window->getSearchState(), SearchState::NoServerFound);
        QVERIFY(!f.shown("LoaderImage"));
        QVERIFY(!f.shown("ButtonConnect"));
    }

    void roomGoneBringsNoServerFound()
    {
        Fixture f;
        f.type("AB12C");
        FakeServerSearch::publish(f.state, {room(3, 10)});
        QTRY_COMPARE(f.label("LabelRoom")->text(), QString("Room 12"));
        // Publishing an empty list after the room was shown takes the room away again.
        FakeServerSearch::publish(f.state, {});
        QTRY_COMPARE(f.label("LabelUserCount")->text(), QString("no server found"));
        QCOMPARE(f.label("LabelRoom")->text(), QString("Connexion"));
        QVERIFY(!f.shown("ButtonConnect"));
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
        QApplication::sendEvent(f.box(), &backspace); // erases the C: the code is incomplete again
        QCOMPARE(f.label("LabelUserCount")->text(), QString("Enter Code"));
    }

    // The reason the search gives shows under "no server found"; with none, the line stays alone.
    void noServerFoundSaysWhy_data()
    {
        QTest::addColumn<NoRoomReason>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing known") << NoRoomReason::Unknown << "no server found";
        QTest::newRow("unreadable file")
            << NoRoomReason::ConfigurationUnreadable << "no server found\nThe network file cannot be read.";
        QTest::newRow("wrong key") << NoRoomReason::ConfigurationNotDeciphered
                                   << "no server found\nThe network file cannot be deciphered.";
        QTest::newRow("searches nowhere")
            << NoRoomReason::NothingSearched
            << "no server found\nNo network configuration: nothing is searched.";
        QTest::newRow("no interface up")
            << NoRoomReason::NoInterfaceUp << "no server found\nNo network connection is up.";
    }
    void noServerFoundSaysWhy()
    {
        QFETCH(NoRoomReason, reason);
        QFETCH(QString, text);
        Fixture f;
        {
            // The state is shared with the search inside the window, so the test writes it under
            // the state's mutex.
            QMutexLocker lock(&f.state->mutex);
            f.state->reason = reason;
        }
        f.type("AB12C");
        // The reason is set before typing, but the label does not show it while the search is
        // still running.
        QCOMPARE(f.label("LabelUserCount")->text(), QString("Enter Code")); // searching: not asked yet
        FakeServerSearch::publish(f.state, {});
        QTRY_COMPARE(f.label("LabelUserCount")->text(), text);
        // A plain text format means the explanation is never read as markup.
        QCOMPARE(f.label("LabelUserCount")->textFormat(), Qt::PlainText);
        QVERIFY(f.shown("LabelUserCount"));
        // A room that answers after all takes the explanation away.
        FakeServerSearch::publish(f.state, {room(3, 10)});
        QTRY_COMPARE(f.label("LabelUserCount")->text(), QString("3 / 10 users."));
    }

    // Each explanation has its translation in both catalogues.
    void explanationsTranslated_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<NoRoomReason>("reason");
        // Builds 2 languages times 4 reasons, 8 rows, tagged for example "fr 1" with the reason's
        // integer value. Unknown is left out because it adds no line under "no server found".
        for (const char* language : {"en", "fr"}) {
            for (const NoRoomReason reason :
                 {NoRoomReason::ConfigurationUnreadable, NoRoomReason::ConfigurationNotDeciphered,
                  NoRoomReason::NothingSearched, NoRoomReason::NoInterfaceUp})
                QTest::addRow("%s %d", language, int(reason)) << QString(language) << reason;
        }
    }
    void explanationsTranslated()
    {
        QFETCH(QString, language);
        QFETCH(NoRoomReason, reason);
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_%1.qm").arg(language)));
        // The untranslated source text is looked up under the context "UiCodeWindow". An empty
        // result from the translator means the catalogue has no entry for it.
        const QString source = noRoomExplanation(reason);
        QVERIFY(!source.isEmpty());
        const QString translated = catalogue.translate("UiCodeWindow", source.toUtf8().constData());
        QVERIFY2(!translated.isEmpty(), qPrintable(source));
        // The English catalogue may keep the source text unchanged, but the French one must differ
        // from it.
        if (language == QLatin1String("fr"))
            QVERIFY2(translated != source, qPrintable(translated));

        // Shown by the window in that language, every line fits the label's width.
        QCoreApplication::installTranslator(&catalogue);
        Fixture f;
        {
            QMutexLocker lock(&f.state->mutex);
            f.state->reason = reason;
        }
        f.type("AB12C");
        FakeServerSearch::publish(f.state, {});
        QLabel* label = f.label("LabelUserCount");
        // endsWith is used because the first line, "no server found", comes before the explanation
        // in the label.
        QTRY_VERIFY(label->text().endsWith(translated));
        const QFontMetrics metrics(label->font());
        // Each line is measured with the label's own font against its contents width, and two line
        // spacings must fit in its height.
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(line)
                                    .arg(metrics.horizontalAdvance(line))
                                    .arg(label->contentsRect().width())));
        QVERIFY(metrics.lineSpacing() * 2 <= label->contentsRect().height());
        QCoreApplication::removeTranslator(&catalogue);
    }

    void roomCountGoesWithTheRoom()
    {
        Fixture f;
        f.type("AB12C");
        FakeServerSearch::publish(f.state, {room(3, 10)});
        QTRY_COMPARE(f.label("LabelUserCount")->text(), QString("3 / 10 users."));
        f.type("D"); // the cursor stays on the fifth cell: AB12D, a new search
        QCOMPARE(f.window->getSearchState(), SearchState::Searching);
        QVERIFY(f.shown("LoaderImage"));
        QCOMPARE(f.label("LabelRoom")->text(), QString("Connexion"));
        // Passes if the count label is hidden, or if it shows no user count left over from the
        // previous room.
        QVERIFY2(!f.shown("LabelUserCount") || !f.label("LabelUserCount")->text().contains("users"),
                 qPrintable(f.label("LabelUserCount")->text()));
        FakeServerSearch::publish(f.state, {room(5, 10)});
        QTRY_COMPARE(f.label("LabelUserCount")->text(), QString("5 / 10 users."));
        QVERIFY(f.shown("LabelUserCount"));
    }

    void listIsReadEveryHalfSecond()
    {
        Fixture f;
        f.type("AB12C");
        {
            QMutexLocker lock(&f.state->mutex);
            // Only the list is written, without a notification, so the room can appear only
            // through the window's own reading of the list; 1500 ms leaves room for a half-second
            // interval.
            f.state->servers = {room(3, 10)}; // no notification
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.label("LabelRoom")->text(), QString("Room 12"), 1500);
    }

    void searchPausesWhileHidden()
    {
        Fixture f;
        f.window->hide();
        QTRY_COMPARE_WITH_TIMEOUT(f.state->paused, true, 1500);
        f.window->show();
        QTRY_COMPARE_WITH_TIMEOUT(f.state->paused, false, 1500);
    }

    void returnWithoutConnectButtonIsDropped()
    {
        Fixture f;
        // With no connect button shown, Return must leave the box empty ("_____") and the state at
        // EnterCode.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(f.box(), &event);
        QCOMPARE(f.box()->getCode(), QString("_____"));
        QCOMPARE(f.window->getSearchState(), SearchState::EnterCode);
    }

    void everyButtonIsConnected()
    {
        Fixture f;
        QList<UiCustomButton*> buttons = f.window->findChildren<UiCustomButton*>();
        // The configuration window, a child window, has buttons of its own.
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [&f](UiCustomButton* b) { return b->window() != f.window.get(); }),
                      buttons.end());
        // Exactly 8 buttons are the entry window's own. Each must have a record naming a slot of
        // the window, and that slot must really be connected to clicked().
        QCOMPARE(buttons.size(), 8);
        for (UiCustomButton* button : buttons) {
            const ControlInfo* record = f.window->getControlInfo(button);
            QVERIFY(record);
            // The slot name from the record is normalised first, so that spaces and const in it do
            // not make the lookup fail.
            const QByteArray slot = QMetaObject::normalizedSignature(record->slot.c_str());
            QVERIFY2(f.window->metaObject()->indexOfSlot(slot.constData()) >= 0, slot.constData());
            // disconnect() answers whether the connection was there.
            QVERIFY2(QObject::disconnect(button, SIGNAL(clicked()), f.window.get(), ("1" + slot).constData()),
                     button->objectName().toLatin1());
        }
    }

    // Created with the entry window, whose first load of the settings writes the file on a
    // first start; the network configuration button opens it with the import.
    void configurationWindowFromTheStart()
    {
        Fixture f;
        Plivora::UiConfigurationWindow* configuration = f.window->configurationWindow();
        QVERIFY(configuration);
        QCOMPARE(configuration->parent(), f.window.get());
        QVERIFY(QFile::exists(SettingsFile::filePath()));
        QVERIFY(!configuration->isVisible());

        // The profile is set to Advanced first, so the check after the click shows that the button
        // itself switches it to CodeWindowProfile.
        configuration->setProfile(Plivora::UiConfigurationWindow::AdvancedProfile);
        emit f.window->getControl<UiCustomButton>("ButtonNetworkConfiguration")->clicked();
        QVERIFY(configuration->isVisible());
        QCOMPARE(configuration->getCurrentProfileType(), Plivora::UiConfigurationWindow::CodeWindowProfile);
        QCOMPARE(configuration->getUiName(), QString("UiConfigurationWindow"));
        QVERIFY(configuration->getControlByName("ButtonNetworkFileImport"));
    }

    void closeButtonEndsTheProcessWithZero()
    {
        Fixture f;
        QList<int> statuses;
        // The process end is replaced by a recorder: the close button must call it exactly once,
        // with status 0.
        f.window->setProcessEnd([&statuses](int status) { statuses.append(status); });
        emit f.window->getControl<UiCustomButton>("ButtonClose")->clicked();
        QCOMPARE(statuses, QList<int>{0});
    }

    void splashForOneSecondThenFades()
    {
        // The timer starts before the window is built, so every time measured includes the
        // window's construction.
        QElapsedTimer elapsed;
        elapsed.start();
        Fixture f;
        QWidget* splash = f.control("SplashScreen");
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(splash->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 1.0);
        QVERIFY(f.shown("SplashScreen"));
        qint64 firstFadeMs = -1;
        QList<qreal> opacities;
        connect(effect, &QGraphicsOpacityEffect::opacityChanged, this, [&](qreal opacity) {
            if (firstFadeMs < 0)
                firstFadeMs = elapsed.elapsed();
            opacities.append(opacity);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!f.shown("SplashScreen"), 4000);
        const qint64 goneMs = elapsed.elapsed();
        // The splash stays fully opaque until at least 1040 ms, and is gone between 1490 and 3000
        // ms.
        QVERIFY2(firstFadeMs >= 1040, qPrintable(QString::number(firstFadeMs)));
        QVERIFY2(goneMs >= 1490 && goneMs < 3000, qPrintable(QString::number(goneMs)));
        // Ten opacity steps, from 0.9 down to 0.0, so 0.1 each; QCOMPARE compares qreal values
        // with a fuzzy comparison.
        QCOMPARE(opacities.size(), 10);
        QCOMPARE(opacities.first(), 0.9);
        QCOMPARE(opacities.last(), 0.0);
    }

    void secondInstanceRaisesTheWindow()
    {
        Fixture f;
        QSignalSpy raised(f.window->instanceGuard(), &InstanceGuardServer::windowRaised);
        // The notification is sent from the test process itself and must reach this window's guard
        // server, raising the window exactly once.
        QVERIFY(InstanceGuard::notifyRunningInstance());
        QTRY_COMPARE(raised.count(), 1);
    }
};

QTEST_MAIN(TestCodeWindow)
#include "tst_codewindow.moc"
