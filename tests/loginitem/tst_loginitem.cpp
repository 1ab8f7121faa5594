/*
 * Tests the login-item layer that registers a helper bundle as an XDG autostart desktop entry and
 * starts or stops the helper process. It also checks the status and error texts, and the rules
 * that turn a raw platform value into a status. initTestCase points TMPDIR at the root's "tmp"
 * folder. init gives each test a fresh case folder and a FailingFileManager whose home is inside
 * that folder. makeMainBundle then builds a bundle whose helper takes one of the Helper forms, and
 * service wraps it. Helper starts are seen through the stub's "started" file, and its processes
 * are found by scanning /proc, which cleanup also uses to kill any stub still alive.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/DesktopEntry.h"
#include "platform/LoginItemService.h"
#include "platform/ProcessIdentity.h"
#include "smartdelete/SmartDeleteLoginItemError.h"
#include "smartdelete/SmartDeleteLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Serves as the service identifier, as the desktop entry's file name in entryPath, and as the name
// quoted in the platform's error texts.
const QString helperIdentifier = QStringLiteral("com.korvane.Korvane.SmartDeleteHelper");
// Relative to the main bundle's root; the helper bundle sits directly inside this folder.
const QString loginItemsPath = QStringLiteral("Contents/Library/LoginItems");
const QString helperBundleName = QStringLiteral("KorvaneSmartDeleteHelper.app");
// Relative to loginItemsPath, so the full script path is
// mainBundle/loginItemsPath/helperExecutablePath.
const QString helperExecutablePath =
    QStringLiteral("KorvaneSmartDeleteHelper.app/Contents/MacOS/KorvaneSmartDeleteHelper");

// The stub helper appends its process number to "started" beside itself and sleeps as
// that same process, so stopping it ends it. Its sleep time is unique to its bundle, so
// its processes can be found before they have written anything.
QByteArray stubHelperScript(int sleepSeconds)
{
    // $$ is the shell's process number, and exec replaces the shell with sleep under that same
    // number, so the recorded number is the sleeping process. Appending gives one line per start,
    // which startedHelpers counts.
    return "#!/bin/sh\n"
           "echo $$ >> \"$(dirname \"$0\")/started\"\n"
           "exec sleep " + QByteArray::number(sleepSeconds) + "\n";
}

// What makeMainBundle puts at the helper's place: nothing, a regular file with the bundle's name,
// a bundle with an empty MacOS folder, a working stub, or an executable whose interpreter line
// names a path that does not exist.
enum class Helper { Missing, PlainFile, BundleWithoutExecutable, Stub, Unstartable };

} // namespace

// Lets the data tables carry Helper values through addColumn and QFETCH.
Q_DECLARE_METATYPE(Helper)

namespace {

// Ended means gone, or ended and not yet reaped (the reaper here may be slow).
bool processEnded(qint64 pid)
{
    // If the stat file cannot be opened, the process number is no longer in use and counts as
    // ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the command name in parentheses, and the name itself may contain
    // ')' or spaces, so the last ')' is used and two characters skip ") ". For example, "123
    // (sleep) Z 1 ..." gives "Z 1 ...", a zombie, so the process counts as ended.
    const QByteArray afterName = text.mid(text.lastIndexOf(')') + 2);
    return afterName.startsWith('Z') || afterName.startsWith('X');
}

// The live processes that run the script `executable`, or sleep for `sleepSeconds` as
// the stub does after its exec.
QList<qint64> stubProcesses(const QString &executable, int sleepSeconds)
{
    // Converted to the local 8-bit form, as the path appears in cmdline.
    const QByteArray script = QFile::encodeName(executable);
    // cmdline separates arguments with NUL bytes, so "exec sleep 300001" shows as "sleep", NUL,
    // "300001".
    const QByteArray sleeping = "sleep" + QByteArray(1, '\0') + QByteArray::number(sleepSeconds);
    QList<qint64> pids;
    // Non-numeric entries such as "self" fail toLongLong and are skipped below.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        // A process may exit between the listing and the open; it is skipped then.
        if (!isPid || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray arguments = cmdline.readAll();
        // Before its exec the shell's arguments hold the script path, and after it they hold sleep
        // with the stub's own time, so both stages are found. Zombies are left out because they
        // cannot be killed again.
        if ((arguments.contains(script) || arguments.startsWith(sleeping)) && !processEnded(pid))
            pids.append(pid);
    }
    return pids;
}

// What cleanup needs to find one stub's processes again.
struct Stub {
    QString executable;
    int sleepSeconds;
};

} // namespace

// Shared state: m_root and the saved environment last for the whole run. m_case, m_fileManager and
// m_stubs are renewed by init and cleanup for each test.
class LoginItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statusTexts_data();
    void statusTexts();
    void resolvedRules_data();
    void resolvedRules();

    void missingHelperBundleIsNotFoundAndNeverRegisters_data();
    void missingHelperBundleIsNotFoundAndNeverRegisters();
    void registerWritesEntryAndUnregisterStopsHelper();
    void entryRunsOnlyTheHelperWhateverThePath();
    void registerAgainAsksThePlatformAndKeepsOneHelper();
    void transientBundleRegistersOnlyWhenAlreadyEnabled();
    void helperWithoutUsableExecutableFailsInThePlatform_data();
    void helperWithoutUsableExecutableFailsInThePlatform();
    void platformFileErrorsArePassedOn();
    void entryFollowsXdgConfigHome();
    void unregisterWithoutEntryIsNoError();
    void processIdentityNeverReachesAnotherProcess();

private:
    // Builds folder/Korvane.app with a main executable and the chosen helper form, and returns the
    // bundle's root path.
    QString makeMainBundle(const QString &folder, Helper helper);
    // Process numbers from the stub's "started" file, in start order; empty when the stub has
    // never run.
    QList<qint64> startedHelpers(const QString &mainBundle) const;
    // Polls until at least count starts are recorded, giving up after hangBoundMs.
    bool waitForHelpers(const QString &mainBundle, qsizetype count) const;
    // Only used while XDG_CONFIG_HOME is unset; entryFollowsXdgConfigHome shows the entry moves
    // when it is set.
    QString autostartFolder() const { return m_case->path() + QStringLiteral("/home/.config/autostart"); }
    QString entryPath() const { return autostartFolder() + '/' + helperIdentifier + ".desktop"; }
    // A service for the helper identifier and mainBundle, sharing m_fileManager so that tests can
    // refuse its writes.
    SmartDeleteLoginItemService service(const QString &mainBundle) const;

    QTemporaryDir m_root;
    // Restored in cleanupTestCase.
    QByteArray m_savedTmpDir;
    QByteArray m_savedConfigHome;
    // Recreated by init and reset by cleanup, so each test's files are removed with it.
    std::unique_ptr<QTemporaryDir> m_case;
    // Tests fill refusedWrites to make the platform's file writes fail under the given folders.
    std::shared_ptr<FailingFileManager> m_fileManager;
    // Every stub or unstartable executable made in the current test, for cleanup.
    QList<Stub> m_stubs;
    // Pre-incremented per stub, so the first sleeps 300001 seconds and each later stub gets a time
    // of its own. The time is long enough that a stub never ends by itself during a test.
    int m_nextSleepSeconds = 300000;
};

// Every case runs outside the temporary folder, which is pointed at "tmp" in the root, so
// that only bundles put there count as transient.
void LoginItemTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_savedTmpDir = qgetenv("TMPDIR");
    m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // The folder must exist before TMPDIR points at it, since QDir::tempPath reads TMPDIR.
    TreeBuilder(m_root.path()).folder("tmp");
    qputenv("TMPDIR", QFile::encodeName(m_root.path() + "/tmp"));
    // With no XDG_CONFIG_HOME the entry falls under the fake home's .config/autostart.
    qunsetenv("XDG_CONFIG_HOME");
}

void LoginItemTest::cleanupTestCase()
{
    qputenv("TMPDIR", m_savedTmpDir);
    // A variable that was unset at the start stays unset, as cleanup leaves it.
    if (!m_savedConfigHome.isEmpty())
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
}

void LoginItemTest::init()
{
    // Cases live under the root, beside "tmp" and not inside it, so their bundles are not treated
    // as transient.
    m_case = std::make_unique<QTemporaryDir>(m_root.path() + "/case-XXXXXX");
    QVERIFY(m_case->isValid());
    m_fileManager = std::make_shared<FailingFileManager>();
    m_fileManager->home = TreeBuilder(m_case->path()).folder("home");
}

// No stub outlives its test.
void LoginItemTest::cleanup()
{
    // Each stub is found by its script path or its unique sleep time, so its shell and its sleep
    // are both reached.
    for (const Stub &stub : std::as_const(m_stubs)) {
        for (const qint64 pid : stubProcesses(stub.executable, stub.sleepSeconds))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_stubs.clear();
    // Undoes entryFollowsXdgConfigHome's setting so the next test writes under the fake home
    // again.
    qunsetenv("XDG_CONFIG_HOME");
    // Destroying the QTemporaryDir removes the case folder, with its bundles and entries.
    m_case.reset();
}

QString LoginItemTest::makeMainBundle(const QString &folder, Helper helper)
{
    const TreeBuilder tree(folder + "/Korvane.app");
    tree.file("Contents/MacOS/Korvane");
    const QString loginItems = loginItemsPath + '/';
    switch (helper) {
    case Helper::Missing:
        break;
    case Helper::PlainFile:
        tree.file(loginItems + helperBundleName);
        break;
    case Helper::BundleWithoutExecutable:
        tree.folder(loginItems + helperBundleName + "/Contents/MacOS");
        break;
    case Helper::Stub:
    // Both forms write a file at the executable's place and mark it executable. The unstartable
    // one fails only when the platform tries to run it.
    case Helper::Unstartable: {
        const QString executable = tree.file(
            loginItems + helperExecutablePath,
            helper == Helper::Stub ? stubHelperScript(++m_nextSleepSeconds)
                                   : QByteArray("#!/nonexistent/interpreter\n"));
        // Without the owner execute bit the platform could not start the script.
        QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner);
        m_stubs.append({executable, m_nextSleepSeconds});
        break;
    }
    }
    return tree.root();
}

QList<qint64> LoginItemTest::startedHelpers(const QString &mainBundle) const
{
    // The stub writes "started" next to itself, through dirname "$0".
    QFile started(mainBundle + '/' + loginItemsPath + '/' + helperBundleName + "/Contents/MacOS/started");
    QList<qint64> pids;
    if (started.open(QIODevice::ReadOnly)) {
        // One process number per line; the empty piece after the final newline is skipped.
        for (const QByteArray &line : started.readAll().split('\n')) {
            if (!line.isEmpty())
                pids.append(line.toLongLong());
        }
    }
    return pids;
}

bool LoginItemTest::waitForHelpers(const QString &mainBundle, qsizetype count) const
{
    // Uses >= because a later start appends further lines.
    return QTest::qWaitFor([&] { return startedHelpers(mainBundle).size() >= count; }, hangBoundMs);
}

SmartDeleteLoginItemService LoginItemTest::service(const QString &mainBundle) const
{
    return SmartDeleteLoginItemService(helperIdentifier, QUrl::fromLocalFile(mainBundle),
                                       m_fileManager);
}

// Each status with its raw text, detail text and two flags. requiresApproval counts as an enabled
// setting, and unknown still allows a registration attempt.
void LoginItemTest::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("rawValue");
    QTest::addColumn<QString>("detailText");
    QTest::addColumn<bool>("canAttemptRegistration");
    QTest::addColumn<bool>("isEnabledSetting");

    QTest::newRow("enabled") << int(SmartDeleteServiceStatus::enabled) << "Enabled"
                             << "Smart Delete watcher is on." << true << true;
    QTest::newRow("notRegistered") << int(SmartDeleteServiceStatus::notRegistered)
                                   << "Not Registered" << "Smart Delete watcher is off." << true
                                   << false;
    QTest::newRow("requiresApproval")
        << int(SmartDeleteServiceStatus::requiresApproval) << "Needs Approval"
        << "Approve Korvane in System Settings > General > Login Items & Background Items."
        << true << true;
    QTest::newRow("needsInstall")
        << int(SmartDeleteServiceStatus::needsInstall) << "Needs Install"
        << "Move Korvane to Applications and reopen to enable Smart Delete." << false << false;
    QTest::newRow("notFound") << int(SmartDeleteServiceStatus::notFound) << "Helper Missing"
                              << "This build does not include the Smart Delete helper." << false
                              << false;
    QTest::newRow("unknown") << int(SmartDeleteServiceStatus::unknown) << "Unknown"
                             << "Smart Delete watcher status is unavailable." << true << false;
}

void LoginItemTest::statusTexts()
{
    QFETCH(int, status);
    // The int column is cast back to the status case it was stored from.
    const SmartDeleteServiceStatus value(static_cast<SmartDeleteServiceStatus::Case>(status));
    QTEST(value.rawValue(), "rawValue");
    QTEST(value.detailText(), "detailText");
    QTEST(value.canAttemptRegistration(), "canAttemptRegistration");
    QTEST(value.isEnabledSetting(), "isEnabledSetting");
    // An unavailable error for a status reports exactly that status's detail text.
    QCOMPARE(SmartDeleteLoginItemError::unavailable(value).localizedDescription(),
             value.detailText());
}

void LoginItemTest::resolvedRules_data()
{
    QTest::addColumn<qint64>("rawStatus");
    QTest::addColumn<bool>("helperExists");
    QTest::addColumn<QString>("bundlePath");
    QTest::addColumn<int>("expected");

    // Because initTestCase set TMPDIR, this is the root's "tmp" folder; cleanPath drops any
    // trailing separator so the rows below add exactly one.
    const QString temp = QDir::cleanPath(QDir::tempPath());
    using S = SmartDeleteServiceStatus;
    // Order checked by these rows: a missing helper gives notFound whatever the rest. A raw 1
    // gives enabled even on a volume. A bundle under /Volumes, in an AppTranslocation path or in
    // the temporary folder then gives needsInstall. Otherwise 0 and 3 give notRegistered, 2 gives
    // requiresApproval, and any other value gives unknown.
    QTest::newRow("helper missing beats enabled") << qint64(1) << false << "/Applications/Korvane.app" << int(S::notFound);
    QTest::newRow("helper missing beats a volume") << qint64(0) << false << "/Volumes/Korvane/Korvane.app" << int(S::notFound);
    QTest::newRow("helper missing beats unknown") << qint64(7) << false << "/Applications/Korvane.app" << int(S::notFound);
    QTest::newRow("enabled beats a volume") << qint64(1) << true << "/Volumes/Korvane/Korvane.app" << int(S::enabled);
    QTest::newRow("volume, not registered") << qint64(0) << true << "/Volumes/Korvane/Korvane.app" << int(S::needsInstall);
    QTest::newRow("volume, needs approval") << qint64(2) << true << "/Volumes/Korvane/Korvane.app" << int(S::needsInstall);
    QTest::newRow("volume, unknown value") << qint64(9) << true << "/Volumes/Korvane/Korvane.app" << int(S::needsInstall);
    // The path is standardized first: "/Applications/../Volumes/K" becomes "/Volumes/K", which is
    // on a volume.
    QTest::newRow("volume after standardizing") << qint64(0) << true << "/Applications/../Volumes/K/Korvane.app" << int(S::needsInstall);
    QTest::newRow("translocated copy") << qint64(3) << true << "/private/var/folders/x/AppTranslocation/1/d/Korvane.app" << int(S::needsInstall);
    QTest::newRow("temporary folder") << qint64(0) << true << temp + "/dl/Korvane.app" << int(S::needsInstall);
    // Shares the temporary folder's text as a prefix but is a sibling, so it is not inside it.
    QTest::newRow("near miss: beside the temporary folder") << qint64(0) << true << temp + "data/Korvane.app" << int(S::notRegistered);
    QTest::newRow("near miss: /VolumesX") << qint64(0) << true << "/VolumesX/Korvane.app" << int(S::notRegistered);
    QTest::newRow("near miss: Volumes deeper down") << qint64(0) << true << "/Applications/Volumes/Korvane.app" << int(S::notRegistered);
    QTest::newRow("not registered") << qint64(0) << true << "/Applications/Korvane.app" << int(S::notRegistered);
    QTest::newRow("requires approval") << qint64(2) << true << "/Applications/Korvane.app" << int(S::requiresApproval);
    QTest::newRow("platform not found, helper present") << qint64(3) << true << "/Applications/Korvane.app" << int(S::notRegistered);
    QTest::newRow("value 4") << qint64(4) << true << "/Applications/Korvane.app" << int(S::unknown);
    QTest::newRow("value -1") << qint64(-1) << true << "/Applications/Korvane.app" << int(S::unknown);
}

void LoginItemTest::resolvedRules()
{
    QFETCH(qint64, rawStatus);
    QFETCH(bool, helperExists);
    QFETCH(QString, bundlePath);
    QFETCH(int, expected);
    const SmartDeleteServiceStatus status = SmartDeleteServiceStatus::resolved(
        rawStatus, helperExists, QUrl::fromLocalFile(bundlePath));
    QCOMPARE(int(status), expected);
}

void LoginItemTest::missingHelperBundleIsNotFoundAndNeverRegisters_data()
{
    QTest::addColumn<Helper>("helper");
    QTest::newRow("no helper bundle") << Helper::Missing;
    QTest::newRow("plain file in its place") << Helper::PlainFile;
}

// Both a missing bundle and a plain file give notFound. Registering then throws before anything is
// written, so the autostart folder is never created.
void LoginItemTest::missingHelperBundleIsNotFoundAndNeverRegisters()
{
    QFETCH(Helper, helper);
    SmartDeleteLoginItemService loginItem = service(makeMainBundle(m_case->path(), helper));
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notFound);
    try {
        loginItem.registerService();
        QFAIL("registering without the helper bundle succeeded");
    } catch (const SmartDeleteLoginItemError &error) {
        QCOMPARE(error.status(), SmartDeleteServiceStatus::notFound);
        QCOMPARE(error.localizedDescription(),
                 QStringLiteral("This build does not include the Smart Delete helper."));
    }
    QVERIFY(!QFileInfo::exists(autostartFolder()));
}

void LoginItemTest::registerWritesEntryAndUnregisterStopsHelper()
{
    const QString mainBundle = makeMainBundle(m_case->path(), Helper::Stub);
    SmartDeleteLoginItemService loginItem = service(mainBundle);
    // A present helper with no entry reads as notRegistered.
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notRegistered);

    // Registering writes the entry and starts the helper at once.
    loginItem.registerService();
    QVERIFY(QFileInfo(entryPath()).isFile());
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
    QVERIFY(waitForHelpers(mainBundle, 1));
    const qint64 helper = startedHelpers(mainBundle).constFirst();
    // The recorded number is the running sleep, thanks to the stub's exec.
    QVERIFY(!processEnded(helper));

    loginItem.unregisterService();
    QVERIFY(!QFileInfo::exists(entryPath()));
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notRegistered);
    // The helper may take a moment to end after unregistering, so this polls.
    QVERIFY(QTest::qWaitFor([&] { return processEnded(helper); }, hangBoundMs));
}

// The entry is launched by GLib's desktop-entry launcher, which reads it the way a
// session's autostart does: only the stub may run, whatever the path holds.
void LoginItemTest::entryRunsOnlyTheHelperWhateverThePath()
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is needed to launch desktop entries");
    // GLib refuses a program path holding "%%" (it looks the program up before expanding
    // field codes), so the percent sign is checked on the entry's text alone.
    QCOMPARE(DesktopEntry::execValue(QStringLiteral("/a %u/h")), QStringLiteral("\"/a %%u/h\""));
    // Quotes, command substitutions, backslashes, separators, a variable, a glob, a tab and a
    // newline. Any of them handled by a shell would run "touch pwned".
    const QString hostile = QStringLiteral(
        "it's \"odd\" $(touch pwned) `touch pwned` \\ \\\\ ; & $HOME *\ttab\nline");
    // The bundle, and so the helper path written into the entry, sits inside the hostile folder.
    const QString folder = TreeBuilder(m_case->path()).folder(hostile);
    const QString mainBundle = makeMainBundle(folder, Helper::Stub);
    SmartDeleteLoginItemService loginItem = service(mainBundle);

    loginItem.registerService();
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
    QVERIFY(waitForHelpers(mainBundle, 1));

    QProcess launcher;
    // A stray relative "touch pwned" would create the file here, which the check below looks for.
    launcher.setWorkingDirectory(m_case->path());
    launcher.start(gio, {QStringLiteral("launch"), entryPath()});
    QVERIFY(launcher.waitForFinished(hangBoundMs));
    QVERIFY2(launcher.exitCode() == 0, launcher.readAllStandardError().constData());
    // The launch starts the stub a second time, so a second start is recorded.
    QVERIFY(waitForHelpers(mainBundle, 2));
    QVERIFY(!QFileInfo::exists(m_case->path() + "/pwned"));
    QVERIFY(!QFileInfo::exists(folder + "/pwned"));
}

void LoginItemTest::registerAgainAsksThePlatformAndKeepsOneHelper()
{
    const QString mainBundle = makeMainBundle(m_case->path(), Helper::Stub);
    SmartDeleteLoginItemService loginItem = service(mainBundle);
    loginItem.registerService();
    QVERIFY(waitForHelpers(mainBundle, 1));
    const qint64 first = startedHelpers(mainBundle).constFirst();

    // A second register starts a new helper and stops the first, leaving one running.
    loginItem.registerService();
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
    QVERIFY(waitForHelpers(mainBundle, 2));
    const qint64 second = startedHelpers(mainBundle).at(1);
    QVERIFY(QTest::qWaitFor([&] { return processEnded(first); }, hangBoundMs));
    QVERIFY(!processEnded(second));

    // A helper that has ended is started again.
    ::kill(pid_t(second), SIGKILL);
    QVERIFY(QTest::qWaitFor([&] { return processEnded(second); }, hangBoundMs));
    // The ended helper is started again, adding a third recorded start.
    loginItem.registerService();
    QVERIFY(waitForHelpers(mainBundle, 3));
    QVERIFY(!processEnded(startedHelpers(mainBundle).at(2)));
}

void LoginItemTest::transientBundleRegistersOnlyWhenAlreadyEnabled()
{
    // Inside the temporary folder, so the bundle counts as transient and reads as needsInstall.
    const QString mainBundle = makeMainBundle(QDir::tempPath() + "/download", Helper::Stub);
    SmartDeleteLoginItemService loginItem = service(mainBundle);
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::needsInstall);
    try {
        loginItem.registerService();
        QFAIL("registering from the temporary folder succeeded");
    } catch (const SmartDeleteLoginItemError &error) {
        QCOMPARE(error.status(), SmartDeleteServiceStatus::needsInstall);
        QCOMPARE(error.localizedDescription(),
                 QStringLiteral("Move Korvane to Applications and reopen to enable Smart Delete."));
    }
    QVERIFY(!QFileInfo::exists(autostartFolder()));

    // Once the platform has the item enabled, the status says so and register goes on.
    LoginItemService(helperIdentifier, mainBundle + '/' + loginItemsPath + '/' + helperBundleName,
                     m_fileManager)
        .registerItem();
    QVERIFY(waitForHelpers(mainBundle, 1));
    // An enabled raw value wins over the transient location.
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
    loginItem.registerService();
    QVERIFY(waitForHelpers(mainBundle, 2));
}

void LoginItemTest::helperWithoutUsableExecutableFailsInThePlatform_data()
{
    QTest::addColumn<Helper>("helper");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("description");
    // Expected platform code and description for each unusable helper form.
    QTest::newRow("no executable") << Helper::BundleWithoutExecutable << LoginItemService::notFoundCode
        << "The login item “com.korvane.Korvane.SmartDeleteHelper” couldn’t be found in the application bundle.";
    QTest::newRow("executable cannot start") << Helper::Unstartable << LoginItemService::launchFailedCode
        << "The login item “com.korvane.Korvane.SmartDeleteHelper” couldn’t be started.";
}

void LoginItemTest::helperWithoutUsableExecutableFailsInThePlatform()
{
    QFETCH(Helper, helper);
    SmartDeleteLoginItemService loginItem = service(makeMainBundle(m_case->path(), helper));
    try {
        loginItem.registerService();
        QFAIL("registering an unusable helper succeeded");
    } catch (const SmartDeleteLoginItemError &) {
        QFAIL("the helper bundle is there: the platform must answer");
    } catch (const PlatformError &error) {
        QCOMPARE(error.domain(), LoginItemService::errorDomain);
        QTEST(error.code(), "code");
        QTEST(error.localizedDescription(), "description");
    }
    // A failed register leaves no entry and no change of status.
    QVERIFY(!QFileInfo::exists(entryPath()));
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notRegistered);
}

void LoginItemTest::platformFileErrorsArePassedOn()
{
    const QString mainBundle = makeMainBundle(m_case->path(), Helper::Stub);
    SmartDeleteLoginItemService loginItem = service(mainBundle);

    // Refusing writes under home also refuses the autostart folder beneath it.
    m_fileManager->refusedWrites = {m_fileManager->home};
    try {
        loginItem.registerService();
        QFAIL("registering into a refused folder succeeded");
    } catch (const PlatformError &error) {
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), 513);
        QVERIFY2(error.localizedDescription().endsWith("Permission denied."),
                 qPrintable(error.localizedDescription()));
    }
    // The helper started for the refused entry is stopped again.
    const QString executable = mainBundle + '/' + loginItemsPath + '/' + helperExecutablePath;
    // This test made a single stub, so m_nextSleepSeconds is still its sleep time.
    QVERIFY(QTest::qWaitFor([&] { return stubProcesses(executable, m_nextSleepSeconds).isEmpty(); },
                            hangBoundMs));
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notRegistered);

    m_fileManager->refusedWrites.clear();
    loginItem.registerService();
    QVERIFY(waitForHelpers(mainBundle, 1));
    // Writes are now refused only in the autostart folder, so removing the entry fails.
    m_fileManager->refusedWrites = {autostartFolder()};
    QVERIFY_THROWS_EXCEPTION(PlatformError, loginItem.unregisterService());
    // After the failed unregister the item stays enabled and its helper is left running.
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
    QVERIFY(!processEnded(startedHelpers(mainBundle).constLast()));
}

void LoginItemTest::entryFollowsXdgConfigHome()
{
    const QString configHome = TreeBuilder(m_case->path()).folder("xdg");
    // cleanup unsets this again after the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    SmartDeleteLoginItemService loginItem = service(makeMainBundle(m_case->path(), Helper::Stub));
    loginItem.registerService();
    QVERIFY(QFileInfo(configHome + "/autostart/" + helperIdentifier + ".desktop").isFile());
    // With XDG_CONFIG_HOME set, nothing is written under the fake home.
    QVERIFY(!QFileInfo::exists(autostartFolder()));
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::enabled);
}

void LoginItemTest::unregisterWithoutEntryIsNoError()
{
    SmartDeleteLoginItemService loginItem = service(makeMainBundle(m_case->path(), Helper::Stub));
    // With no entry to remove, unregistering returns normally and the status stays notRegistered.
    loginItem.unregisterService();
    QCOMPARE(loginItem.status(), SmartDeleteServiceStatus::notRegistered);
}

// A recorded identity whose start time does not match the process now holding its
// number belongs to another process: it is not running and is never signalled.
void LoginItemTest::processIdentityNeverReachesAnotherProcess()
{
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    QVERIFY(other.waitForStarted());
    // The identity of the child's process number, which must parse back unchanged from its own
    // text.
    const std::optional<ProcessIdentity> identity = ProcessIdentity::ofProcess(other.processId());
    QVERIFY(identity.has_value());
    QVERIFY(identity->isRunning());
    QCOMPARE(ProcessIdentity::fromText(identity->text()), identity);

    const QStringList parts = identity->text().split(' ');
    // The identity text has at least three space-separated fields; raising the third by one keeps
    // the process number but gives a value that no longer matches the live process.
    const QString successor = parts.at(0) + ' ' + parts.at(1) + ' ' + QString::number(parts.at(2).toULongLong() + 1);
    const std::optional<ProcessIdentity> stale = ProcessIdentity::fromText(successor);
    QVERIFY(stale.has_value());
    QVERIFY(!stale->isRunning());
    stale->terminate();
    // The stale identity must not have signalled the child: after 200 ms it is still running.
    QVERIFY(!other.waitForFinished(200));

    identity->terminate();
    QVERIFY(other.waitForFinished(hangBoundMs));
    // Ended by a signal, the child reports a crash exit.
    QCOMPARE(other.exitStatus(), QProcess::CrashExit);
    // Text with only two fields is rejected.
    QVERIFY(!ProcessIdentity::fromText(QStringLiteral("boot 12")).has_value());
}

KORVANE_TEST_MAIN(LoginItemTest)
#include "tst_loginitem.moc"
