#pragma once

#include "model/AppRecord.h"
#include "platform/FolderListing.h"
#include "scanning/FileSystemInspector.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <deque>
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
    // What one call keeps from folder to folder and bundle to bundle.
    struct Listings {
        // Whether a folder holds an uninstaller, by folder path: the listing that found the
        // bundles in a folder answers for every one of them.
        QHash<QString, bool> uninstallerFolders;
        std::deque<FolderListing> levels; // one per depth of the walk below a root
        FolderListing resources;          // of the bundle at hand
    };

    // `resolvedPath`, the path with links resolved, when the listing has read it already.
    std::optional<AppRecord> record(const QUrl &url, const std::optional<QString> &resolvedPath,
                                    Listings &listings, bool loadExtendedMetadata) const;
    // A bundle the listing found, with its path with links resolved.
    struct FoundApp {
        QUrl url;
        QString resolvedPath;
    };
    QList<FoundApp> appURLs(const QUrl &root, Listings &listings) const;
    void collectAppURLs(const QString &folder, const QString &resolvedFolder, size_t depth,
                        QList<FoundApp> &found, Listings &listings) const;
    AppSource source(const QUrl &url, const std::optional<QString> &resolvedPath,
                     const std::optional<QString> &bundleIdentifier) const;
    bool hasOfficialUninstaller(const QUrl &url, Listings &listings) const;
    bool holdsUninstaller(const QString &folder, FolderListing &entries) const;

    std::shared_ptr<FileManager> m_fileManager;
    FileSystemInspector m_inspector;
    QList<QUrl> m_roots;
};
