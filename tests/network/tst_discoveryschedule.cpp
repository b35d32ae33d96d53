// The finder's send schedule, cycle by cycle, apart from the thread that carries it out
// (tst_finderschedule runs it through the finder on virtual time).
#include "network/DiscoverySchedule.h"

#include <QtTest>

using namespace Kov::Network;

// Registers DiscoveryModes with Qt's meta-type system so that QTest::addColumn can hold it as a
// data column.
Q_DECLARE_METATYPE(Kov::Network::DiscoveryModes)

namespace {

// Renders a plan as the names of its set flags, always in this fixed order, followed by "next N".
// For example, cycle 3 with multicast and configured servers gives "multicast direct read next 4".
QString describe(const DiscoveryCycle& plan)
{
    QStringList parts;
    const std::pair<bool, const char*> actions[] = {{plan.sendMulticast, "multicast"},
                                                    {plan.sendToConfiguredServers, "direct"},
                                                    {plan.validateConfiguredServers, "validate"},
                                                    {plan.sendBroadcast, "broadcast"},
                                                    {plan.readReplies, "read"},
                                                    {plan.validateUnseenItems, "unseen"},
                                                    {plan.removeDeadItems, "remove"}};
    for (const auto& [done, name] : actions) {
        if (done)
            parts.append(QString::fromLatin1(name));
    }
    parts.append(QStringLiteral("next %1").arg(plan.nextCycle));
    return parts.join(' ');
}

// multicast, UDP to configured servers, broadcast, configured servers present
const DiscoveryModes kMulticastAndServers{true, true, false, true};
const DiscoveryModes kBroadcastAndMulticast{true, false, true, false};
const DiscoveryModes kBroadcastOnly{false, false, true, false};
const DiscoveryModes kBroadcastAndServers{false, false, true, true};
// Configured servers and no UDP way at all: the row at cycle 30 expects no send and no read, only
// validation and tidying.
const DiscoveryModes kServersByTcpOnly{false, false, false, true};

} // namespace

class DiscoveryScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void plansTheCycle_data();
    void plansTheCycle();
};

void DiscoveryScheduleTest::plansTheCycle_data()
{
    QTest::addColumn<DiscoveryModes>("modes");
    QTest::addColumn<quint32>("cycle");
    QTest::addColumn<QString>("plan");
    QTest::newRow("first cycle") << kMulticastAndServers << 0u
                                 << "multicast direct validate read unseen remove next 1";
    // In these rows, multicast and direct sends go out only in cycles 0 to 3. From cycle 4 on, a
    // cycle that is not a tenth one only reads.
    QTest::newRow("last direct cycle") << kMulticastAndServers << 3u << "multicast direct read next 4";
    QTest::newRow("after the direct cycles") << kMulticastAndServers << 4u << "read next 5";
    QTest::newRow("tenth cycle") << kMulticastAndServers << 10u << "validate read unseen remove next 11";
    // With broadcast on, the tenth cycle and the one after it broadcast. That tenth cycle drops
    // the unseen validations but still removes dead items.
    QTest::newRow("broadcast in a tenth cycle, no unseen validations")
        << kBroadcastAndMulticast << 20u << "validate broadcast read remove next 21";
    QTest::newRow("broadcast in the cycle after")
        << kBroadcastAndMulticast << 21u << "broadcast read next 22";
    QTest::newRow("no broadcast two after") << kBroadcastAndMulticast << 22u << "read next 23";
    // Broadcast goes out every cycle only when it is the sole way. With configured servers
    // present, cycle 7 sends nothing.
    QTest::newRow("broadcast as the only way: every cycle")
        << kBroadcastOnly << 7u << "broadcast read next 8";
    QTest::newRow("broadcast beside configured servers") << kBroadcastAndServers << 7u << "read next 8";
    QTest::newRow("configured servers by code validation alone")
        << kServersByTcpOnly << 30u << "validate unseen remove next 31";
    QTest::newRow("cycle 50") << kMulticastAndServers << 50u << "validate read unseen remove next 51";
    // The counter wraps after cycle 51 to 1, not to 0. Cycle 51 runs the tidy steps of a tenth
    // cycle without its validation.
    QTest::newRow("cycle 51 tidies as cycle 0 and goes on at 1")
        << kMulticastAndServers << 51u << "read unseen remove next 1";
    QTest::newRow("cycle 51 with broadcast") << kBroadcastOnly << 51u << "broadcast read remove next 1";
}

void DiscoveryScheduleTest::plansTheCycle()
{
    QFETCH(DiscoveryModes, modes);
    QFETCH(quint32, cycle);
    // planDiscoveryCycle depends only on the cycle number and the modes, so the test needs no
    // thread, clock or application object.
    QTEST(describe(planDiscoveryCycle(cycle, modes)), "plan");
}

QTEST_APPLESS_MAIN(DiscoveryScheduleTest)
#include "tst_discoveryschedule.moc"
