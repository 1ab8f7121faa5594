#pragma once

#include "scanning/FileSystemMetadata.h"
#include "scanning/SizeCalculationOptions.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FileManager;
struct ResourceValues;

// Allocated sizes, modification dates and shallow listings of files and folders, read
// through a file manager. File-system errors never escape: an unreadable item counts 0
// bytes or has no date, an unreadable folder lists as empty. The only error raised is
// CancellationError, when the caller's predicate answers true. Holds no mutable state, so
// one inspector serves several threads at once.
class FileSystemInspector {
public:
    explicit FileSystemInspector(std::shared_ptr<FileManager> fileManager);

    // A missing item counts 0 and a file its own allocated size (0 stays 0). A folder counts
    // its own entry plus its visible regular files up to `options`' bound, and 4096 when that
    // adds up to nothing. Links are never followed nor counted. `isCancelled` is asked first
    // and then before each entry met while the count of added files is a multiple of 128,
    // always on the calling thread: for a subtree that a helper of the walk counted, as many
    // times, in order, when its totals come in (see FileTally).
    qint64 allocatedSize(const QUrl &url, const SizeCalculationOptions &options,
                         const std::function<bool()> &isCancelled) const;

    // The unbounded walk that cannot be cancelled; 0 when it fails.
    qint64 allocatedSize(const QUrl &url) const;

    // The size as above, then the date.
    FileSystemMetadata metadata(const QUrl &url, const SizeCalculationOptions &options,
                                const std::function<bool()> &isCancelled) const;

    // Without any walk: a missing item 0, a folder 4096, a file its own size; and the date.
    FileSystemMetadata shallowMetadata(const QUrl &url) const;

    std::optional<QDateTime> lastModified(const QUrl &url) const;

    // The visible entries of a folder in the platform's order; empty when it cannot be listed.
    QList<QUrl> childURLs(const QUrl &folder) const;

private:
    qint64 fileSize(const QString &path) const;
    static qint64 resourceSize(const ResourceValues &values);

    std::shared_ptr<FileManager> m_fileManager;
};
