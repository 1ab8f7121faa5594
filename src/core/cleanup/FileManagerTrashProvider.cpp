/*
 * Wraps the file manager's trash operation as a single-item provider that returns the new Trash
 * path.
 */
#include "cleanup/FileManagerTrashProvider.h"

FileManagerTrashProvider::FileManagerTrashProvider(std::shared_ptr<FileManager> fileManager)
    : m_fileManager(std::move(fileManager))
{
}

std::optional<QUrl> FileManagerTrashProvider::moveToTrash(const QUrl &url)
{
    QString resulting = m_fileManager->trashItem(url.toLocalFile());
    // Keeps the folder marking: an input ending in "/" gives a result ending in "/".
    if (url.path().endsWith(QLatin1Char('/')))
        resulting += QLatin1Char('/');
    return QUrl::fromLocalFile(resulting);
}
