#pragma once

#include "model/OrphanGroup.h"
#include "model/ScanRequest.h"
#include "model/ScanResult.h"
#include "scanning/FileSystemInspector.h"
#include "scanning/KorvaneNameMatching.h"
#include "scanning/ProgramFiles.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class CandidateCollector;
class FileManager;
class ScanListings;

// Finds what an application has left in the user's and the computer's Library folders and
// in the installer receipts folder, and the leftovers of applications no longer installed.
// Reads the file system only. The fields never change, so scans may run at the same time.
class AppScanner {
public:
    using Predicate = std::function<bool()>;

    // Without a home folder, the file manager's home folder of the current user is scanned.
    // The program's own files are never proposed.
    AppScanner(std::shared_ptr<FileManager> fileManager, std::optional<QUrl> homeDirectory,
               QUrl globalLibraryURL, QUrl receiptsURL, ProgramFiles programFiles = {});

    // The application's bundle and the items carrying its bundle identifier, its name or its
    // executable name, de-duplicated and sorted, with the scan's warnings. Throws
    // CancellationError at the first poll of `isCancelled` that answers true.
    ScanResult scan(const ScanRequest &request, const Predicate &isCancelled) const;

    // Items of five user Library folders whose identifier belongs to no installed
    // application, grouped by identifier, the largest group first. Throws CancellationError
    // like scan().
    QList<OrphanGroup> findOrphans(const QList<AppRecord> &installedApps,
                                   const Predicate &isCancelled) const;

private:
    QList<ScanWarning> warningsFor(const AppRecord &app) const;
    void addAppBundle(const AppRecord &app, CandidateCollector &collector,
                      const Predicate &isCancelled) const;
    void addBundleIdentifierMatches(const AppRecord &app, ScanListings &listings,
                                    CandidateCollector &collector, const Predicate &isCancelled) const;
    void addAppNameMatches(const AppRecord &app, ScanListings &listings,
                           CandidateCollector &collector, const Predicate &isCancelled) const;
    void addTopLevelMatches(const QString &name,
                            const std::optional<KorvaneNameMatching::MatchKey> &identifierKey,
                            ScanListings &listings, CandidateCollector &collector,
                            const Predicate &isCancelled) const;

    // The recording step: existence test, measure, flags, then into the collector.
    void record(const QUrl &url, CandidateCategory category, Confidence confidence,
                const QString &reason, const QString &matchedValue, CandidateCollector &collector,
                const Predicate &isCancelled) const;
    FileSystemMetadata measure(const QUrl &url, CandidateCategory category,
                               const Predicate &isCancelled) const;
    bool usesShallowMetadata(const QUrl &url, CandidateCategory category) const;

    // The path of user Library with the components appended.
    QString userLibrary(const QString &components) const;

    std::shared_ptr<FileManager> m_fileManager;
    FileSystemInspector m_inspector;
    QUrl m_homeDirectory;
    QUrl m_globalLibraryURL;
    QUrl m_receiptsURL;
    ProgramFiles m_programFiles;
    QString m_userLibraryPath; // home + "Library", standardized
    QStringList m_shallowRoots; // canonical paths of the folders whose items are never walked
};
