#pragma once

#include "ForwardingFileManager.h"

#include <cerrno>

// A file manager that refuses access below given folders the way the platform does
// when permission is missing (CI runs as root, which ignores file modes).
class FailingFileManager : public ForwardingFileManager {
public:
    QStringList refusedReads;   // reads and listings at or below these paths fail with EACCES;
                                // so do walks that start there (folders met below are not checked)
    QStringList refusedWrites;  // writes, moves, removals and folder creation fail with EACCES
    int writeError = EACCES;    // the error of a refused write (EPERM reads "not permitted")
    QString home;               // when set, reported as the home folder

    QString homeDirectoryForCurrentUser() const override;
    bool isReadableFile(const QString &path) const override;
    ResourceValues resourceValues(const QString &path) const override;
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override;
    void listDirectory(const QString &path, Listing listing, FolderListing &into) const override;
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override;
    QByteArray contentsOfFile(const QString &path) const override;
    QByteArray contentsOfRegularFile(const QString &path, qsizetype maxSize) const override;
    void openFileForReading(const QString &path) const override;
    void createDirectory(const QString &path, bool withIntermediateDirectories) const override;
    void writeFileAtomically(const QString &path, const QByteArray &data) const override;
    void moveItem(const QString &from, const QString &to) const override;
    void removeItem(const QString &path) const override;
    QString trashItem(const QString &path) const override;

private:
    void checkRead(const QString &path, const QString &action) const;
    void checkWrite(const QString &path, const QString &action) const;
};
