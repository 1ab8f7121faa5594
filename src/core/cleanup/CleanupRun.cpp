#include "cleanup/CleanupRun.h"

#include "cleanup/BatchTrashProviding.h"
#include "cleanup/CleanupService.h"
#include "cleanup/ContainerCleaner.h"
#include "cleanup/InferredTrashLocation.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"
#include "scanning/AppSafetyPolicy.h"

#include <QUuid>

namespace {

constexpr qint64 notMovedErrorCode = 1;

// Identities compare by canonical equivalence.
QString key(const FileCandidate &candidate)
{
    return UnicodeText::canonical(candidate.id());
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
    : m_fileManager(std::move(fileManager)), m_provider(provider)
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

void CleanupRun::record(const FileCandidate &candidate, CleanupItemStatus status, std::optional<QString> message)
{
    m_results.insert(key(candidate), CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(),
                                                        std::nullopt, status, std::move(message)));
}

// Pass 1: the first rule that holds decides; containers are emptied at once.
void CleanupRun::sortOut(const FileCandidate &candidate)
{
    if (candidate.isBlocked() || AppSafetyPolicy::isProtectedDeletionTarget(candidate.url()))
        record(candidate, CleanupItemStatus::skippedBlocked);
    else if (!existsAtItsPath(candidate))
        record(candidate, CleanupItemStatus::skippedMissing);
    else if (!m_provider)
        record(candidate, CleanupItemStatus::failed, QStringLiteral("Finder recovery is not available for this build."));
    else if (isContainer(candidate))
        m_results.insert(key(candidate), ContainerCleaner(m_fileManager, *m_provider).empty(candidate));
    else
        m_queue.append(candidate);
}

// Pass 2 with a list provider: one request, then each item decided by its path.
void CleanupRun::moveQueueInOneRequest()
{
    QList<QUrl> urls;
    urls.reserve(m_queue.size());
    for (const FileCandidate &candidate : std::as_const(m_queue))
        urls.append(candidate.url());
    BatchTrashProviding::Moves moves;
    std::optional<PlatformError> requestError;
    try {
        moves = static_cast<BatchTrashProviding *>(m_provider)->moveToTrash(urls);
    } catch (const PlatformError &error) {
        requestError = error;
    }
    for (const FileCandidate &candidate : std::as_const(m_queue)) {
        if (existsAtItsPath(candidate))
            m_failures.insert(key(candidate),
                              failureText(candidate, requestError ? *requestError : notMovedError(candidate)));
        else if (requestError)
            m_moved.insert(key(candidate), inferredTrashLocation(*m_fileManager, candidate.url()));
        else
            m_moved.insert(key(candidate), moves.value(candidate.url()));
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
