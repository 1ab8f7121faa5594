#pragma once

#include <QHash>
#include <QList>
#include <QUrl>

#include <functional>

// One planned move of the administrator move.
struct AdministratorTrashMove {
    QUrl sourceURL;
    QUrl destinationURL;
};

// Makes all moves of one call in one privileged run; answers the new location of each
// source that the run reported moved. May throw (AdministratorTrashExecutionError carries the moves
// known when the run failed).
using AdministratorTrashMover = std::function<QHash<QUrl, QUrl>(const QList<AdministratorTrashMove> &)>;

// Yields the mover; may throw.
using AdministratorTrashMoverFactory = std::function<AdministratorTrashMover()>;
