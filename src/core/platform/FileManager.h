#pragma once

#include "platform/FileError.h"
#include "platform/FolderListing.h"
#include "platform/ResourceValues.h"
#include "platform/WalkVisitor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The platform file manager: every file-system call of the system goes through it, so
// tests can subclass it to inject failures. Paths are local paths. Throwing operations
// throw PlatformError with Foundation's Cocoa codes (257 read refused, 513 write refused,
// 260 missing file on read, 4 missing item otherwise, 516 exists); the POSIX error is the
// underlying error and its C-library text ends the description.
class FileManager {
public:
    enum class Listing { IncludeHidden, SkipHidden };

    FileManager() = default;
    virtual ~FileManager() = default;
    FileManager(const FileManager &) = delete;
    FileManager &operator=(const FileManager &) = delete;

    // The process-wide instance over the real file system.
    static std::shared_ptr<FileManager> defaultManager();

    // $HOME, else the password database's entry of the current user.
    virtual QString homeDirectoryForCurrentUser() const;

    // Existence with symbolic links followed; isDirectory tells whether it is a folder.
    virtual bool fileExists(const QString &path, bool *isDirectory = nullptr) const;
    virtual bool isReadableFile(const QString &path) const;
    virtual bool isExecutableFile(const QString &path) const;

    // The entry itself (a symbolic link is reported as a link). Throws when it cannot be read.
    virtual ResourceValues resourceValues(const QString &path) const;

    // Full paths of a folder's entries, in the platform's order. Throws when the folder
    // cannot be listed (missing, refused, not a folder). Hidden means a name starting with ".".
    virtual QStringList contentsOfDirectory(const QString &path, Listing listing) const;

    // The same entries as contentsOfDirectory(), as names with their kind, into `into`
    // (what it held before is dropped). An entry whose kind the listing leaves open is
    // looked at without following a link. Throws as contentsOfDirectory() does.
    virtual void listDirectory(const QString &path, Listing listing, FolderListing &into) const;

    using WalkVisitor = ::WalkVisitor;

    // Visits every entry below the folder at `path` (a link there is followed), a folder
    // before its contents. Hidden entries are neither visited nor entered; symbolic links are
    // visited and never followed; files are never opened. Folders below that cannot be read
    // are visited and not entered. Throws when `path` cannot be opened as a folder. For a
    // visitor made from a FileTally a large folder is read by up to min(4, processors the
    // process may use) threads (see ParallelFolderWalk); the tally still ends with what a
    // walk on one thread gives it, on the calling thread. Any other visitor is called for
    // each entry on the calling thread.
    virtual void walkDirectory(const QString &path, const WalkVisitor &visitor) const;

    // Creates the folder, with the missing folders above it when asked. An existing
    // folder is no error when intermediates are asked for.
    virtual void createDirectory(const QString &path, bool withIntermediateDirectories) const;

    virtual QByteArray contentsOfFile(const QString &path) const;

    // The contents of a regular file of at most `maxSize` bytes, as many as its size when it
    // was opened (one that reports no size, as virtual files do, is read to its end). Opening
    // does not block (a FIFO has no writer to wait for), and what was opened must be a
    // regular file: a FIFO or a device throws as a refused read, a larger file as an
    // unreadable one.
    virtual QByteArray contentsOfRegularFile(const QString &path, qsizetype maxSize) const;

    // Opens the file for reading and closes it at once, reading nothing; throws as
    // contentsOfFile() does when it cannot be opened.
    virtual void openFileForReading(const QString &path) const;

    // Writes to a temporary file beside the target, flushes it to disk and renames it
    // over the target, so readers see the old file or the new one, never a part. First
    // removes the temporary files of the target that killed writes left behind (older
    // than this write and held by no live writer).
    virtual void writeFileAtomically(const QString &path, const QByteArray &data) const;

    // One rename; an existing destination is never replaced.
    virtual void moveItem(const QString &from, const QString &to) const;

    // Removes a file or an empty folder.
    virtual void removeItem(const QString &path) const;

    // Moves the item into the Trash of homeDirectoryForCurrentUser() (see Trash) and
    // returns its path there.
    virtual QString trashItem(const QString &path) const;
};
