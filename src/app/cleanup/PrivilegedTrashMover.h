#pragma once

#include "cleanup/AdministratorTrashMove.h"
#include "platform/Authorization.h"
#include "platform/PlatformError.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>

// The default administrator mover: one run of KorvaneTrashHelper, the tool beside the
// main program's executable, started with administrator rights after one prompt.
namespace PrivilegedTrashMover {

inline const QString errorDomain = QStringLiteral("Korvane.AdminTrashProvider");
inline const QString statusDomain = QStringLiteral("NSOSStatusErrorDomain");

// The mover the provider uses by default: no moves start nothing; otherwise the tool
// at the main bundle's executable folder runs them all.
QHash<QUrl, QUrl> runAdministratorMoves(const QList<AdministratorTrashMove> &moves);

// The same with the tool's location given. Throws PlatformError for a missing tool,
// an authorization failure or a failed read, AdministratorTrashExecutionError when the
// tool replied with an error, and the reader's error for a reply that does not read.
QHash<QUrl, QUrl> runAdministratorMoves(const QList<AdministratorTrashMove> &moves, const QString &toolPath);

// The moves a reply of the tool reports; an "Error" text becomes
// AdministratorTrashExecutionError with the moves known so far.
QHash<QUrl, QUrl> movesFromReply(const QList<AdministratorTrashMove> &moves, const QByteArray &reply);

// Creates the authorization, asks for the administrator right, runs the tool and
// returns all it wrote to its standard output.
QByteArray executePrivilegedHelper(const QString &toolPath, const QStringList &arguments);

// An error in the status-code domain; -60006 reads "Administrator approval was canceled.".
PlatformError authorizationError(Authorization::Status status, const QString &fallback);

// Reads the stream to its end and closes it; no stream is empty data. A failed read
// throws in the POSIX domain.
QByteArray readAllData(FILE *stream);

// The "NewPaths" of a reply (source path to new path); throws HelperResponseError when
// the reply holds an "Error" text, and the reader's error when it is no property list.
QHash<QString, QString> parseHelperResponse(const QByteArray &data);

// The reported new location of each source the reply lists; a source it does not list
// has no entry (the provider then judges it by its original path).
QHash<QUrl, QUrl> movedURLs(const QList<AdministratorTrashMove> &moves, const QHash<QString, QString> &newPaths);

} // namespace PrivilegedTrashMover
