/*
 * Wraps the forwarding file manager so that tests can make chosen paths fail. Each overridden read
 * or write first compares the path with the public refusal lists and throws the kind of file error
 * the platform raises. Otherwise it hands the call on to the real manager. Reads fail with EACCES
 * and writes with writeError. Matching works on path text alone, so the lists must spell paths the
 * way the code under test does. isReadableFile answers false instead of throwing, and home can
 * replace the reported home folder.
 */
#include "FailingFileManager.h"

#include <cerrno>

namespace {

// A folder matches itself and anything under it followed by a slash, so "/a/b" covers "/a/b" and
// "/a/b/c" but not "/a/bc". Paths are compared as given, with no resolving of links or "..".
bool isAtOrBelow(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (path == folder || path.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

void FailingFileManager::checkRead(const QString &path, const QString &action) const
{
    // The action word is passed on to fileError together with the error number, access kind and
    // path, to describe the step that failed.
    if (isAtOrBelow(path, refusedReads))
        throw fileError(EACCES, FileAccess::Read, action, path);
}

void FailingFileManager::checkWrite(const QString &path, const QString &action) const
{
    // Uses writeError rather than a fixed EACCES so that a test can choose EPERM.
    if (isAtOrBelow(path, refusedWrites))
        throw fileError(writeError, FileAccess::Write, action, path);
}

QString FailingFileManager::homeDirectoryForCurrentUser() const
{
    // An empty home counts as unset, so the real home folder is reported.
    return home.isEmpty() ? ForwardingFileManager::homeDirectoryForCurrentUser() : home;
}

bool FailingFileManager::isReadableFile(const QString &path) const
{
    // The refusal check comes first, so a refused path reads as unreadable without touching the
    // file system.
    return !isAtOrBelow(path, refusedReads) && ForwardingFileManager::isReadableFile(path);
}

ResourceValues FailingFileManager::resourceValues(const QString &path) const
{
    checkRead(path, QStringLiteral("read"));
    return ForwardingFileManager::resourceValues(path);
}

QStringList FailingFileManager::contentsOfDirectory(const QString &path, Listing listing) const
{
    checkRead(path, QStringLiteral("opened"));
    return ForwardingFileManager::contentsOfDirectory(path, listing);
}

void FailingFileManager::listDirectory(const QString &path, Listing listing, FolderListing &into) const
{
    checkRead(path, QStringLiteral("opened"));
    ForwardingFileManager::listDirectory(path, listing, into);
}

void FailingFileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    // The check runs before the walk starts, so the visitor is never called when the starting
    // folder is refused.
    checkRead(path, QStringLiteral("opened"));
    ForwardingFileManager::walkDirectory(path, visitor);
}

QByteArray FailingFileManager::contentsOfFile(const QString &path) const
{
    checkRead(path, QStringLiteral("opened"));
    return ForwardingFileManager::contentsOfFile(path);
}

QByteArray FailingFileManager::contentsOfRegularFile(const QString &path, qsizetype maxSize) const
{
    checkRead(path, QStringLiteral("opened"));
    return ForwardingFileManager::contentsOfRegularFile(path, maxSize);
}

void FailingFileManager::openFileForReading(const QString &path) const
{
    checkRead(path, QStringLiteral("opened"));
    ForwardingFileManager::openFileForReading(path);
}

void FailingFileManager::createDirectory(const QString &path, bool withIntermediateDirectories) const
{
    checkWrite(path, QStringLiteral("created"));
    ForwardingFileManager::createDirectory(path, withIntermediateDirectories);
}

void FailingFileManager::writeFileAtomically(const QString &path, const QByteArray &data) const
{
    checkWrite(path, QStringLiteral("saved"));
    ForwardingFileManager::writeFileAtomically(path, data);
}

void FailingFileManager::moveItem(const QString &from, const QString &to) const
{
    // Both ends are checked, source first, so a refused source or destination stops the move
    // before anything changes. When both are refused, the error names from.
    checkWrite(from, QStringLiteral("moved"));
    checkWrite(to, QStringLiteral("moved"));
    ForwardingFileManager::moveItem(from, to);
}

void FailingFileManager::removeItem(const QString &path) const
{
    checkWrite(path, QStringLiteral("removed"));
    ForwardingFileManager::removeItem(path);
}

QString FailingFileManager::trashItem(const QString &path) const
{
    // Only the item itself is checked before it goes to the Trash.
    checkWrite(path, QStringLiteral("moved to the Trash"));
    return ForwardingFileManager::trashItem(path);
}
