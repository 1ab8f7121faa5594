/*
 * Moves an application's bundles and chosen related files to the Trash in a single
 * administrator-approved run, turning every candidate into one history item. Each candidate is
 * first validated: blocked, missing, misplaced or symbolic-link candidates become terminal items
 * at once, and the rest get a unique reserved name in the Trash folder. The mover comes from the
 * injected factory only when there is something to move, and all moves go to it in one call that
 * returns the original-to-Trash URLs it moved. A failure before that call fails every movable
 * candidate. After it, a candidate counts as moved when reported or when nothing is left at its
 * path, and otherwise fails with the run's error, worded as a cancellation when it looks like one.
 */
#include "cleanup/AdministratorMoveTrashProvider.h"

#include "cleanup/AdministratorTrashErrors.h"
#include "cleanup/PrivilegedTrashMover.h"
#include "platform/PlatformError.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"
#include "scanning/AppSafetyPolicy.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

namespace {

// The platform's user-cancelled code, in any domain.
constexpr qint64 userCancelledError = 3072;

const QString symbolicLinkMessage = QStringLiteral("Administrator recovery will not move symbolic links.");
const QString appBundlesOnlyMessage =
    QStringLiteral("Administrator recovery is only available for app bundles in /Applications.");
const QString relatedItemsMessage = QStringLiteral(
    "Administrator recovery is only available for app bundles in /Applications and selected related files in your Library.");

// Names come from the item's local file path.
QString lastPathComponent(const QUrl &url)
{
    return UrlPath::lastPathComponent(url.toLocalFile());
}

using UrlPath::deletingPathExtension;
using UrlPath::folderURL;
using UrlPath::pathExtension;

bool isStrictlyInside(const QUrl &url, const QUrl &folder)
{
    return UrlPath::isStrictlyInside(FileCandidate::standardizedPath(url), FileCandidate::standardizedPath(folder));
}

QString displayName(const FileCandidate &candidate)
{
    return UrlPath::displayName(candidate.url().toLocalFile());
}

CleanupHistoryItem terminalItem(const FileCandidate &candidate, CleanupItemStatus status,
                                std::optional<QString> message = std::nullopt)
{
    // A terminal item has no Trash URL and a fresh identifier, and keeps the candidate's own URL
    // as its original location.
    return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), std::nullopt, status,
                              std::move(message));
}

} // namespace

AdministratorMoveTrashProvider::AdministratorMoveTrashProvider(std::shared_ptr<FileManager> fileManager,
                                                               QUrl applicationsDirectory, QUrl trashDirectory,
                                                               QList<QUrl> relatedItemRoots,
                                                               AdministratorTrashMoverFactory makeAdministratorTrashMover)
    : m_fileManager(std::move(fileManager)),
      m_applicationsDirectory(std::move(applicationsDirectory)),
      m_trashDirectory(std::move(trashDirectory)),
      m_relatedItemRoots(std::move(relatedItemRoots)),
      m_makeAdministratorTrashMover(std::move(makeAdministratorTrashMover))
{
}

AdministratorTrashMoverFactory AdministratorMoveTrashProvider::defaultMoverFactory()
{
    // The factory is only called when at least one move was planned, so an empty run never reaches
    // the privileged mover.
    return [] {
        return AdministratorTrashMover([](const QList<AdministratorTrashMove> &moves) {
            return PrivilegedTrashMover::runAdministratorMoves(moves);
        });
    };
}

CleanupSession AdministratorMoveTrashProvider::moveAppBundlesToTrash(const AppRecord &app,
                                                                     const QList<FileCandidate> &candidates)
{
    // The start time is taken before validation so the session spans the whole call.
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    QList<Verdict> verdicts;
    for (const FileCandidate &candidate : candidates)
        verdicts.append(validate(candidate, app));

    // Reserve a destination for each movable candidate, in input order.
    QHash<QString, QUrl> destinations; // candidate identity -> reserved destination
    QList<AdministratorTrashMove> moves;
    QSet<QString> reserved;
    std::optional<Failure> failure;
    for (const Verdict &verdict : verdicts) {
        const FileCandidate *candidate = std::get_if<FileCandidate>(&verdict);
        // A candidate listed twice is planned once. In the final loop both copies look up the same
        // destination and reported move, so each still gets its own item.
        if (!candidate || destinations.contains(candidate->id()))
            continue;
        const QUrl destination = uniqueTrashURL(candidate->url(), reserved);
        // Reserving the path keeps two candidates with the same name apart: two "Foo.app" become
        // "Foo.app" and "Foo 2.app".
        reserved.insert(UnicodeText::canonical(FileCandidate::standardizedPath(destination)));
        try {
            // If the Trash folder cannot be created, the loop stops and the failure is kept. Every
            // movable candidate is then failed below with its message.
            m_fileManager->createDirectory(m_trashDirectory.toLocalFile(), true);
        } catch (const PlatformError &error) {
            failure = Failure{error.code(), error.localizedDescription()};
            break;
        }
        destinations.insert(candidate->id(), destination);
        moves.append({candidate->url(), destination});
    }

    // A failure before the mover runs (the Trash folder, the factory) fails every movable
    // candidate; a failure of the run fails only those still in place.
    AdministratorTrashMover mover;
    // The factory is called only with no earlier failure and a non-empty plan. Its own failure,
    // too, fails every movable candidate.
    if (!failure && !moves.isEmpty()) {
        try {
            mover = m_makeAdministratorTrashMover();
        } catch (const PlatformError &error) {
            failure = Failure{error.code(), error.localizedDescription()};
        } catch (const std::exception &error) {
            failure = Failure{std::nullopt, QString::fromUtf8(error.what())};
        }
    }
    // This is taken before the run, so later failures are treated as failures of the run only.
    const bool failedBeforeRun = failure.has_value();
    QHash<QUrl, QUrl> moved;
    // The mover stays empty when the factory was not called or threw.
    if (mover) {
        try {
            moved = mover(moves);
        } catch (const AdministratorTrashExecutionError &error) {
            // A partial run keeps the moves it reports, so those candidates still count as moved.
            moved = error.movedURLsByOriginalURL();
            failure = Failure{std::nullopt, error.message()};
        } catch (const PlatformError &error) {
            failure = Failure{error.code(), error.localizedDescription()};
        } catch (const std::exception &error) {
            failure = Failure{std::nullopt, QString::fromUtf8(error.what())};
        }
    }

    QList<CleanupHistoryItem> items;
    for (const Verdict &verdict : verdicts) {
        if (const CleanupHistoryItem *item = std::get_if<CleanupHistoryItem>(&verdict)) {
            items.append(*item);
            continue;
        }
        const FileCandidate &candidate = std::get<FileCandidate>(verdict);
        if (failedBeforeRun) {
            items.append(failedItem(candidate, recycleFailureMessage(candidate, *failure)));
            continue;
        }
        const auto reported = moved.constFind(candidate.url());
        CleanupHistoryItem item = reported != moved.cend() ? movedItem(candidate, *reported)
                                                           : unreportedItem(candidate, destinations.value(candidate.id()));
        // Any item not moved takes the run's failure message when there is one, including one
        // unreportedItem already failed. An unreported candidate whose path is gone stays moved
        // even when the run failed.
        if (item.status() != CleanupItemStatus::movedToTrash && failure)
            item = failedItem(candidate, recycleFailureMessage(candidate, *failure));
        items.append(item);
    }
    return CleanupSession(QUuid::createUuid(), app, startedAt, QDateTime::currentDateTimeUtc(), items);
}

AdministratorMoveTrashProvider::Verdict AdministratorMoveTrashProvider::validate(const FileCandidate &candidate,
                                                                                const AppRecord &app) const
{
    const QUrl &url = candidate.url();
    // Blocking is checked before existence, so a protected item that is missing is reported as
    // blocked rather than missing.
    if (candidate.isBlocked() || AppSafetyPolicy::isProtectedDeletionTarget(url) || AppSafetyPolicy::isSystemApp(app))
        return terminalItem(candidate, CleanupItemStatus::skippedBlocked);
    if (!exists(url))
        return terminalItem(candidate, CleanupItemStatus::skippedMissing);
    // Non-bundle candidates must lie inside a related-item root. Bundles must end in .app and lie
    // strictly inside the applications folder.
    if (candidate.category() != CandidateCategory::appBundle) {
        if (!isInsideRelatedItemRoots(url))
            return terminalItem(candidate, CleanupItemStatus::failed, relatedItemsMessage);
    } else if (pathExtension(lastPathComponent(url)) != QLatin1String("app")
               || !isStrictlyInside(url, m_applicationsDirectory)) {
        return terminalItem(candidate, CleanupItemStatus::failed, appBundlesOnlyMessage);
    }
    // The link check comes last, after the location rules have passed.
    if (isSymbolicLink(url))
        return terminalItem(candidate, CleanupItemStatus::failed, symbolicLinkMessage);
    return candidate;
}

QUrl AdministratorMoveTrashProvider::uniqueTrashURL(const QUrl &url, const QSet<QString> &reservedTrashPaths) const
{
    const QString trash = FileCandidate::standardizedPath(m_trashDirectory);
    const QString name = lastPathComponent(url);
    const QString base = deletingPathExtension(name);
    const QString extension = pathExtension(name);
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    // A name is free only when nothing exists at that path and no earlier candidate of this call
    // reserved it.
    const auto isFree = [&](const QString &candidateName) {
        const QString path = trash + QLatin1Char('/') + candidateName;
        return !m_fileManager->fileExists(path)
            && !reservedTrashPaths.contains(UnicodeText::canonical(QDir::cleanPath(path)));
    };

    QString chosen;
    if (isFree(name))
        chosen = name;
    // For example, taken "Foo.app" tries "Foo 2.app" up to "Foo 999.app". A name without an
    // extension, such as "Notes", becomes "Notes 2", and after 999 tries a UUID replaces the
    // number.
    for (int n = 2; chosen.isEmpty() && n <= 999; ++n) {
        const QString numbered = base + QLatin1Char(' ') + QString::number(n) + suffix;
        if (isFree(numbered))
            chosen = numbered;
    }
    if (chosen.isEmpty())
        chosen = base + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
    return folderURL(trash + QLatin1Char('/') + chosen);
}

CleanupHistoryItem AdministratorMoveTrashProvider::movedItem(const FileCandidate &candidate, const QUrl &trashURL)
{
    return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), trashURL,
                              CleanupItemStatus::movedToTrash, std::nullopt);
}

// An item the tool did not list moved only when nothing is left at its path; something
// at its planned destination may be another item that took the name meanwhile.
CleanupHistoryItem AdministratorMoveTrashProvider::unreportedItem(const FileCandidate &candidate,
                                                                  const QUrl &destination) const
{
    if (!exists(candidate.url()))
        return movedItem(candidate, destination);
    return failedItem(candidate, displayName(candidate) + QStringLiteral(" was not moved after administrator approval."));
}

bool AdministratorMoveTrashProvider::isInsideRelatedItemRoots(const QUrl &url) const
{
    // Membership in any one of the roots is enough. With no roots, no related file passes.
    return std::any_of(m_relatedItemRoots.cbegin(), m_relatedItemRoots.cend(),
                       [&](const QUrl &root) { return isStrictlyInside(url, root); });
}

bool AdministratorMoveTrashProvider::isSymbolicLink(const QUrl &url) const
{
    try {
        return m_fileManager->resourceValues(FileCandidate::standardizedPath(url)).isSymbolicLink;
    } catch (const PlatformError &) {
        return false;
    }
}

bool AdministratorMoveTrashProvider::exists(const QUrl &url) const
{
    return m_fileManager->fileExists(url.toLocalFile());
}

bool AdministratorMoveTrashProvider::isCancellation(const Failure &failure)
{
    const QString lower = failure.description.toLower();
    // Either the code or the wording can mark a cancellation. For example, "User canceled."
    // contains "cancel" once lowered.
    return failure.code == userCancelledError || lower.contains(QLatin1String("cancel"))
        || lower.contains(QLatin1String("user denied"));
}

QString AdministratorMoveTrashProvider::recycleFailureMessage(const FileCandidate &candidate, const Failure &failure)
{
    // The cancellation message leaves out the error's description, while every other failure
    // appends it.
    if (isCancellation(failure))
        return QStringLiteral("Administrator approval was canceled. ") + displayName(candidate)
            + QStringLiteral(" was not moved.");
    return QStringLiteral("Administrator approval failed. ") + displayName(candidate)
        + QStringLiteral(" was not moved. ") + failure.description;
}

CleanupHistoryItem AdministratorMoveTrashProvider::failedItem(const FileCandidate &candidate, const QString &message)
{
    return terminalItem(candidate, CleanupItemStatus::failed, message);
}
