/*
 * Empties a container by listing its direct entries, measuring them, moving them to the Trash and
 * reporting one history item. empty lists the entries through children and sums their allocated
 * sizes. moveChildren then moves them in one request when the provider takes batches, or one at a
 * time otherwise. itemAfterMoves judges the outcome by which entries still exist, not by the
 * provider's error alone.
 */
#include "cleanup/ContainerCleaner.h"

#include "cleanup/BatchTrashProviding.h"
#include "cleanup/InferredTrashLocation.h"
#include "platform/UrlPath.h"
#include "scanning/FileSystemInspector.h"

#include <QFileInfo>
#include <QUuid>

namespace {

const QString metadataFileName = QStringLiteral(".com.apple.containermanagerd.metadata.plist");
const QString contentsMovedMessage =
    QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder.");

// The folder that holds the item, marked as a folder.
QUrl parentFolder(const QUrl &url)
{
    // The trailing slash marks the result as a folder: a standardized path ending in .Trash/Logs
    // gives the folder .Trash/.
    return QUrl::fromLocalFile(QFileInfo(FileCandidate::standardizedPath(url)).path() + QLatin1Char('/'));
}

CleanupHistoryItem containerItem(const FileCandidate &candidate, std::optional<QUrl> trashedURL,
                                 CleanupItemStatus status, const QString &message)
{
    // The original URL is always the container's own, and every item gets a new identifier.
    return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), std::move(trashedURL),
                              status, message);
}

} // namespace

ContainerCleaner::ContainerCleaner(std::shared_ptr<FileManager> fileManager, TrashProviding &provider)
    : m_fileManager(std::move(fileManager)), m_provider(provider)
{
}

QList<QUrl> ContainerCleaner::children(const QUrl &container) const
{
    const QStringList entries = m_fileManager->contentsOfDirectory(
        FileCandidate::standardizedPath(container), FileManager::Listing::IncludeHidden);
    QList<QUrl> children;
    for (const QString &entry : entries) {
        // Matched by file name, so the container manager's file stays in the container and is
        // neither measured nor moved.
        if (QFileInfo(entry).fileName() == metadataFileName)
            continue;
        bool isFolder = false;
        try {
            const ResourceValues values = m_fileManager->resourceValues(entry);
            // Symbolic links stay in the container and add nothing to the size.
            if (values.isSymbolicLink)
                continue;
            isFolder = values.isDirectory;
        } catch (const PlatformError &) {
            // An entry whose kind cannot be read stays.
        }
        // Folders get a trailing slash so providers keep them marked as folders; an entry whose
        // kind could not be read goes in as a file.
        children.append(QUrl::fromLocalFile(isFolder ? entry + QLatin1Char('/') : entry));
    }
    return children;
}

CleanupHistoryItem ContainerCleaner::empty(const FileCandidate &container) const
{
    QList<QUrl> contents;
    try {
        contents = children(container.url());
    } catch (const PlatformError &error) {
        // A listing failure moves nothing and leaves the candidate's size as it was.
        return containerItem(container, std::nullopt, CleanupItemStatus::failed,
                             QStringLiteral("Could not inspect container contents: ") + error.localizedDescription());
    }
    // With nothing to move, the size is reported as zero and the container still counts as
    // emptied.
    if (contents.isEmpty())
        return containerItem(container.withSizeBytes(0), std::nullopt, CleanupItemStatus::emptiedToTrash,
                             QStringLiteral("Container was already empty; macOS keeps the container folder."));

    const FileSystemInspector inspector(m_fileManager);
    qint64 size = 0;
    // Sizes are measured before the moves, while the entries are still in place.
    for (const QUrl &child : contents)
        size += inspector.allocatedSize(child);
    return itemAfterMoves(container.withSizeBytes(size), contents, moveChildren(contents));
}

ContainerCleaner::Moves ContainerCleaner::moveChildren(const QList<QUrl> &children) const
{
    Moves moves;
    try {
        // A batch provider gets every entry in one request; if it throws, no locations are
        // recorded at all.
        if (auto *batch = dynamic_cast<BatchTrashProviding *>(&m_provider)) {
            moves.locations = batch->moveToTrash(children);
            return moves;
        }
        // The first throw stops the loop, so later entries are never tried while earlier locations
        // stay recorded.
        for (const QUrl &child : children)
            moves.locations.insert(child, m_provider.moveToTrash(child));
    } catch (const PlatformError &error) {
        moves.error = error;
    }
    return moves;
}

CleanupHistoryItem ContainerCleaner::itemAfterMoves(const FileCandidate &measured, const QList<QUrl> &children,
                                                    const Moves &moves) const
{
    QList<QUrl> remaining;
    // The outcome rests on what is still at its path, because a provider can throw after moving
    // some or all items.
    for (const QUrl &child : children) {
        if (m_fileManager->fileExists(child.toLocalFile()))
            remaining.append(child);
    }

    // An error with nothing left still counts as emptied: every entry moved but no locations came
    // back, so the Trash folder comes from the first entry found by name in the home Trash.
    if (moves.error) {
        if (!remaining.isEmpty())
            return containerItem(measured, std::nullopt, CleanupItemStatus::failed,
                                 QStringLiteral("Could not move container contents to Trash: ")
                                     + moves.error->localizedDescription());
        std::optional<QUrl> trashFolder;
        for (const QUrl &child : children) {
            if (const std::optional<QUrl> inferred = inferredTrashLocation(*m_fileManager, child)) {
                trashFolder = parentFolder(*inferred);
                break;
            }
        }
        return containerItem(measured, trashFolder, CleanupItemStatus::emptiedToTrash, contentsMovedMessage);
    }

    // For example, two entries left behind give "Some container contents could not be moved to
    // Trash: Library, tmp".
    if (!remaining.isEmpty()) {
        QStringList names;
        for (const QUrl &child : remaining)
            names.append(UrlPath::lastPathComponent(FileCandidate::standardizedPath(child)));
        return containerItem(measured, std::nullopt, CleanupItemStatus::failed,
                             QStringLiteral("Some container contents could not be moved to Trash: ")
                                 + names.join(QStringLiteral(", ")));
    }
    std::optional<QUrl> trashFolder;
    // The reported Trash folder is the parent of the first entry, in listing order, with a known
    // location; there is none when no location is known.
    for (const QUrl &child : children) {
        if (const std::optional<QUrl> location = moves.locations.value(child)) {
            trashFolder = parentFolder(*location);
            break;
        }
    }
    return containerItem(measured, trashFolder, CleanupItemStatus::emptiedToTrash, contentsMovedMessage);
}
