/*
 * Implements the one-item move by way of the list move.
 */
#include "cleanup/BatchTrashProviding.h"

std::optional<QUrl> BatchTrashProviding::moveToTrash(const QUrl &url)
{
    return moveToTrash(QList<QUrl>{url}).value(url);
}
