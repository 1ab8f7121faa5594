#pragma once

#include "cleanup/TrashProviding.h"
#include "platform/PlatformError.h"

#include <QHash>
#include <QList>

// A provider that also moves many items in one request.
class BatchTrashProviding : public TrashProviding {
public:
    // Input URL to its new location. An input still at its path has no entry; one that
    // has left its place has an entry with its new location where known, and otherwise,
    // depending on the provider, an entry without location or no entry. Callers treat
    // those two alike and decide success by testing the path themselves.
    using Moves = QHash<QUrl, std::optional<QUrl>>;

    using TrashProviding::moveToTrash;

    // Throws PlatformError when the request as a whole failed; some items may have moved,
    // and a provider that knows where they went throws PartialTrashRequestError.
    virtual Moves moveToTrash(const QList<QUrl> &urls) = 0;

    // The list operation on a list of one: the entry's location, none when the item has
    // no entry or its entry has none. An error passes through unchanged.
    std::optional<QUrl> moveToTrash(const QUrl &url) final;
};

// A list request that failed as a whole, with the moves the platform reported before it
// failed (entries as in a successful request's map). Domain, code and description are the
// platform's error, unchanged.
class PartialTrashRequestError : public PlatformError {
public:
    PartialTrashRequestError(const PlatformError &error, BatchTrashProviding::Moves moves)
        : PlatformError(error), m_moves(std::move(moves))
    {
    }

    const BatchTrashProviding::Moves &moves() const { return m_moves; }

private:
    BatchTrashProviding::Moves m_moves;
};
