#pragma once

#include <QDateTime>

#include <optional>

// Allocated size and content modification date of a file or folder.
struct FileSystemMetadata {
    FileSystemMetadata(qint64 sizeBytes, std::optional<QDateTime> lastModified)
        : sizeBytes(sizeBytes), lastModified(std::move(lastModified))
    {
    }

    qint64 sizeBytes;
    std::optional<QDateTime> lastModified; // absent when it cannot be read
};
