/*
 * Finds the files an application leaves behind, and groups leftovers that no installed application
 * claims. scan measures the bundle itself, then looks for exact user Library entries named after
 * the bundle identifier. It then lists folders whose children contain the identifier, and matches
 * top-level Library items, crash reports and preference files by the app and executable names.
 * Every hit goes through record, which drops missing paths and the program files, asks the
 * collector whether the finding would be kept, and only then measures it. findOrphans lists a
 * fixed set of user Library folders, derives an identifier for each child and groups the children
 * whose identifier overlaps no installed name or identifier. The cancellation predicate is polled
 * between steps and throws CancellationError.
 */
#include "scanning/AppScanner.h"

#include "platform/CancellationError.h"
#include "platform/FileManager.h"
#include "platform/UnicodeText.h"
#include "scanning/AppSafetyPolicy.h"
#include "scanning/CandidateCollector.h"
#include "scanning/KorvaneNameMatching.h"
#include "scanning/ScanListings.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

using Predicate = AppScanner::Predicate;

// An item of user Library named after the bundle identifier.
struct FixedLocation {
    // Folder below user Library; the entry probed is the identifier plus the suffix, so
    // Preferences with ".plist" gives Preferences/com.foo.tool.plist.
    const char *folder;
    const char *suffix; // appended to the identifier
    CandidateCategory category;
    const char *reason;
};

// Each row is probed by exact path at high confidence, with no folder listing, and its reason text
// becomes the candidate's evidence.
const FixedLocation fixedLocations[] = {
    {"Preferences", ".plist", CandidateCategory::preferences,
     "Preference file matched bundle identifier."},
    {"Caches", "", CandidateCategory::caches, "Cache folder matched bundle identifier."},
    {"Application Support", "", CandidateCategory::supportFiles,
     "Application Support folder matched bundle identifier."},
    {"Containers", "", CandidateCategory::containers,
     "Sandbox container matched bundle identifier."},
    {"Application Scripts", "", CandidateCategory::supportFiles,
     "Application Scripts folder matched bundle identifier."},
    {"Saved Application State", ".savedState", CandidateCategory::savedState,
     "Saved app state matched bundle identifier."},
    {"HTTPStorages", "", CandidateCategory::caches, "HTTP storage matched bundle identifier."},
    {"WebKit", "", CandidateCategory::caches, "WebKit storage matched bundle identifier."},
    {"Cookies", ".binarycookies", CandidateCategory::caches,
     "Cookie storage matched bundle identifier."},
    {"Logs", "", CandidateCategory::logs, "Log folder matched bundle identifier."},
};

// Picks the base path of a ListedFolder: the user Library below the home folder, or the global
// Library or receipts URL given to the constructor.
enum class Base { userLibrary, globalLibrary, receipts };

// A folder whose children are matched against the bundle identifier.
struct ListedFolder {
    Base base;
    // Path below the base; empty for receipts, where joined returns the base itself, so the
    // receipts folder's own children are matched.
    const char *components;
    CandidateCategory category;
    Confidence confidence;
    const char *reason;
};

// A child matches when its canonical name contains the canonical identifier in any case, so
// "com.foo.tool.helper.plist" in LaunchAgents matches "com.foo.tool"; receipts and group
// containers stay at review confidence.
const ListedFolder listedFolders[] = {
    {Base::userLibrary, "Preferences/ByHost", CandidateCategory::preferences, Confidence::high,
     "ByHost preference matched bundle identifier."},
    {Base::userLibrary, "LaunchAgents", CandidateCategory::launchItems, Confidence::high,
     "User launch agent matched bundle identifier."},
    {Base::globalLibrary, "LaunchAgents", CandidateCategory::launchItems, Confidence::high,
     "System-wide launch agent matched bundle identifier."},
    {Base::globalLibrary, "LaunchDaemons", CandidateCategory::launchItems, Confidence::high,
     "Launch daemon matched bundle identifier."},
    {Base::globalLibrary, "PrivilegedHelperTools", CandidateCategory::launchItems, Confidence::high,
     "Privileged helper matched bundle identifier."},
    {Base::receipts, "", CandidateCategory::receipts, Confidence::review,
     "Installer receipt matched bundle identifier."},
    {Base::userLibrary, "Group Containers", CandidateCategory::groupContainers, Confidence::review,
     "Group container included the bundle identifier."},
};

// A folder of user Library whose children are matched against the names.
struct NamedRoot {
    const char *folder;
    CandidateCategory category;
};

// Children of these user Library folders are matched by display-name key against each name and the
// identifier key.
const NamedRoot topLevelRoots[] = {
    {"Application Support", CandidateCategory::supportFiles},
    {"Caches", CandidateCategory::caches},
    {"Logs", CandidateCategory::logs},
    {"Containers", CandidateCategory::containers},
    {"Group Containers", CandidateCategory::groupContainers},
};

// The folders findOrphans lists; Preferences and Saved Application State hold names ending in
// ".plist" and ".savedState", which orphanIdentifier strips.
const NamedRoot orphanRoots[] = {
    {"Preferences", CandidateCategory::preferences},
    {"Caches", CandidateCategory::caches},
    {"Application Support", CandidateCategory::supportFiles},
    {"Containers", CandidateCategory::containers},
    {"Saved Application State", CandidateCategory::savedState},
};

// The table strings are plain ASCII, so Latin-1 decoding keeps them as written.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// The Evidence source shared by every candidate this scanner adds.
QString scannerSource()
{
    return QStringLiteral("Scanner");
}

// Polled between steps, not inside them; a long step stops early only where it is itself handed
// isCancelled, as the metadata walks are.
void throwIfCancelled(const Predicate &isCancelled)
{
    if (isCancelled())
        throw CancellationError();
}

QString pathOf(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QString joined(const QString &base, const QString &components)
{
    // Empty components return the base unchanged; otherwise exactly one "/" joins the two, so
    // "/Users/a/" and "Library" give "/Users/a/Library".
    if (components.isEmpty())
        return base;
    return base.endsWith(QLatin1Char('/')) ? base + components
                                           : base + QLatin1Char('/') + components;
}

// Whether a name built from an identifier or an application name denotes one entry of its
// folder. Both come from the bundle, and "..", "." or a "/" would lead elsewhere.
bool isSingleComponent(const QString &name)
{
    // Example: an identifier "../Shared" holds a "/" and is rejected, so no rule builds a path
    // outside its folder; an empty name is rejected as it would name the folder itself.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

QString lastComponent(const QUrl &url)
{
    // pathOf drops a trailing "/", so ".../Caches/foo/" gives "foo" rather than an empty section.
    return pathOf(url).section(QLatin1Char('/'), -1);
}

// The bundle identifier as the name rules compare it. One that would name another entry than
// its own (".", "..", a "/" or a NUL) counts as none; an empty one stays, as the bundle has it.
std::optional<QString> nameRuleIdentifierOf(const AppRecord &app)
{
    const std::optional<QString> &identifier = app.bundleIdentifier();
    // Example: "" stays "", "com.foo" stays, while "." or "a/b" become none.
    if (identifier && (identifier->isEmpty() || isSingleComponent(*identifier)))
        return identifier;
    return std::nullopt;
}

// The bundle identifier as the identifier tables use it: an empty one counts as none too.
std::optional<QString> tableIdentifierOf(const AppRecord &app)
{
    const std::optional<QString> identifier = nameRuleIdentifierOf(app);
    // An empty identifier still feeds the name rules' identifier key but skips every identifier
    // table.
    if (identifier && !identifier->isEmpty())
        return identifier;
    return std::nullopt;
}

// "com.foo.tool.plist" and "com.foo.tool.savedState" give "com.foo.tool"; any other name
// loses its last extension, so a folder "com.foo.tool" gives "com.foo".
QString orphanIdentifier(const QUrl &child)
{
    const QString name = lastComponent(child);
    static const QString savedState = QStringLiteral(".savedState");
    static const QString plist = QStringLiteral(".plist");
    // ".savedState" is tested before ".plist", both case-sensitively, so "Foo.PLIST" falls to the
    // last rule.
    if (name.endsWith(savedState))
        return name.chopped(savedState.size());
    if (name.endsWith(plist))
        return name.chopped(plist.size());
    return KorvaneNameMatching::appDisplayName(child);
}

// The normalised names and bundle identifiers of the installed applications.
QSet<QString> knownTexts(const QList<AppRecord> &installedApps)
{
    // Names and identifiers share one normalized form, the same one isOrphanCandidate builds its
    // key with.
    QSet<QString> known;
    for (const AppRecord &app : installedApps) {
        known.insert(KorvaneNameMatching::normalized(app.name()));
        if (app.bundleIdentifier())
            known.insert(KorvaneNameMatching::normalized(*app.bundleIdentifier()));
    }
    return known;
}

bool overlapsKnown(const QString &key, const QSet<QString> &known)
{
    if (known.contains(key))
        return true;
    return std::any_of(known.cbegin(), known.cend(), [&](const QString &k) {
        // Substring either way: key "foobar" overlaps known "foo", and key "foo" overlaps known
        // "foobar"; an empty known text is skipped, as every key contains it.
        return !k.isEmpty() && (key.contains(k) || k.contains(key));
    });
}

// Whether a child of an orphan root may be an orphan leftover. Besides the identifier rules,
// a name that itself begins with "com.apple." is the platform's own even when its identifier
// lost that prefix's tail ("com.apple.Safari" gives "com.apple"), and the per-host
// preferences folder belongs to every application.
bool isOrphanCandidate(const QUrl &child, CandidateCategory rootCategory, const QString &identifier,
                       const QSet<QString> &known)
{
    static const QString applePrefix = QStringLiteral("com.apple.");
    const QString name = lastComponent(child);
    // Applies only under Preferences; a "ByHost" child of another root goes on to the rules below.
    if (rootCategory == CandidateCategory::preferences && name == QLatin1String("ByHost"))
        return false;
    const QString key = KorvaneNameMatching::normalized(identifier);
    // A key of fewer than five characters, such as "abcd", is never an orphan.
    if (KorvaneNameMatching::characterCount(key) < 5)
        return false;
    // Both the identifier and the raw name are tested, since orphanIdentifier may have cut the
    // name short.
    if (identifier.startsWith(applePrefix) || name.startsWith(applePrefix))
        return false;
    return !overlapsKnown(key, known);
}

// Orphan candidates by identifier, in the order first found.
class OrphanGroups {
public:
    void append(const QString &identifier, const FileCandidate &candidate)
    {
        // Groups are keyed by canonical form, so two spellings of one identifier share a group,
        // which keeps the spelling seen first.
        const QString key = UnicodeText::canonical(identifier);
        auto index = m_indexByKey.constFind(key);
        if (index == m_indexByKey.cend()) {
            // The stored index points into m_groups, so groups stay in the order first found.
            index = m_indexByKey.insert(key, m_groups.size());
            m_groups.append({identifier, {}});
        }
        m_groups[*index].candidates.append(candidate);
    }

    // Candidates by path (character codes), groups by total size from the largest.
    QList<OrphanGroup> sorted() const
    {
        QList<OrphanGroup> result;
        result.reserve(m_groups.size());
        // Copied by value, so sorting leaves the stored groups untouched and sorted may be called
        // again.
        for (Group group : m_groups) {
            std::stable_sort(group.candidates.begin(), group.candidates.end(),
                             [](const FileCandidate &a, const FileCandidate &b) {
                                 // Compares canonical paths by UTF-16 code unit, not by locale.
                                 return UnicodeText::canonical(a.url().path())
                                     < UnicodeText::canonical(b.url().path());
                             });
            result.append(OrphanGroup(group.identifier, group.candidates));
        }
        std::stable_sort(result.begin(), result.end(),
                         [](const OrphanGroup &a, const OrphanGroup &b) {
                             // Stable, so groups with equal totals keep the order append first saw
                             // them in.
                             return a.totalBytes() > b.totalBytes();
                         });
        return result;
    }

private:
    struct Group {
        QString identifier;
        QList<FileCandidate> candidates;
    };
    QList<Group> m_groups;
    // Canonical identifier to its group's index in m_groups.
    QHash<QString, qsizetype> m_indexByKey;
};

} // namespace

// Without a home folder, the current user's is read once here; m_userLibraryPath is computed from
// m_homeDirectory in the initializer list, so it must be declared after it.
AppScanner::AppScanner(std::shared_ptr<FileManager> fileManager, std::optional<QUrl> homeDirectory,
                       QUrl globalLibraryURL, QUrl receiptsURL, ProgramFiles programFiles)
    : m_fileManager(std::move(fileManager)),
      m_inspector(m_fileManager),
      m_homeDirectory(homeDirectory
                          ? *homeDirectory
                          : QUrl::fromLocalFile(m_fileManager->homeDirectoryForCurrentUser())),
      m_globalLibraryURL(std::move(globalLibraryURL)),
      m_receiptsURL(std::move(receiptsURL)),
      m_programFiles(std::move(programFiles)),
      m_userLibraryPath(joined(pathOf(m_homeDirectory), QStringLiteral("Library")))
{
    // Items at or below these folders are measured shallowly; they are stored canonical because
    // usesShallowMetadata compares canonical paths.
    for (const char *folder : {"Application Scripts", "Containers", "Group Containers"})
        m_shallowRoots.append(UnicodeText::canonical(userLibrary(text(folder))));
}

// Throws CancellationError as soon as a check sees isCancelled answer true; no partial result is
// returned.
ScanResult AppScanner::scan(const ScanRequest &request, const Predicate &isCancelled) const
{
    const AppRecord &app = request.app();
    // One collector serves the whole scan, so a URL found by several rules is settled there by
    // confidence.
    CandidateCollector collector(request.includeLowConfidence());
    throwIfCancelled(isCancelled);
    // Warnings are computed before any walk and are returned even when no leftover is found.
    QList<ScanWarning> warnings = warningsFor(app);
    addAppBundle(app, collector, isCancelled);
    // One set of listings serves both matching passes, so a folder such as Caches, used by both,
    // is read through the same object.
    ScanListings listings(m_inspector);
    // Identifier rules run first and mostly at high confidence, so under the collector's rule of
    // keeping the first finding of the highest confidence, later medium or low name findings of
    // the same item do not replace them.
    addBundleIdentifierMatches(app, listings, collector, isCancelled);
    addAppNameMatches(app, listings, collector, isCancelled);
    // The scan time is stamped in UTC at the end, after every walk.
    return ScanResult(app, QDateTime::currentDateTimeUtc(), collector.sortedCandidates(),
                      std::move(warnings));
}

QList<ScanWarning> AppScanner::warningsFor(const AppRecord &app) const
{
    QList<ScanWarning> warnings;
    // Each warning gets a fresh random UUID, so warnings of separate scans carry different ids.
    const auto warn = [&](ScanWarningKind kind, const QString &message) {
        warnings.append(ScanWarning(QUuid::createUuid(), kind, message));
    };
    if (AppSafetyPolicy::isSystemApp(app))
        warn(ScanWarningKind::systemAppBlocked,
             app.name()
                 + QStringLiteral(" is an Apple or system app. Korvane will show related paths "
                                  "but will not select them for removal."));
    if (app.hasOfficialUninstaller())
        warn(ScanWarningKind::officialUninstallerAvailable,
             app.name()
                 + QStringLiteral(" appears to include its own uninstaller. Run that first when "
                                  "available, then rescan leftovers."));
    if (app.isHomebrewCask())
        warn(ScanWarningKind::homebrewCaskDetected,
             app.name()
                 + QStringLiteral(" looks like a Homebrew cask. Korvane can show the matching zap "
                                  "command when Homebrew integration is enabled."));
    // Reads the global Library path given to the constructor; the warning concerns no single app
    // and is added to every scan while the test fails.
    if (!m_fileManager->isReadableFile(pathOf(m_globalLibraryURL)))
        warn(ScanWarningKind::fullDiskAccessMayBeNeeded,
             QStringLiteral("Some system-wide support files may require Full Disk Access before "
                            "they can be inspected."));
    return warnings;
}

void AppScanner::addAppBundle(const AppRecord &app, CandidateCollector &collector,
                              const Predicate &isCancelled) const
{
    // A system app is still listed, at review confidence, but marked protected; its last flag sits
    // where record passes requiresManualReview.
    const bool isSystemApp = AppSafetyPolicy::isSystemApp(app);
    const FileSystemMetadata measured =
        m_inspector.metadata(app.url(), SizeCalculationOptions::bounded, isCancelled);
    collector.add(FileCandidate(
        app.url(), CandidateCategory::appBundle,
        isSystemApp ? Confidence::review : Confidence::high,
        Evidence(scannerSource(), QStringLiteral("Application bundle selected for uninstall."),
                 app.name()),
        measured.sizeBytes, measured.lastModified,
        isSystemApp || AppSafetyPolicy::isProtectedDeletionTarget(app.url()), isSystemApp));
}

void AppScanner::addBundleIdentifierMatches(const AppRecord &app, ScanListings &listings,
                                            CandidateCollector &collector,
                                            const Predicate &isCancelled) const
{
    const std::optional<QString> identifier = tableIdentifierOf(app);
    // No identifier, or an empty one, skips every fixed and listed table; the name rules still
    // run.
    if (!identifier)
        return;
    const QString canonicalIdentifier = UnicodeText::canonical(*identifier);

    for (const FixedLocation &location : fixedLocations) {
        // Example: "com.foo.tool" with ".savedState" gives "com.foo.tool.savedState" under Saved
        // Application State.
        const QString entry = *identifier + text(location.suffix);
        if (!isSingleComponent(entry))
            continue;
        const QUrl url = QUrl::fromLocalFile(joined(userLibrary(text(location.folder)), entry));
        record(url, location.category, Confidence::high, text(location.reason), *identifier,
               collector, isCancelled);
    }

    for (const ListedFolder &folder : listedFolders) {
        const QString base = folder.base == Base::userLibrary ? m_userLibraryPath
            : folder.base == Base::globalLibrary              ? pathOf(m_globalLibraryURL)
                                                              : pathOf(m_receiptsURL);
        const QUrl listed = QUrl::fromLocalFile(joined(base, text(folder.components)));
        // The names list is indexed in step with children, so both must come from the listing of
        // the same folder.
        const QList<QUrl> &children = listings.children(listed);
        const QStringList &names = listings.canonicalNames(listed);
        for (qsizetype i = 0; i < children.size(); ++i) {
            // Containment of canonical forms in any case, so accents spelled differently on disk
            // still match.
            if (names[i].contains(canonicalIdentifier, Qt::CaseInsensitive))
                record(children[i], folder.category, folder.confidence, text(folder.reason),
                       *identifier, collector, isCancelled);
        }
    }
}

void AppScanner::addAppNameMatches(const AppRecord &app, ScanListings &listings,
                                   CandidateCollector &collector, const Predicate &isCancelled) const
{
    // The executable name is added even when it equals the app name; record asks the collector
    // before measuring again.
    QStringList names{app.name()};
    if (app.executableName())
        names.append(*app.executableName());
    std::optional<KorvaneNameMatching::MatchKey> identifierKey;
    // Uses the name-rule identifier, so an empty identifier still yields a key.
    if (const std::optional<QString> identifier = nameRuleIdentifierOf(app))
        identifierKey = KorvaneNameMatching::matchKey(*identifier);
    const QUrl reports = QUrl::fromLocalFile(userLibrary(QStringLiteral("Logs/DiagnosticReports")));
    for (const QString &name : std::as_const(names)) {
        // An empty name is skipped, as every report name would contain it.
        if (name.isEmpty())
            continue;
        addTopLevelMatches(name, identifierKey, listings, collector, isCancelled);

        const QString canonicalName = UnicodeText::canonical(name);
        const QList<QUrl> &children = listings.children(reports);
        const QStringList &reportNames = listings.canonicalNames(reports);
        for (qsizetype i = 0; i < children.size(); ++i) {
            if (reportNames[i].contains(canonicalName, Qt::CaseInsensitive))
                record(children[i], CandidateCategory::crashReports, Confidence::medium,
                       QStringLiteral("Crash report matched app or executable name."), name,
                       collector, isCancelled);
        }

        // Example: name "Tool" probes Preferences/Tool.plist; a name holding "/" fails
        // isSingleComponent and is not probed.
        const QString preferenceFile = name + QStringLiteral(".plist");
        if (isSingleComponent(preferenceFile))
            record(QUrl::fromLocalFile(
                       joined(userLibrary(QStringLiteral("Preferences")), preferenceFile)),
                   CandidateCategory::preferences, Confidence::medium,
                   QStringLiteral("Preference file matched app name."), name, collector,
                   isCancelled);
    }
}

void AppScanner::addTopLevelMatches(const QString &name,
                                    const std::optional<KorvaneNameMatching::MatchKey> &identifierKey,
                                    ScanListings &listings, CandidateCollector &collector,
                                    const Predicate &isCancelled) const
{
    const KorvaneNameMatching::MatchKey nameKey = KorvaneNameMatching::matchKey(name);
    for (const NamedRoot &root : topLevelRoots) {
        // Group containers keep their own category either way and never rise above review
        // confidence.
        const bool inGroupContainers = root.category == CandidateCategory::groupContainers;
        const QUrl folder = QUrl::fromLocalFile(userLibrary(text(root.folder)));
        const QList<QUrl> &children = listings.children(folder);
        const QList<KorvaneNameMatching::MatchKey> &keys = listings.displayNameKeys(folder);
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QUrl &child = children[i];
            // Exact or bundle matches keep the root's category at medium confidence; partial
            // matches go to shared review at low confidence, except in group containers.
            if (KorvaneNameMatching::isExactOrBundleMatch(keys[i], nameKey, identifierKey))
                record(child, root.category,
                       inGroupContainers ? Confidence::review : Confidence::medium,
                       QStringLiteral("Top-level Library item matched the app name."), name,
                       collector, isCancelled);
            else if (KorvaneNameMatching::isFuzzyMatch(keys[i], nameKey, identifierKey))
                record(child,
                       inGroupContainers ? CandidateCategory::groupContainers
                                         : CandidateCategory::sharedReview,
                       Confidence::low,
                       QStringLiteral("Top-level Library item partially matched the app name."),
                       name, collector, isCancelled);
        }
    }
}

void AppScanner::record(const QUrl &url, CandidateCategory category, Confidence confidence,
                        const QString &reason, const QString &matchedValue,
                        CandidateCollector &collector, const Predicate &isCancelled) const
{
    throwIfCancelled(isCancelled);
    // Missing paths and the program files given to the constructor are dropped before anything is
    // measured.
    if (!m_fileManager->fileExists(url.toLocalFile()) || m_programFiles.contains(url))
        return;
    // Checked again after the disk access, before the collector is asked and any walk starts.
    throwIfCancelled(isCancelled);
    // The collector keeps the first finding of the highest confidence, so an item the top
    // level roots find again by name is not walked again.
    if (!collector.wouldStore(url, confidence))
        return;
    const FileSystemMetadata measured = measure(url, category, isCancelled);
    // Protection follows AppSafetyPolicy's blocked prefixes and manual review its category rules,
    // both evaluated for this URL.
    collector.add(FileCandidate(
        url, category, confidence, Evidence(scannerSource(), reason, matchedValue),
        measured.sizeBytes, measured.lastModified, AppSafetyPolicy::isProtectedDeletionTarget(url),
        AppSafetyPolicy::requiresManualReview(category, url)));
}

FileSystemMetadata AppScanner::measure(const QUrl &url, CandidateCategory category,
                                       const Predicate &isCancelled) const
{
    // Containers and anything at or below the shallow roots are not walked; their size comes from
    // shallowMetadata alone.
    if (usesShallowMetadata(url, category))
        return m_inspector.shallowMetadata(url);
    return m_inspector.metadata(url, SizeCalculationOptions::bounded, isCancelled);
}

bool AppScanner::usesShallowMetadata(const QUrl &url, CandidateCategory category) const
{
    // Decided by category first, so a container found outside the shallow roots still gets shallow
    // metadata.
    if (category == CandidateCategory::containers || category == CandidateCategory::groupContainers)
        return true;
    const QString path = UnicodeText::canonical(FileCandidate::standardizedPath(url));
    return std::any_of(m_shallowRoots.cbegin(), m_shallowRoots.cend(), [&](const QString &root) {
        // The added "/" keeps a sibling such as ".../Library/Containers2" out, while
        // ".../Library/Containers" itself and its children match.
        return path == root || path.startsWith(root + QLatin1Char('/'));
    });
}

QString AppScanner::userLibrary(const QString &components) const
{
    return joined(m_userLibraryPath, components);
}

// Independent of scan: a child counts as an orphan only when no installed app's name or identifier
// overlaps the identifier derived from it.
QList<OrphanGroup> AppScanner::findOrphans(const QList<AppRecord> &installedApps,
                                           const Predicate &isCancelled) const
{
    // Built once per call; every child of every orphan root is compared against it.
    const QSet<QString> known = knownTexts(installedApps);
    OrphanGroups groups;
    for (const NamedRoot &root : orphanRoots) {
        throwIfCancelled(isCancelled);
        const QUrl folder = QUrl::fromLocalFile(userLibrary(text(root.folder)));
        // No ScanListings here; each orphan root is listed directly through the inspector.
        for (const QUrl &child : m_inspector.childURLs(folder)) {
            throwIfCancelled(isCancelled);
            const QString identifier = orphanIdentifier(child);
            if (!isOrphanCandidate(child, root.category, identifier, known) || m_programFiles.contains(child))
                continue;
            throwIfCancelled(isCancelled);
            // Same measuring rule as in scan, so container children get shallow metadata.
            const FileSystemMetadata measured = measure(child, root.category, isCancelled);
            // Every orphan is added at review confidence with manual review required, filed under
            // its derived identifier.
            groups.append(identifier,
                          FileCandidate(child, root.category, Confidence::review,
                                        Evidence(scannerSource(),
                                                 QStringLiteral("No installed app matched this "
                                                                "leftover identifier."),
                                                 identifier),
                                        measured.sizeBytes, measured.lastModified,
                                        AppSafetyPolicy::isProtectedDeletionTarget(child), true));
        }
    }
    // Groups come back ordered by total size, largest first, with candidates ordered by path
    // inside each group.
    return groups.sorted();
}
