/*
 * Passes each FileManager call through to the manager returned by FileManager::defaultManager. A
 * test fake derived from it therefore changes only the calls it overrides and keeps real
 * file-system behaviour for the rest. trashItem is the exception. It runs the base FileManager
 * implementation on this object rather than on the default manager, so any virtual calls that
 * implementation makes on this object reach the fake's overrides.
 */
#include "ForwardingFileManager.h"

QString ForwardingFileManager::homeDirectoryForCurrentUser() const
{
    return real().homeDirectoryForCurrentUser();
}

bool ForwardingFileManager::fileExists(const QString &path, bool *isDirectory) const
{
    // isDirectory is passed on unchanged, so a null pointer is accepted exactly as far as the real
    // manager accepts it.
    return real().fileExists(path, isDirectory);
}

bool ForwardingFileManager::isReadableFile(const QString &path) const
{
    return real().isReadableFile(path);
}

bool ForwardingFileManager::isExecutableFile(const QString &path) const
{
    return real().isExecutableFile(path);
}

ResourceValues ForwardingFileManager::resourceValues(const QString &path) const
{
    return real().resourceValues(path);
}

QStringList ForwardingFileManager::contentsOfDirectory(const QString &path, Listing listing) const
{
    return real().contentsOfDirectory(path, listing);
}

void ForwardingFileManager::listDirectory(const QString &path, Listing listing, FolderListing &into) const
{
    real().listDirectory(path, listing, into);
}

void ForwardingFileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    real().walkDirectory(path, visitor);
}

void ForwardingFileManager::createDirectory(const QString &path, bool withIntermediateDirectories) const
{
    real().createDirectory(path, withIntermediateDirectories);
}

QByteArray ForwardingFileManager::contentsOfFile(const QString &path) const
{
    return real().contentsOfFile(path);
}

QByteArray ForwardingFileManager::contentsOfRegularFile(const QString &path, qsizetype maxSize) const
{
    return real().contentsOfRegularFile(path, maxSize);
}

void ForwardingFileManager::openFileForReading(const QString &path) const
{
    real().openFileForReading(path);
}

void ForwardingFileManager::writeFileAtomically(const QString &path, const QByteArray &data) const
{
    real().writeFileAtomically(path, data);
}

void ForwardingFileManager::moveItem(const QString &from, const QString &to) const
{
    real().moveItem(from, to);
}

void ForwardingFileManager::removeItem(const QString &path) const
{
    real().removeItem(path);
}

QString ForwardingFileManager::trashItem(const QString &path) const
{
    // Calling real().trashItem would make the default manager the receiver and skip an overridden
    // homeDirectoryForCurrentUser; this qualified call keeps this object as the receiver, so the
    // Trash is that of this manager's home folder.
    return FileManager::trashItem(path);
}
