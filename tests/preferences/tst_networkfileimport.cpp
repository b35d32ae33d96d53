// Importing a network configuration file from the preferences window: the file lands where the
// next finder looks for it, and the window says whether that worked.
#include "ConfigurationFixture.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"
#include "support/UnprivilegedFileAccess.h"

#include <QtTest>

using namespace Kov::Network;

namespace {

// The bytes written as the user's chosen file. The finder's data is later compared with them byte
// for byte, so the import must copy the file unchanged. The first server has no port; the second
// has one.
const QByteArray kNetworkFile = R"({"udpUnicast": true, "servers": ["127.0.0.2", "127.0.0.3:18414"]})";

// The state of the folders and of the chosen file before the import click. Each value decides
// which folders import() makes and which permissions it narrows.
enum class Setup
{
    FolderExists,
    FolderMissing,
    FolderReadOnly,
    FolderWithoutAccess,
    ParentReadOnly,   // the missing folder cannot be made
    NoFolderWritable, // the application folder read-only, the user's folder cannot be made
    ChosenFileUnreadable,
    ChosenFileGone,
    Cancelled,
};

// What import() expects after the click: which label shows and which folder holds network.json.
// Both Deployed values show the info label, and only Failed shows the alert.
enum class Outcome
{
    Deployed,        // into the application folder
    DeployedForUser, // into the user's folder, the application folder being unwritable
    Failed,
    Nothing, // no file chosen: no label
};

} // namespace

// Registers both enums with the meta-type system, so QTest::addColumn and QFETCH can carry them as
// row data.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Outcome)

class TestNetworkFileImport : public QObject
{
    Q_OBJECT

private slots:
    void import_data();
    void import();
    void failureAfterSuccessHidesTheSuccess();
    void administratorButtonSaysNotSupported();
};

// The application folder takes the file when it is writable, whether it exists or is made. An
// unwritable application folder, or one that cannot be made, sends the file to the user's folder.
// With neither folder writable, or with an unreadable choice, the import fails. A chosen path that
// does not exist ends like a cancel, with no label.
void TestNetworkFileImport::import_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("valid file") << Setup::FolderExists << Outcome::Deployed;
    QTest::newRow("missing folder is made") << Setup::FolderMissing << Outcome::Deployed;
    QTest::newRow("read-only folder") << Setup::FolderReadOnly << Outcome::DeployedForUser;
    QTest::newRow("folder without any access") << Setup::FolderWithoutAccess << Outcome::DeployedForUser;
    QTest::newRow("folder that cannot be made") << Setup::ParentReadOnly << Outcome::DeployedForUser;
    QTest::newRow("no folder writable") << Setup::NoFolderWritable << Outcome::Failed;
    QTest::newRow("unreadable chosen file") << Setup::ChosenFileUnreadable << Outcome::Failed;
    QTest::newRow("chosen file gone") << Setup::ChosenFileGone << Outcome::Nothing;
    QTest::newRow("cancelled") << Setup::Cancelled << Outcome::Nothing;
}

// Builds folders under the temporary home and writes the chosen file, then narrows permissions as
// the row says. It clicks import as an unprivileged user and restores the permissions before
// checking the dialog, the labels, the file's place and what the finder reads.
void TestNetworkFileImport::import()
{
    QFETCH(Setup, setup);
    QFETCH(Outcome, outcome);
    ConfigurationFixture f(englishSettings());
    const QString chosen = f.home.path() + "/Downloads/network.json";
    const QString parent = f.home.path() + "/opt";
    // target is the application folder and userFolder the user's. userFolder is never made here,
    // so a deployment for the user must create it under userParent.
    const QString target = parent + "/plivora";
    const QString userParent = f.home.path() + "/user";
    const QString userFolder = userParent + "/Plivora Client";
    QVERIFY(QDir().mkpath(f.home.path() + "/Downloads"));
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(QDir().mkpath(userParent));
    {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kNetworkFile);
    }
    // FolderMissing and ParentReadOnly leave the application folder absent, so the import has to
    // create it. For ParentReadOnly, that creation fails.
    if (setup != Setup::FolderMissing && setup != Setup::ParentReadOnly)
        QVERIFY(QDir().mkpath(target));
    // Owner read and search without write: the folder can be listed and entered, but nothing can
    // be created in it.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
    if (setup == Setup::FolderReadOnly || setup == Setup::NoFolderWritable)
        QVERIFY(QFile::setPermissions(target, readOnly));
    // With userParent also read-only, "Plivora Client" cannot be made under it, so neither
    // destination can take the file.
    if (setup == Setup::NoFolderWritable)
        QVERIFY(QFile::setPermissions(userParent, readOnly));
    // An empty permission set leaves the owner no read, write or search on the application folder.
    if (setup == Setup::FolderWithoutAccess)
        QVERIFY(QFile::setPermissions(target, {}));
    if (setup == Setup::ParentReadOnly)
        QVERIFY(QFile::setPermissions(parent, readOnly));
    // Write-only for the owner: the file exists but cannot be opened for reading.
    if (setup == Setup::ChosenFileUnreadable)
        QVERIFY(QFile::setPermissions(chosen, QFile::WriteOwner));
    // The dialog stub returns a path that was never written, so the import sees a chosen file that
    // is gone. Cancelled assigns no file to the stub.
    if (setup == Setup::ChosenFileGone)
        f.dialogs.file = chosen + ".old";
    else if (setup != Setup::Cancelled)
        f.dialogs.file = chosen;
    // The list order is the order of preference: userFolder is used only when target cannot take
    // the file.
    f.window->setNetworkFileFolders({target, userFolder});
    f.open();

    {
        // Unprivileged access covers only the click. The check makes the row fail when permission
        // checks would not apply, since the narrowed permissions would then block nothing.
        UnprivilegedFileAccess user(f.home.path());
        QVERIFY(user.permissionChecksApply());
        f.click("ButtonNetworkFileImport");
    }
    // Full owner access is restored on all three folders whatever the setup, so the existence
    // checks and the finder below can read them.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(userParent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Every row, including the cancelled and gone ones, opens the file dialog exactly once with
    // this title and filter.
    QCOMPARE(f.dialogs.opened, QStringList({"file: Choose network file | JSON (*.json)"}));
    const bool deployed = outcome == Outcome::Deployed || outcome == Outcome::DeployedForUser;
    QCOMPARE(f.shown("NetworkFileImportInfoText"), deployed);
    QCOMPARE(f.shown("NetworkFileImportAlertText"), outcome == Outcome::Failed);
    // The administrator alert, button and button text stay hidden in every row.
    QVERIFY(!f.shown("NetworkFileImportAdminAlertText"));
    QVERIFY(!f.shown("ButtonNetworkFileImportAdmin"));
    QVERIFY(!f.shown("ButtonNetworkFileImportAdminText"));

    // Where it landed, and what the next finder reads, with no machine-wide file.
    QCOMPARE(QFile::exists(target + "/network.json"), outcome == Outcome::Deployed);
    QCOMPARE(QFile::exists(userFolder + "/network.json"), outcome == Outcome::DeployedForUser);
    // The machine-wide folder is never created, so any data the finder returns comes from target
    // or userFolder.
    const NetworkConfigLocations next{target, {f.home.path() + "/machine"}, userFolder};
    const QByteArray found = loadConfigFileData(next, QByteArray());
    QCOMPARE(found, deployed ? kNetworkFile : QByteArray());
    if (deployed) {
        const NetworkConfig config = parseNetworkConfig(found);
        QVERIFY(config.udpUnicast);
        QCOMPARE(config.servers, QList<ServerEntry>({{"127.0.0.2", 18413}, {"127.0.0.3", 18414}}));
    }
}

// The first import succeeds into the application folder. The chosen file is then made write-only
// and imported again as an unprivileged user. The second attempt must replace the info label with
// the alert.
void TestNetworkFileImport::failureAfterSuccessHidesTheSuccess()
{
    ConfigurationFixture f(englishSettings());
    const QString target = f.home.path() + "/app";
    f.dialogs.file = f.home.path() + "/network.json";
    {
        QFile file(f.dialogs.file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kNetworkFile);
    }
    f.window->setNetworkFileFolders({target});
    f.open();
    f.click("ButtonNetworkFileImport");
    QVERIFY(f.shown("NetworkFileImportInfoText"));

    // Only the chosen file changes and the target stays writable, so the second failure comes from
    // reading.
    QVERIFY(QFile::setPermissions(f.dialogs.file, QFile::WriteOwner));
    {
        UnprivilegedFileAccess user(f.home.path());
        QVERIFY(user.permissionChecksApply());
        f.click("ButtonNetworkFileImport");
    }
    QVERIFY(!f.shown("NetworkFileImportInfoText"));
    QVERIFY(f.shown("NetworkFileImportAlertText"));
    // The file deployed first stays in place.
    QCOMPARE(
        loadConfigFileData({target, {f.home.path() + "/machine"}, f.home.path() + "/user"}, QByteArray()),
        kNetworkFile);
}

// The administrator button is clicked although hidden. The window answers with a single
// information dialog and opens no file dialog.
void TestNetworkFileImport::administratorButtonSaysNotSupported()
{
    ConfigurationFixture f(englishSettings());
    f.open();
    f.click("ButtonNetworkFileImportAdmin"); // hidden on this platform, but wired
    QCOMPARE(f.dialogs.opened,
             QStringList({"information: Not supported | Elevation is not supported on this platform."}));
}

QTEST_MAIN(TestNetworkFileImport)
#include "tst_networkfileimport.moc"
