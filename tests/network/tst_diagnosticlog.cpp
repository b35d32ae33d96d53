// The diagnostic categories stay quiet until enabled; enabled, a discovery run says which
// network file it read and how it searches, and never writes the key or the file's content.
#include "meeting/TransferLog.h"
#include "network/KovAES.h"
#include "network/NetworkLog.h"
#include "network/ServerFinder.h"
#include "update/UpdateLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Kov::Network;

namespace {

// Builds a finder over a temporary folder while a message handler turns every message into
// "category: text", then checks those lines. The init and cleanup slots clear the filter rules
// around each case, so rules set in one case never reach the next. quietByDefault reads each
// category's levels with no rules. The other cases write a network file, set rules, and search the
// captured lines for what the finder reports and for the key and server names that must not
// appear.
QStringList captured;

// The message level is ignored, so debug and warning lines look alike; only the category name and
// the text are kept.
void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    captured.append(QStringLiteral("%1: %2").arg(QLatin1String(context.category), message));
}

// The key is readable text so the captured output can be searched for it; any match fails
// enabledDiscoverySaysWhatItRead.
const QByteArray kKey("k3y-that-must-never-show-in-logs");

// Reads the folder's network file in a finder of its own (the thread is not started), with
// the messages captured.
QStringList discoveryMessages(const QString& folder)
{
    captured.clear();
    // The previous handler is restored only after the finder's scope closes, so messages from its
    // destructor are captured too.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        ServerFinderEnvironment environment;
        // Only the folder itself can hold the file; the other locations name a path under it that
        // the tests never create.
        environment.locations = {folder, {folder + "/none"}, folder + "/none"};
        environment.networkFileKey = kKey;
        const ServerFinder finder(environment);
    }
    qInstallMessageHandler(previous);
    return captured;
}

} // namespace

class DiagnosticLogTest : public QObject
{
    Q_OBJECT

private slots:
    // Clearing the rules before and after each case keeps one case's rules out of the next case
    // and out of the levels that quietByDefault checks.
    void init() { QLoggingCategory::setFilterRules(QString()); }
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void quietByDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("warning");
        // Builds one row per category, named after it; the levels are read here, and
        // quietByDefault requires debug off and warning on.
        for (const QLoggingCategory* category :
             {&lcDiscovery(), &lcValidation(), &lcControl(), &lcTransfer(), &lcUpdate()})
            QTest::newRow(category->categoryName())
                << QString(category->categoryName()) << category->isDebugEnabled()
                << category->isWarningEnabled();
    }
    void quietByDefault()
    {
        QFETCH(QString, name);
        QVERIFY(name.startsWith("plivora."));
        QFETCH(bool, debug);
        QFETCH(bool, warning);
        QVERIFY2(!debug, qPrintable(name));
        QVERIFY2(warning, qPrintable(name));
    }

    // A whole discovery start-up without rules: nothing from the categories.
    void discoveryQuietByDefault()
    {
        QTemporaryDir root;
        QFile file(root.filePath("network.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"broadcast": true})");
        file.close();
        QCOMPARE(discoveryMessages(root.path()), QStringList());
    }

    void enabledDiscoverySaysWhatItRead_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // after the path

        // The server names appear only in the file content and must never appear in a captured
        // line, whether the file is plain or enciphered.
        const QByteArray config = R"({"multicast": true, "servers": ["10.9.8.7", "secret-room.example"]})";
        QTest::newRow("plain file") << "plivora.discovery.debug=true"
                                    << "network.json" << config << " read";
        QTest::newRow("every category, enciphered file")
            << "plivora.*.debug=true"
            << "network" << KovAES::encrypt(config, kKey) << " read";
        // A file enciphered with a different 32-byte key is not read, so no search modes are
        // reported; this is why the search-mode check runs only for rows that expect " read".
        QTest::newRow("wrong key") << "plivora.discovery.debug=true"
                                   << "network" << KovAES::encrypt(config, QByteArray(32, 'w'))
                                   << " not deciphered (wrong or missing key)";
    }
    void enabledDiscoverySaysWhatItRead()
    {
        QFETCH(QString, rules);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QFile file(root.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QLoggingCategory::setFilterRules(rules);
        QVERIFY(lcDiscovery().isDebugEnabled());
        const QStringList messages = discoveryMessages(root.path());
        const QString all = messages.join('\n');
        QVERIFY2(
            messages.contains("plivora.discovery: network configuration file " + file.fileName() + expected),
            qPrintable(all));
        QVERIFY2(!all.contains(kKey), qPrintable(all));
        QVERIFY2(!all.contains("secret-room") && !all.contains("10.9.8.7"), qPrintable(all));
        if (expected == QLatin1String(" read"))
            QVERIFY2(all.contains("plivora.discovery: search modes: broadcast false, multicast true"),
                     qPrintable(all));
    }

    void enabledDiscoveryNamesWhereItLooked()
    {
        QTemporaryDir root;
        QLoggingCategory::setFilterRules("plivora.discovery.debug=true");
        const QString all = discoveryMessages(root.path()).join('\n');
        // No file is written, so the finder reports where it looked; the message must name the
        // folder's "network" path followed by a comma.
        QVERIFY2(all.contains("no network configuration file; looked for " + root.filePath("network") + ", "),
                 qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(DiagnosticLogTest)
#include "tst_diagnosticlog.moc"
