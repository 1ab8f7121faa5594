#pragma once

#include "ForwardingFileManager.h"

// Forwards every call to the real file manager and counts them: how many reads and writes
// reached the file system, and which folder walks have begun.
class RecordingFileManager : public ForwardingFileManager {
public:
    mutable int reads = 0;     // queries, listings, walks and file reads
    mutable int writes = 0;    // folder creation, file writes, moves and removals
    mutable QStringList walks; // folders whose walk has begun, in order

    QString homeDirectoryForCurrentUser() const override;
    bool fileExists(const QString &path, bool *isDirectory = nullptr) const override;
    bool isReadableFile(const QString &path) const override;
    bool isExecutableFile(const QString &path) const override;
    ResourceValues resourceValues(const QString &path) const override;
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override;
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override;
    QByteArray contentsOfFile(const QString &path) const override;
    QByteArray contentsOfRegularFile(const QString &path, qsizetype maxSize) const override;
    void createDirectory(const QString &path, bool withIntermediateDirectories) const override;
    void writeFileAtomically(const QString &path, const QByteArray &data) const override;
    void moveItem(const QString &from, const QString &to) const override;
    void removeItem(const QString &path) const override;
};
