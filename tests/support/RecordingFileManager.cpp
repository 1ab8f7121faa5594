/*
 * Counts every file-system call, then forwards it unchanged to ForwardingFileManager. Queries,
 * listings, walks and file reads add to `reads`; folder creation, writes, moves and removals add
 * to `writes`. Each counter rises before the forwarded call, so a call that then throws is still
 * counted. The members are mutable because every overridden method is const. This file never
 * resets them, so a test compares against values it read before running the code under test.
 */
#include "RecordingFileManager.h"

QString RecordingFileManager::homeDirectoryForCurrentUser() const
{
    ++reads;
    return ForwardingFileManager::homeDirectoryForCurrentUser();
}

bool RecordingFileManager::fileExists(const QString &path, bool *isDirectory) const
{
    ++reads;
    return ForwardingFileManager::fileExists(path, isDirectory);
}

bool RecordingFileManager::isReadableFile(const QString &path) const
{
    ++reads;
    return ForwardingFileManager::isReadableFile(path);
}

bool RecordingFileManager::isExecutableFile(const QString &path) const
{
    ++reads;
    return ForwardingFileManager::isExecutableFile(path);
}

ResourceValues RecordingFileManager::resourceValues(const QString &path) const
{
    ++reads;
    return ForwardingFileManager::resourceValues(path);
}

QStringList RecordingFileManager::contentsOfDirectory(const QString &path, Listing listing) const
{
    ++reads;
    return ForwardingFileManager::contentsOfDirectory(path, listing);
}

void RecordingFileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    ++reads;
    // The path is recorded before the walk starts, so a walk that throws part way still appears in
    // `walks`, in call order.
    walks.append(path);
    ForwardingFileManager::walkDirectory(path, visitor);
}

QByteArray RecordingFileManager::contentsOfFile(const QString &path) const
{
    ++reads;
    return ForwardingFileManager::contentsOfFile(path);
}

QByteArray RecordingFileManager::contentsOfRegularFile(const QString &path, qsizetype maxSize) const
{
    ++reads;
    return ForwardingFileManager::contentsOfRegularFile(path, maxSize);
}

void RecordingFileManager::createDirectory(const QString &path,
                                           bool withIntermediateDirectories) const
{
    ++writes;
    ForwardingFileManager::createDirectory(path, withIntermediateDirectories);
}

void RecordingFileManager::writeFileAtomically(const QString &path, const QByteArray &data) const
{
    ++writes;
    ForwardingFileManager::writeFileAtomically(path, data);
}

void RecordingFileManager::moveItem(const QString &from, const QString &to) const
{
    ++writes;
    ForwardingFileManager::moveItem(from, to);
}

void RecordingFileManager::removeItem(const QString &path) const
{
    ++writes;
    ForwardingFileManager::removeItem(path);
}
