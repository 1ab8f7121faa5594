#pragma once

#include "platform/FileManager.h"

// Base of test fakes: every call goes to the real file manager; a fake overrides only
// what its test needs.
class ForwardingFileManager : public FileManager {
public:
    QString homeDirectoryForCurrentUser() const override;
    bool fileExists(const QString &path, bool *isDirectory = nullptr) const override;
    bool isReadableFile(const QString &path) const override;
    bool isExecutableFile(const QString &path) const override;
    ResourceValues resourceValues(const QString &path) const override;
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override;
    void listDirectory(const QString &path, Listing listing, FolderListing &into) const override;
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override;
    void createDirectory(const QString &path, bool withIntermediateDirectories) const override;
    QByteArray contentsOfFile(const QString &path) const override;
    QByteArray contentsOfRegularFile(const QString &path, qsizetype maxSize) const override;
    void openFileForReading(const QString &path) const override;
    void writeFileAtomically(const QString &path, const QByteArray &data) const override;
    void moveItem(const QString &from, const QString &to) const override;
    void removeItem(const QString &path) const override;
    // Runs the real move into the Trash of this manager's home folder.
    QString trashItem(const QString &path) const override;

protected:
    const FileManager &real() const { return *FileManager::defaultManager(); }
};
