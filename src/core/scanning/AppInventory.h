#pragma once

#include "model/AppRecord.h"
#include "scanning/FileSystemInspector.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FileManager;

// The installed applications: every application bundle below a fixed list of folders,
// each turned into an AppRecord from its Info.plist, its place and its neighbours. Holds
// no state besides its configuration and reads the file system afresh at every call, so
// any number of calls may run at once. Nothing here fails except a cancelled size walk.
class AppInventory {
public:
    // Without roots: "/Applications", the home folder's "Applications", "/System/Applications".
    explicit AppInventory(std::shared_ptr<FileManager> fileManager,
                          std::optional<QList<QUrl>> roots = std::nullopt);

    // One record per distinct bundle (its first URL across the roots, links resolved to
    // tell bundles apart), sorted by name; equal names keep the order they were found in.
    // Records carry size 0 and no architectures; extended metadata is never loaded.
    QList<AppRecord> installedApps(bool loadExtendedMetadata = false) const;

    // The record of the bundle at `url`, or none when its extension is not exactly "app".
    // Size 0 and no architectures, as above.
    std::optional<AppRecord> record(const QUrl &url, bool loadExtendedMetadata = false) const;

    // The record with its bounded allocated size and its modification date read again;
    // none when its extension is not exactly "app". Throws CancellationError when
    // `isCancelled` answers true during the size walk.
    std::optional<AppRecord> recordWithSize(const AppRecord &app,
                                            const std::function<bool()> &isCancelled) const;

private:
    // Whether a folder beside bundles holds an uninstaller, by folder path: one listing
    // answers for every bundle in that folder during one installedApps call.
    using UninstallerFolders = QHash<QString, bool>;

    // `resolvedPath`, the path with links resolved, when the listing has read it already;
    // `folders`, the answers of this listing so far (none outside a listing).
    std::optional<AppRecord> record(const QUrl &url, const std::optional<QString> &resolvedPath,
                                    UninstallerFolders *folders, bool loadExtendedMetadata) const;
    // A bundle the listing found, with its path with links resolved.
    struct FoundApp {
        QUrl url;
        QString resolvedPath;
    };
    QList<FoundApp> appURLs(const QUrl &root) const;
    void collectAppURLs(const QString &folder, const QString &resolvedFolder, QList<FoundApp> &found) const;
    AppSource source(const QUrl &url, const std::optional<QString> &resolvedPath,
                     const std::optional<QString> &bundleIdentifier) const;
    bool hasOfficialUninstaller(const QUrl &url, UninstallerFolders *folders) const;

    std::shared_ptr<FileManager> m_fileManager;
    FileSystemInspector m_inspector;
    QList<QUrl> m_roots;
};
