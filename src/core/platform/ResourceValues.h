#pragma once

#include <QDateTime>

#include <optional>

// What the file system says about one entry, read without following a symbolic link.
// Sizes are absent when the platform cannot give them.
struct ResourceValues {
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymbolicLink = false;
    std::optional<qint64> totalAllocatedSize;
    std::optional<qint64> allocatedSize;
    std::optional<qint64> fileSize;
    std::optional<QDateTime> contentModificationDate;
};
