#include "cleanup/CleanupRun.h"

#include "cleanup/BatchTrashProviding.h"
#include "cleanup/CleanupService.h"
#include "cleanup/ContainerCleaner.h"
#include "cleanup/InferredTrashLocation.h"
#include "platform/Trash.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"
#include "scanning/AppSafetyPolicy.h"

#include <QDir>
#include <QSet>
#include <QUuid>

#include <utility>

namespace {

constexpr qint64 notMovedErrorCode = 1;

// Identities compare by canonical equivalence.
QString key(const FileCandidate &candidate)
{
    return UnicodeText::canonical(candidate.id());
}

// Places in the Trash are told apart by their path on disk.
QString trashKey(const QUrl &location)
{
    return QDir::cleanPath(location.toLocalFile());
}

bool isContainer(const FileCandidate &candidate)
{
    if (candidate.category() == CandidateCategory::containers
        || candidate.category() == CandidateCategory::groupContainers)
        return true;
    const QString path = FileCandidate::standardizedPath(candidate.url());
    return path.contains(QLatin1String("/Library/Containers/"))
        || path.contains(QLatin1String("/Library/Group Containers/"));
}

} // namespace

CleanupRun::CleanupRun(std::shared_ptr<FileManager> fileManager, TrashProviding *provider)
    : m_fileManager(std::move(fileManager)), m_provider(provider), m_trash(m_fileManager->homeDirectoryForCurrentUser())
{
}

QString CleanupRun::failureText(const FileCandidate &candidate, const PlatformError &error)
{
    const QString path = candidate.url().path();
    if (candidate.category() == CandidateCategory::appBundle || path.startsWith(QLatin1String("/Applications/")))
        return error.localizedDescription()
            + QStringLiteral(" This app is owned by root/admin. macOS may require Finder approval or "
                             "password to move it to Trash.");
    if (path.contains(QLatin1String("/Library/Application Support/")))
        return error.localizedDescription()
            + QStringLiteral(" If Full Disk Access was just enabled, quit and reopen Korvane, then retry.");
    return error.localizedDescription();
}

PlatformError CleanupRun::notMovedError(const FileCandidate &candidate)
{
    const QString name = UrlPath::lastPathComponent(FileCandidate::standardizedPath(candidate.url()));
    return PlatformError(CleanupService::errorDomain, notMovedErrorCode,
                         name + QStringLiteral(" was not moved to Trash."));
}

QList<CleanupHistoryItem> CleanupRun::process(const QList<FileCandidate> &candidates)
{
    for (const FileCandidate &candidate : candidates)
        sortOut(candidate);
    if (!m_queue.isEmpty()) {
        if (dynamic_cast<BatchTrashProviding *>(m_provider))
            moveQueueInOneRequest();
        else
            moveQueueOneByOne();
        followMovedAncestors();
    }
    QList<CleanupHistoryItem> items;
    items.reserve(candidates.size());
    for (const FileCandidate &candidate : candidates)
        items.append(finalItem(candidate));
    return items;
}

bool CleanupRun::existsAtItsPath(const FileCandidate &candidate) const
{
    return m_fileManager->fileExists(candidate.url().toLocalFile());
}

// Only a real folder is emptied in place: a container that is a link (or no folder at
// all) is moved itself, so nothing is ever listed through a link. An entry that cannot
// be read is left to the container's listing, which reports why.
bool CleanupRun::isLinkOrFile(const FileCandidate &candidate) const
{
    try {
        const ResourceValues values = m_fileManager->resourceValues(FileCandidate::standardizedPath(candidate.url()));
        return values.isSymbolicLink || !values.isDirectory;
    } catch (const PlatformError &) {
        return false;
    }
}

void CleanupRun::record(const FileCandidate &candidate, CleanupItemStatus status, std::optional<QString> message)
{
    m_results.insert(key(candidate), CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(),
                                                        std::nullopt, status, std::move(message)));
}

// Pass 1: the first rule that holds decides; containers are emptied at once. The Trash is
// never moved. An item that lies in the Trash already is not moved again (a move would only
// rename it there): it is recorded as moved, with its present place as its place in the Trash.
void CleanupRun::sortOut(const FileCandidate &candidate)
{
    if (candidate.isBlocked() || AppSafetyPolicy::isProtectedDeletionTarget(candidate.url())) {
        record(candidate, CleanupItemStatus::skippedBlocked);
        return;
    }
    if (!existsAtItsPath(candidate)) {
        record(candidate, CleanupItemStatus::skippedMissing);
        return;
    }
    // Anything at any depth below the user's Trash folder is in the Trash already, decided
    // on where the item really lies: reached through a link, it lies where the link leads.
    const Trash::EntryPlace place = m_trash.placeOfEntry(candidate.url().toLocalFile());
    if (place == Trash::EntryPlace::theTrash)
        record(candidate, CleanupItemStatus::failed, QStringLiteral("The Trash cannot be moved to the Trash."));
    else if (place == Trash::EntryPlace::inside)
        m_results.insert(key(candidate), CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(),
                                                            candidate.url(), CleanupItemStatus::movedToTrash,
                                                            std::nullopt));
    else if (!m_provider)
        record(candidate, CleanupItemStatus::failed, QStringLiteral("Finder recovery is not available for this build."));
    else if (isContainer(candidate) && !isLinkOrFile(candidate))
        m_results.insert(key(candidate), ContainerCleaner(m_fileManager, *m_provider).empty(candidate));
    else
        m_queue.append(candidate);
}

// Pass 2 with a list provider: one request, then each item decided by its path.
void CleanupRun::moveQueueInOneRequest()
{
    QList<QUrl> urls;
    QSet<QString> takenBefore; // Trash paths that already held something of the queued names
    urls.reserve(m_queue.size());
    for (const FileCandidate &candidate : std::as_const(m_queue)) {
        urls.append(candidate.url());
        if (const std::optional<QUrl> taken = inferredTrashLocation(*m_fileManager, candidate.url()))
            takenBefore.insert(trashKey(*taken));
    }
    BatchTrashProviding::Moves moves;
    std::optional<PlatformError> requestError;
    try {
        moves = static_cast<BatchTrashProviding *>(m_provider)->moveToTrash(urls);
    } catch (const PartialTrashRequestError &error) {
        moves = error.moves();
        requestError = error;
    } catch (const PlatformError &error) {
        requestError = error;
    }
    QSet<QString> claimed = takenBefore;
    for (const FileCandidate &candidate : std::as_const(m_queue)) {
        if (existsAtItsPath(candidate)) {
            m_failures.insert(key(candidate),
                              failureText(candidate, requestError ? *requestError : notMovedError(candidate)));
            continue;
        }
        std::optional<QUrl> location = moves.value(candidate.url());
        if (!location && requestError)
            location = inferredTrashLocation(*m_fileManager, candidate.url());
        // A place that was taken before the request, or that another item got, is not this
        // item's: an inference by name cannot tell two same-named items apart.
        if (location && claimed.contains(trashKey(*location)))
            location.reset();
        if (location)
            claimed.insert(trashKey(*location));
        m_moved.insert(key(candidate), location);
    }
}

// Pass 2 with a one-item provider: its answer decides, without a look at the path.
void CleanupRun::moveQueueOneByOne()
{
    for (const FileCandidate &candidate : std::as_const(m_queue)) {
        try {
            m_moved.insert(key(candidate), m_provider->moveToTrash(candidate.url()));
        } catch (const PlatformError &error) {
            m_failures.insert(key(candidate), failureText(candidate, error));
        }
    }
}

// An item inside another item of the queue that left its place went along with it,
// unless it left with a location of its own.
void CleanupRun::followMovedAncestors()
{
    const QHash<QString, std::optional<QUrl>> movedByProvider = m_moved;
    QHash<QString, const FileCandidate *> movedByPath; // canonical standardized path, made when needed
    bool indexed = false;
    for (const FileCandidate &candidate : std::as_const(m_queue)) {
        const QString id = key(candidate);
        if (movedByProvider.value(id) || existsAtItsPath(candidate))
            continue;
        if (!std::exchange(indexed, true)) {
            for (const FileCandidate &other : std::as_const(m_queue)) {
                if (movedByProvider.contains(key(other)))
                    movedByPath.insert(UnicodeText::canonical(FileCandidate::standardizedPath(other.url())), &other);
            }
        }
        // The nearest ancestor that moved.
        QString path = UnicodeText::canonical(FileCandidate::standardizedPath(candidate.url()));
        const FileCandidate *ancestor = nullptr;
        while (!ancestor && path.lastIndexOf(QLatin1Char('/')) > 0) {
            path.truncate(path.lastIndexOf(QLatin1Char('/')));
            ancestor = movedByPath.value(path);
        }
        if (!ancestor)
            continue;
        m_failures.remove(id);
        m_moved.insert(id, locationInside(movedByProvider.value(key(*ancestor)), candidate, *ancestor));
    }
}

// The item's place inside its ancestor's place in the Trash, when something is there.
std::optional<QUrl> CleanupRun::locationInside(const std::optional<QUrl> &ancestorLocation,
                                               const FileCandidate &candidate, const FileCandidate &ancestor) const
{
    if (!ancestorLocation)
        return std::nullopt;
    const QString relative =
        FileCandidate::standardizedPath(candidate.url()).mid(FileCandidate::standardizedPath(ancestor.url()).size());
    const QString path = QDir::cleanPath(ancestorLocation->toLocalFile()) + relative;
    if (!m_fileManager->fileExists(path))
        return std::nullopt;
    return candidate.url().path().endsWith(QLatin1Char('/')) ? UrlPath::folderURL(path) : QUrl::fromLocalFile(path);
}

// Pass 3.
CleanupHistoryItem CleanupRun::finalItem(const FileCandidate &candidate) const
{
    const QString id = key(candidate);
    if (const auto result = m_results.constFind(id); result != m_results.cend())
        return *result;
    if (const auto moved = m_moved.constFind(id); moved != m_moved.cend())
        return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), *moved,
                                  CleanupItemStatus::movedToTrash, std::nullopt);
    const QString message = m_failures.value(id, failureText(candidate, notMovedError(candidate)));
    return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), std::nullopt,
                              CleanupItemStatus::failed, message);
}
