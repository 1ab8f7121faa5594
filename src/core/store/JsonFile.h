#pragma once

#include "platform/FileManager.h"

#include <QDateTime>
#include <QJsonValue>

#include <memory>

// One JSON file of the support folder, read and written through the file manager.
class JsonFile {
public:
    JsonFile(std::shared_ptr<FileManager> fileManager, QString path);

    // "Library/Application Support/Korvane" under the file manager's home folder.
    static QString supportFolder(const FileManager &fileManager);

    const QString &path() const { return m_path; }
    bool exists() const;

    // The parsed file; throws PlatformError when it cannot be read or is not JSON.
    QJsonValue read() const;

    // Creates the folder (with the folders above it) and replaces the file atomically.
    // Errors reach the caller; the old file stays when the write fails.
    void write(const QJsonValue &value) const;

    // Keeps a file that does not read beside it as "<name>.damaged-<UTC yyyyMMdd-HHmmss>.json"
    // ("-2", "-3" ... added when taken) and returns the new path; throws when it cannot.
    QString keepAside(const QDateTime &now) const;
    // The name keepAside() gives, with "yyyyMMdd-HHmmss" in place of the time.
    QString keptAsidePattern() const;

private:
    QString keptAsideStem(const QString &time) const;

    std::shared_ptr<FileManager> m_fileManager;
    QString m_path;
};
