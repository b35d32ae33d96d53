// The rules of the file sending queue, with no window and no room: the order of announcements,
// one outstanding at a time, the wait for an acceptance on virtual time, which acceptance starts
// which transfer, the ends of transfers and the rule of the screenshot queue. The transfers run
// on their real threads with a sender that only records them; the test ends them by hand.
#include "meeting/FileSendQueue.h"

#include "support/VirtualClock.h"

#include <QtTest>

#include <map>
#include <mutex>

using Outcome = FileTransfer::Outcome;

namespace {

// The transfers the queue started, by transfer id, as their threads reported them.
struct StartedTransfers
{
    // Guards both containers, because transfer threads call record while the test thread calls has
    // and context.
    std::mutex mutex;
    // Keyed by transfer id, so a repeated id replaces its context but still adds a second line to
    // started.
    std::map<quint32, FileSendQueue::TransferContext> contexts;
    QStringList started; // "41 a.pdf file"

    // Runs on a transfer's thread through the queue's sender; for example, id 41, "a.pdf" and
    // SendFileType::File give "41 a.pdf file", and any other kind is written as "capture".
    void record(quint32 transferId, const QString& path, SendFileType kind,
                const FileSendQueue::TransferContext& context)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        contexts[transferId] = context;
        started << QStringLiteral("%1 %2 %3")
                       .arg(transferId)
                       .arg(path, kind == SendFileType::File ? "file" : "capture");
    }
    // Polled by QueueFixture::end through qWaitFor until the transfer's thread has recorded
    // itself.
    bool has(quint32 transferId)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return contexts.count(transferId) > 0;
    }
    // Returns a copy under the lock; std::map::at throws for an id never recorded, so callers
    // check has first.
    FileSendQueue::TransferContext context(quint32 transferId)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return contexts.at(transferId);
    }
};

// Wires one FileSendQueue to a virtual clock and a recording sender, and keeps what its three
// signals report in shown and busy.
struct QueueFixture
{
    // The same clock goes into the queue's limits, so "at" steps move the time that the acceptance
    // wait and the transfers read.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Bound to the object clock owns; it must be declared after clock, whose initializer runs
    // first.
    VirtualClock& time = *clock;
    // Held by shared pointer so the sender lambda can capture its own copy of the pointer rather
    // than this.
    std::shared_ptr<StartedTransfers> transfers = std::make_shared<StartedTransfers>();
    // Declared last, so it is destroyed before transfers and clock, which its lambda and limits
    // use.
    std::unique_ptr<FileSendQueue> queue;
    QStringList shown; // "6 NAME" announced, "not sent NAME"
    bool busy = false; // as last told

    QueueFixture()
    {
        // Default limits, except for the clock.
        FileTransfer::Limits limits;
        limits.clock = clock;
        queue = std::make_unique<FileSendQueue>(
            limits, [transfers = transfers](quint32 id, const QString& path, SendFileType kind,
                                            const FileSendQueue::TransferContext& context) {
                transfers->record(id, path, kind, context);
            });
        // These connections capture this with no context object; they are safe to leave because
        // the queue is a member and is destroyed with the fixture.
        QObject::connect(queue.get(), &FileSendQueue::announcementDue,
                         [this](const QString& name) { shown << "6 " + name; });
        QObject::connect(queue.get(), &FileSendQueue::itemNotSent,
                         [this](const QString& name) { shown << "not sent " + name; });
        // Only the last value is kept, which is what the busy column compares.
        QObject::connect(queue.get(), &FileSendQueue::busyChanged, [this](bool now) { busy = now; });
    }

    // Ends transfer id with the outcome, as its thread does, and runs the end it posts.
    bool end(quint32 transferId, Outcome outcome)
    {
        // Waits up to 5000 ms of real time for the thread to record the transfer; false makes the
        // step fail in rules().
        if (!QTest::qWaitFor([&] { return transfers->has(transferId); }, 5000))
            return false;
        // Calls finished on the recorded context, as the transfer's thread would when it ends.
        transfers->context(transferId).finished(outcome);
        // Delivers only the queued method calls aimed at the queue, so the following step already
        // sees the end's effect.
        QCoreApplication::sendPostedEvents(queue.get(), QEvent::MetaCall);
        return true;
    }

    // One step of a script: "files a b", "capture s", "accept 41", "end 41 sent|failed|cancelled",
    // "at 60000" (ms of the clock), "tick", "meeting ends".
    bool run(const QString& step)
    {
        // Splits on single spaces: "end 41 sent" gives verb "end" and words ["41", "sent"].
        QStringList words = step.split(' ');
        const QString verb = words.takeFirst();
        // "failed" maps to NoConnection, and any word other than "sent" or "failed" maps to
        // Cancelled; "meeting ends" is matched on the whole step because its verb is just
        // "meeting".
        if (verb == "files")
            queue->sendFiles(words);
        else if (verb == "capture")
            queue->sendCapture(words.value(0));
        else if (verb == "accept")
            queue->accept(words.value(0).toInt());
        else if (verb == "end")
            return end(words.value(0).toUInt(), words.value(1) == "sent"     ? Outcome::Sent
                                                : words.value(1) == "failed" ? Outcome::NoConnection
                                                                             : Outcome::Cancelled);
        else if (verb == "at")
            time.setMs(words.value(0).toLongLong());
        else if (verb == "tick")
            queue->checkAcceptanceWait();
        else if (step == "meeting ends")
            queue->endMeeting();
        else
            return false;
        // Unknown steps return false, so a mistyped script fails instead of being skipped.
        return true;
    }
};

} // namespace

class TestFileSendQueue : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a script of fixture steps with the expected signals, transfers, queues and busy
    // state.
    void rules_data();
    void rules();
    void transfersGoToTheRoomWithTheLimits();
};

void TestFileSendQueue::rules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");     // what the queue told, in order
    QTest::addColumn<QStringList>("transfers"); // the transfers started, by id
    QTest::addColumn<QStringList>("queues");    // the file queue, then the capture queue, at the end
    QTest::addColumn<bool>("busy");             // items are announced or being sent, at the end

    // Order and one announcement at a time.
    QTest::newRow("one file from announcement to end")
        << QStringList{"files a.pdf", "accept 41", "end 41 sent"} << QStringList{"6 a.pdf"}
        << QStringList{"41 a.pdf file"} << QStringList{"", ""} << false;
    // Acceptance 41 starts a.pdf, but b.pdf is announced only when transfer 41 ends.
    QTest::newRow("the next file is announced at the end of the one before, not at its acceptance")
        << QStringList{"files a.pdf b.pdf", "accept 41", "end 41 sent", "accept 42", "end 42 sent"}
        << QStringList{"6 a.pdf", "6 b.pdf"} << QStringList{"41 a.pdf file", "42 b.pdf file"}
        << QStringList{"", ""} << false;
    // The second choice is appended to the same file queue; nothing is accepted, so no transfer
    // starts and the queue stays busy.
    QTest::newRow("a second choice queues behind the first")
        << QStringList{"files a.pdf", "files b.pdf c.pdf"} << QStringList{"6 a.pdf"} << QStringList{}
        << QStringList{"a.pdf b.pdf c.pdf", ""} << true;
    // Once a.pdf is accepted, s.png is announced and accept 42 starts it; a.pdf stays in its queue
    // while its transfer runs.
    QTest::newRow("a screenshot waits for the file's acceptance, then is announced")
        << QStringList{"files a.pdf", "capture s.png", "accept 41", "accept 42"}
        << QStringList{"6 a.pdf", "6 s.png"} << QStringList{"41 a.pdf file", "42 s.png capture"}
        << QStringList{"a.pdf", "s.png"} << true;
    QTest::newRow("a file waits for the screenshot's acceptance, then is announced")
        << QStringList{"capture s.png", "files a.pdf", "accept 41", "accept 42"}
        << QStringList{"6 s.png", "6 a.pdf"} << QStringList{"41 s.png capture", "42 a.pdf file"}
        << QStringList{"a.pdf", "s.png"} << true;

    // The wait for an acceptance.
    QTest::newRow("still awaited one millisecond before the wait ends")
        << QStringList{"at 1000", "files a.pdf b.pdf", "at 60999", "tick"} << QStringList{"6 a.pdf"}
        << QStringList{} << QStringList{"a.pdf b.pdf", ""} << true;
    // a.pdf is announced at 1000 and given up at 61000, 60000 ms later; b.pdf is announced before
    // a.pdf is reported, and the second tick does nothing because b.pdf's wait began at 61000.
    QTest::newRow("given up when the wait ends: the next of the queue goes")
        << QStringList{"at 1000", "files a.pdf b.pdf", "at 61000", "tick", "tick"}
        << QStringList{"6 a.pdf", "6 b.pdf", "not sent a.pdf"} << QStringList{} << QStringList{"b.pdf", ""}
        << true;
    // When a.pdf is given up, the waiting screenshot is announced ahead of b.pdf.
    QTest::newRow("given up: the other queue's waiting item goes first")
        << QStringList{"files a.pdf b.pdf", "capture s.png", "at 60000", "tick"}
        << QStringList{"6 a.pdf", "6 s.png", "not sent a.pdf"} << QStringList{}
        << QStringList{"b.pdf", "s.png"} << true;
    // With both queues empty after the give-up, busy ends false.
    QTest::newRow("given up with nothing else: idle")
        << QStringList{"files a.pdf", "at 60000", "tick"} << QStringList{"6 a.pdf", "not sent a.pdf"}
        << QStringList{} << QStringList{"", ""} << false;
    QTest::newRow("nothing announced: a tick at any time does nothing")
        << QStringList{"at 900000", "tick"} << QStringList{} << QStringList{} << QStringList{"", ""} << false;
    // b.pdf is announced when transfer 41 ends at 50000, so at 109999 only 59999 ms have passed
    // and it is still awaited.
    QTest::newRow("the wait starts at each announcement")
        << QStringList{"files a.pdf b.pdf", "at 50000", "accept 41", "end 41 sent", "at 109999", "tick"}
        << QStringList{"6 a.pdf", "6 b.pdf"} << QStringList{"41 a.pdf file"} << QStringList{"b.pdf", ""}
        << true;

    // Which acceptance starts which transfer.
    QTest::newRow("an answer with nothing announced is ignored")
        << QStringList{"accept 5"} << QStringList{} << QStringList{} << QStringList{"", ""} << false;
    // The transfer id comes from the answer: 5 starts a.pdf, and 6 arrives while a.pdf is being
    // sent and starts nothing.
    QTest::newRow("a repeated answer does not send the front item again")
        << QStringList{"files a.pdf b.pdf", "accept 5", "accept 6"} << QStringList{"6 a.pdf"}
        << QStringList{"5 a.pdf file"} << QStringList{"a.pdf b.pdf", ""} << true;
    // Answer 11 is taken as a.pdf's late answer and dropped; 12 starts b.pdf.
    QTest::newRow("the late answer of an item given up is dropped, the next answer starts the next")
        << QStringList{"files a.pdf b.pdf", "at 60000", "tick", "accept 11", "accept 12"}
        << QStringList{"6 a.pdf", "6 b.pdf", "not sent a.pdf"} << QStringList{"12 b.pdf file"}
        << QStringList{"b.pdf", ""} << true;
    // After 11 is dropped, 12 starts s.png, and only that acceptance lets b.pdf be announced.
    QTest::newRow("after a give-up with a screenshot waiting, the second answer is the screenshot's")
        << QStringList{"files a.pdf b.pdf", "capture s.png", "at 60000", "tick", "accept 11", "accept 12"}
        << QStringList{"6 a.pdf", "6 s.png", "not sent a.pdf", "6 b.pdf"} << QStringList{"12 s.png capture"}
        << QStringList{"b.pdf", "s.png"} << true;

    // Ends of transfers.
    QTest::newRow("a failed transfer is told and the next goes")
        << QStringList{"files a.pdf b.pdf", "accept 5", "end 5 failed"}
        << QStringList{"6 a.pdf", "6 b.pdf", "not sent a.pdf"} << QStringList{"5 a.pdf file"}
        << QStringList{"b.pdf", ""} << true;
    // A cancelled transfer leaves its queue without an itemNotSent signal, and the queue goes
    // idle.
    QTest::newRow("a cancelled transfer is not told")
        << QStringList{"files a.pdf", "accept 5", "end 5 cancelled"} << QStringList{"6 a.pdf"}
        << QStringList{"5 a.pdf file"} << QStringList{"", ""} << false;
    // The failure of the ended meeting's transfer is still reported, but b.pdf stays queued and
    // announced.
    QTest::newRow("the end of an ended meeting's transfer leaves the next meeting's queue alone")
        << QStringList{"files a.pdf", "accept 5", "meeting ends", "files b.pdf", "end 5 failed"}
        << QStringList{"6 a.pdf", "6 b.pdf", "not sent a.pdf"} << QStringList{"5 a.pdf file"}
        << QStringList{"b.pdf", ""} << true;

    // The screenshot queue.
    QTest::newRow("a newer screenshot replaces the one waiting behind the one being sent")
        << QStringList{"capture s1.png", "accept 1", "capture s2.png", "capture s3.png", "end 1 sent"}
        << QStringList{"6 s1.png", "6 s3.png"} << QStringList{"1 s1.png capture"} << QStringList{"", "s3.png"}
        << true;
    // While a file awaits acceptance, no screenshot replaces another.
    QTest::newRow("screenshots waiting for a file's acceptance are all kept")
        << QStringList{"files a.pdf", "capture s1.png", "capture s2.png", "capture s3.png"}
        << QStringList{"6 a.pdf"} << QStringList{} << QStringList{"a.pdf", "s1.png s2.png s3.png"} << true;
    // The same path given twice is queued once.
    QTest::newRow("a screenshot already queued is not queued again")
        << QStringList{"capture s1.png", "capture s1.png", "accept 1", "end 1 sent"}
        << QStringList{"6 s1.png"} << QStringList{"1 s1.png capture"} << QStringList{"", ""} << false;
}

void TestFileSendQueue::rules()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, transfers);
    QFETCH(QStringList, queues);
    QFETCH(bool, busy);

    // A new fixture per row, so no queue, clock or transfer state carries over.
    QueueFixture f;
    for (const QString& step : steps)
        QVERIFY2(f.run(step), qPrintable(step));
    f.queue->cancelTransfers(); // every started thread has reported itself
    QCOMPARE(f.shown, shown);
    QStringList started = f.transfers->started;
    // Threads record in any order; sorting as strings makes the comparison independent of it.
    started.sort();
    QCOMPARE(started, transfers);
    const FileTransferState& state = f.queue->transfers();
    // Each queue is joined with spaces to match the queues column, files first.
    QCOMPARE(QStringList({state.fileQueue.join(' '), state.captureQueue.join(' ')}), queues);
    QCOMPARE(f.busy, busy);
}

// Checks that a started transfer's context carries the room set on the queue, the queue's clock
// and a cancellation flag.
void TestFileSendQueue::transfersGoToTheRoomWithTheLimits()
{
    QueueFixture f;
    f.queue->setRoom({QHostAddress(QStringLiteral("127.0.0.3")), 5001});
    QVERIFY(f.run("files a.pdf"));
    QVERIFY(f.run("accept 9"));
    // Polls with the event loop until the transfer's thread has called the sender.
    QTRY_VERIFY(f.transfers->has(9));
    const FileSendQueue::TransferContext context = f.transfers->context(9);
    QCOMPARE(context.room.address, QHostAddress(QStringLiteral("127.0.0.3")));
    QCOMPARE(context.room.port, quint16(5001));
    f.time.setMs(1234);
    // Moving the fixture's clock changes what the context's clock reads, so both use the same
    // clock object.
    QCOMPARE(context.limits.clock->now().time_since_epoch(), std::chrono::milliseconds(1234));
    QVERIFY(!context.cancelled->load());
    f.queue->cancelTransfers();
    // The flag is shared between the queue and the context, so cancelTransfers sets it on the copy
    // taken before.
    QVERIFY(context.cancelled->load());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFileSendQueue)
#include "tst_filesendqueue.moc"
