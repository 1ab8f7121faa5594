/*
 * Builds a controller over a real inventory, scanner and administrator move on a temporary tree,
 * with file managers a test can gate, fail or slow, and fakes that record what the controller
 * asked of them. Each gate is a pair of semaphores. The held call signals a "reached" semaphore,
 * or counts itself in flight, then waits for a permit on a "release" semaphore that the test
 * signals, for the hang bound at most. The destructor drops the controller and then waits for the
 * global thread pool. Only after that are the members, the fixture's tree among them, destroyed.
 */
#include "ControllerHarness.h"

#include "BundleBuilder.h"
#include "HangBound.h"
#include "cleanup/AdministratorMoveTrashProvider.h"
#include "cleanup/CleanupService.h"
#include "cleanup/FinderTrashProvider.h"
#include "cleanup/PrivilegedTrashMover.h"
#include "platform/Authorization.h"
#include "homebrew/HomebrewService.h"
#include "scanning/AppScanner.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "store/HistoryStore.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>

namespace {

// True when path is folder itself or lies below it. The added slash keeps "/a/bc" from counting as
// below "/a". An empty folder matches nothing, so an unset failingPath fails no call.
bool isAtOrBelow(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// Reports only the default Homebrew path as executable, so brew counts as installed without any
// real file on disk.
class BrewFileManager : public ForwardingFileManager {
public:
    bool isExecutableFile(const QString &path) const override
    {
        return path == QLatin1String("/opt/homebrew/bin/brew");
    }
};

} // namespace

// Throws a read error for any path at or below failingPath before doing anything else. The first
// test of gatePath, on any thread, signals gateReached and blocks on gateRelease. The exchange
// flips m_gatePassed atomically, so later tests of that path, and any racing second caller, pass
// straight through and only one caller ever waits.
bool ControlledFileManager::fileExists(const QString &path, bool *isDirectory) const
{
    if (isAtOrBelow(path, failingPath))
        throw fileError(EIO, FileAccess::Read, QStringLiteral("read"), path);
    if (path == gatePath && !m_gatePassed.exchange(true)) {
        gateReached.release();
        gateRelease.acquire();
    }
    return ForwardingFileManager::fileExists(path, isDirectory);
}

void ControlledFileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    // With no delay set, the walk is passed on unchanged, without the wrapping visitor.
    if (walkEntryDelayMicroseconds == 0) {
        ForwardingFileManager::walkDirectory(path, visitor);
        return;
    }
    // Sleeps before each entry reaches the visitor and hands the visitor's result back unchanged,
    // so the walk behaves as before, only slower.
    ForwardingFileManager::walkDirectory(path, [this, &visitor](const std::optional<ResourceValues> &entry) {
        QThread::usleep(walkEntryDelayMicroseconds);
        return visitor(entry);
    });
}

// Counts the call as in flight while it waits for one release permit. tryAcquire gives up after
// the hang bound, so a test that never releases cannot block the pool forever. The count drops
// again either way.
void GatedFileManager::holdAtTheGate() const
{
    ++m_inFlight;
    release.tryAcquire(1, hangBoundMs);
    --m_inFlight;
}

void GatedFileManager::writeFileAtomically(const QString &path, const QByteArray &data) const
{
    // holdWrites is read once, as the call starts, so clearing it later does not free calls
    // already at the gate; each of those still needs its own release permit.
    if (holdWrites)
        holdAtTheGate();
    FailingFileManager::writeFileAtomically(path, data);
}

QByteArray GatedFileManager::contentsOfFile(const QString &path) const
{
    if (holdReads)
        holdAtTheGate();
    return FailingFileManager::contentsOfFile(path);
}

// Each mover the factory builds works in-process. It may hold at the prompt gate, may throw a
// cancellation shaped as an authorization error, and otherwise moves each item with the default
// file manager.
AdministratorTrashMoverFactory FakeAdministratorMover::factory()
{
    return [this] {
        return AdministratorTrashMover([this](const QList<AdministratorTrashMove> &moves) {
            // promptReached tells the test the prompt is up. The wait then ends at a release
            // permit or after the hang bound.
            if (holdPrompt) {
                promptReached.release();
                promptRelease.tryAcquire(1, hangBoundMs);
            }
            // The cancellation is thrown before any move, so a canceled prompt leaves every item
            // where it was.
            if (cancelPrompt)
                throw PrivilegedTrashMover::authorizationError(Authorization::errCanceled,
                                                               QStringLiteral("Administrator approval failed."));
            for (const AdministratorTrashMove &move : moves)
                FileManager::defaultManager()->moveItem(FileCandidate::standardizedPath(move.sourceURL),
                                                        FileCandidate::standardizedPath(move.destinationURL));
            return PrivilegedTrashMover::movesFromReply(moves, {});
        });
    };
}

// The session is recorded only after the wrapped provider returns it, so a provider that throws
// leaves no entry. The lock guards only the list, not the move itself.
CleanupSession RecordingAdminTrashProvider::moveAppBundlesToTrash(const AppRecord &app,
                                                                  const QList<FileCandidate> &candidates)
{
    const CleanupSession session = m_provider->moveAppBundlesToTrash(app, candidates);
    std::lock_guard guard(m_lock);
    m_sessions.append(session);
    return session;
}

QList<CleanupSession> RecordingAdminTrashProvider::sessions() const
{
    std::lock_guard guard(m_lock);
    return m_sessions;
}

// Ignores the executable and the arguments. It logs the timeout under the lock and answers with a
// JSON object whose formulae and casks arrays are both empty.
QString FakeCommandRunner::run(const QUrl &, const QStringList &, std::optional<double> timeoutSeconds)
{
    std::lock_guard guard(m_lock);
    m_timeouts.append(timeoutSeconds);
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"formulae", QJsonArray()}, {"casks", QJsonArray()}}).toJson());
}

QList<std::optional<double>> FakeCommandRunner::timeouts() const
{
    std::lock_guard guard(m_lock);
    return m_timeouts;
}

// Counts the call even when it then throws. On success, current moves to afterRegister, or stays
// as it was when that is unset; unregisterService below follows the same pattern.
void FakeSmartDeleteService::registerService()
{
    ++registrations;
    if (registerError)
        throw *registerError;
    current = afterRegister.value_or(current);
}

void FakeSmartDeleteService::unregisterService()
{
    ++unregistrations;
    if (unregisterError)
        throw *unregisterError;
    current = afterUnregister.value_or(current);
}

ControllerHarness::ControllerHarness()
{
    // Both store file managers get the fixture home before any store is built over them.
    storeFiles->home = fixture.homePath();
    historyFiles->home = fixture.homePath();
    inventory = std::make_shared<AppInventory>(
        files, QList<QUrl>{QUrl::fromLocalFile(fixture.applicationsPath())});
    auto scanner = std::make_shared<AppScanner>(files, fixture.homeURL(), fixture.globalLibraryURL(),
                                                fixture.receiptsURL());
    // The administrator move's applications and library folders come from the fixture, but its
    // Trash is the real user's .Trash under QDir::homePath.
    auto defaultFiles = FileManager::defaultManager();
    adminTrashProvider = std::make_shared<RecordingAdminTrashProvider>(std::make_shared<AdministratorMoveTrashProvider>(
        defaultFiles, QUrl::fromLocalFile(fixture.applicationsPath() + QStringLiteral("/")),
        QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/.Trash/")),
        QList<QUrl>{QUrl::fromLocalFile(fixture.userLibraryPath() + QStringLiteral("/"))}, adminMover.factory()));
    // The settings store and the Smart Delete event store share storeFiles, so refusing writes in
    // the support folder fails saves of both.
    model = std::make_unique<KorvaneViewModel>(
        inventory, scanner,
        std::make_shared<CleanupService>(cleanupFiles, nullptr,
                                         std::make_shared<FinderTrashProvider>(defaultFiles, 8)),
        adminTrashProvider, std::make_shared<HistoryStore>(historyFiles), std::make_shared<SettingsStore>(storeFiles),
        std::make_shared<HomebrewService>(std::make_shared<BrewFileManager>(), brew), smartDelete,
        std::make_shared<SmartDeleteEventStore>(storeFiles), fullDiskAccess,
        QUrl::fromLocalFile(fixture.applicationsPath() + QStringLiteral("/")), revealer, urlOpener);
}

ControllerHarness::~ControllerHarness()
{
    // The controller goes first so it queues no new work. waitForDone then blocks, with no
    // timeout, until every task in the global pool has ended.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

QString ControllerHarness::addApp(const QString &name, const std::optional<QString> &identifier)
{
    BundleBuilder bundle(fixture.applications(), name + QStringLiteral(".app"));
    bundle.name(name).executable(name);
    if (identifier)
        bundle.identifier(*identifier);
    // Some content, so the enrichment measures more than the floor.
    bundle.resource(QStringLiteral("payload.bin"), QByteArray(20000, 'x'));
    // Returns the built bundle's path, which tests pass to record() or turn into a candidate ID.
    return bundle.build();
}

QString ControllerHarness::supportPath() const
{
    return fixture.homePath() + QStringLiteral("/Library/Application Support/Korvane");
}

AppRecord ControllerHarness::record(const QString &bundlePath) const
{
    // The result is dereferenced without a check, so the bundle must exist and be readable as an
    // application.
    return *inventory->record(QUrl::fromLocalFile(bundlePath), false);
}
