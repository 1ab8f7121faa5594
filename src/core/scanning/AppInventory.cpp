#include "scanning/AppInventory.h"

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"
#include "scanning/KorvaneNameMatching.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

QList<QUrl> defaultRoots(const FileManager &fileManager)
{
    const auto folder = [](const QString &path) { return QUrl::fromLocalFile(path + QLatin1Char('/')); };
    return {folder(QStringLiteral("/Applications")),
            folder(QDir::cleanPath(fileManager.homeDirectoryForCurrentUser()
                                   + QStringLiteral("/Applications"))),
            folder(QStringLiteral("/System/Applications"))};
}

QString standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QString appendingPath(const QUrl &url, const QString &relative)
{
    const QString path = url.toLocalFile();
    return path.endsWith(QLatin1Char('/')) ? path + relative : path + QLatin1Char('/') + relative;
}

// The URL's own last component decides: "Tool.app/." is the folder, not a bundle's name.
bool hasAppExtension(const QUrl &url)
{
    return UrlPath::pathExtension(UrlPath::lastPathComponent(url.toLocalFile())) == QLatin1String("app");
}

// The path with every symbolic link resolved; the standardized path when it cannot be.
QString pathWithLinksResolved(const QUrl &url)
{
    const QString resolved = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return resolved.isEmpty() ? standardizedPath(url) : resolved;
}

// Folders the platform treats as packages: the walk lists or skips them, never enters them.
bool isPackageExtension(const QString &extension)
{
    static const QStringList packages{
        QStringLiteral("app"),    QStringLiteral("appex"),  QStringLiteral("bundle"),
        QStringLiteral("framework"), QStringLiteral("kext"), QStringLiteral("plugin"),
        QStringLiteral("xpc")};
    return packages.contains(extension, Qt::CaseInsensitive);
}

// Whether an entry's name holds "uninstall" in any case. An ASCII name is searched as it
// is; another is decoded first, as case folding takes some other letters to ASCII ones
// ("ſ", U+017F, folds to "s").
bool namesUninstaller(const FolderListing &entries, qsizetype index)
{
    static constexpr char word[] = "uninstall";
    constexpr qsizetype wordSize = sizeof word - 1;
    const QByteArrayView name = entries.name(index);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; }))
        return entries.decodedName(index).contains(QLatin1String(word), Qt::CaseInsensitive);
    for (qsizetype at = 0; at + wordSize <= name.size(); ++at) {
        if (qstrnicmp(name.data() + at, word, size_t(wordSize)) == 0)
            return true;
    }
    return false;
}

bool anyNamesUninstaller(const FolderListing &entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (namesUninstaller(entries, i))
            return true;
    }
    return false;
}

} // namespace

AppInventory::AppInventory(std::shared_ptr<FileManager> fileManager,
                           std::optional<QList<QUrl>> roots)
    : m_fileManager(std::move(fileManager)),
      m_inspector(m_fileManager),
      m_roots(roots ? std::move(*roots) : defaultRoots(*m_fileManager))
{
}

QList<AppRecord> AppInventory::installedApps(bool loadExtendedMetadata) const
{
    Listings listings;
    QList<FoundApp> found;
    for (const QUrl &root : m_roots)
        found.append(appURLs(root, listings));
    QList<AppRecord> apps;
    apps.reserve(found.size());
    QSet<QString> seen;
    for (const FoundApp &app : std::as_const(found)) {
        const QString key = UnicodeText::canonical(app.resolvedPath);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (auto record = this->record(app.url, app.resolvedPath, listings, loadExtendedMetadata))
            apps.append(std::move(*record));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const AppRecord &a, const AppRecord &b) {
        return collator.compare(a.name(), b.name()) < 0;
    });
    return apps;
}

std::optional<AppRecord> AppInventory::record(const QUrl &url, bool loadExtendedMetadata) const
{
    Listings listings;
    return record(url, std::nullopt, listings, loadExtendedMetadata);
}

std::optional<AppRecord> AppInventory::record(const QUrl &url,
                                              const std::optional<QString> &resolvedPath,
                                              Listings &listings,
                                              bool /*loadExtendedMetadata*/) const
{
    if (!hasAppExtension(url))
        return std::nullopt;
    const Bundle bundle(url.toLocalFile(), *m_fileManager);
    const std::optional<QString> identifier = bundle.bundleIdentifier();
    // An empty text counts as a name.
    std::optional<QString> name = bundle.string(QStringLiteral("CFBundleDisplayName"));
    if (!name)
        name = bundle.string(QStringLiteral("CFBundleName"));
    if (!name)
        name = KorvaneNameMatching::appDisplayName(url);
    const AppSource appSource = source(url, resolvedPath, identifier);
    // The tests that make an application a system one are those of the system source.
    const bool isSystemApp = appSource == AppSource::system;
    return AppRecord(*name, url, identifier, bundle.string(QStringLiteral("CFBundleExecutable")),
                     std::nullopt, bundle.string(QStringLiteral("CFBundleVersion")),
                     bundle.string(QStringLiteral("CFBundleShortVersionString")), 0,
                     m_inspector.lastModified(url), {}, appSource, hasOfficialUninstaller(url, listings),
                     isSystemApp, appSource == AppSource::homebrew);
}

std::optional<AppRecord> AppInventory::recordWithSize(const AppRecord &app,
                                                      const std::function<bool()> &isCancelled) const
{
    if (!hasAppExtension(app.url()))
        return std::nullopt;
    const qint64 size =
        m_inspector.allocatedSize(app.url(), SizeCalculationOptions::bounded, isCancelled);
    return app.withSizeBytes(size).withLastModified(m_inspector.lastModified(app.url()));
}

QList<AppInventory::FoundApp> AppInventory::appURLs(const QUrl &root, Listings &listings) const
{
    const QString path = standardizedPath(root);
    QList<FoundApp> found;
    if (m_fileManager->fileExists(path))
        collectAppURLs(path, pathWithLinksResolved(root), 0, found, listings);
    return found;
}

// Depth first, each folder's entries in the listing's order. Hidden entries are skipped,
// links and unreadable folders are not entered. `resolvedFolder` is the folder's path with
// links resolved: an entry that is no link resolves to it and its name, so only links are
// resolved one by one. The folder's listing also answers the uninstaller test of the
// bundles found in it.
void AppInventory::collectAppURLs(const QString &folder, const QString &resolvedFolder, size_t depth,
                                  QList<FoundApp> &found, Listings &listings) const
{
    if (listings.levels.size() == depth)
        listings.levels.emplace_back();
    FolderListing &entries = listings.levels[depth];
    try {
        m_fileManager->listDirectory(folder, FileManager::Listing::SkipHidden, entries);
    } catch (const PlatformError &) {
        return;
    }
    listings.uninstallerFolders.insert(folder, anyNamesUninstaller(entries));
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = entries.decodedName(i);
        const QString extension = UrlPath::pathExtension(name);
        const FolderListing::Kind kind = entries.kind(i);
        const QString resolved = resolvedFolder + QLatin1Char('/') + name;
        // Whatever its kind: a folder, a link or a plain file.
        if (extension == QLatin1String("app")) {
            const QUrl url = QUrl::fromLocalFile(prefix + name);
            const bool isNoLink =
                kind != FolderListing::Kind::SymbolicLink && kind != FolderListing::Kind::Unknown;
            found.append({url, isNoLink ? resolved : pathWithLinksResolved(url)});
            continue;
        }
        if (kind == FolderListing::Kind::Folder && !isPackageExtension(extension))
            collectAppURLs(prefix + name, resolved, depth + 1, found, listings);
    }
}

// The first rule that holds wins; case-sensitive throughout. Only the Homebrew rules look
// at the path with links resolved.
AppSource AppInventory::source(const QUrl &url, const std::optional<QString> &resolvedPath,
                              const std::optional<QString> &bundleIdentifier) const
{
    const QString path = url.toLocalFile();
    if (path.startsWith(QLatin1String("/System/")))
        return AppSource::system;
    if (bundleIdentifier && bundleIdentifier->startsWith(QLatin1String("com.apple.")))
        return AppSource::system;
    const QString resolved = resolvedPath ? *resolvedPath : pathWithLinksResolved(url);
    if (resolved.contains(QLatin1String("/Caskroom/")) || resolved.contains(QLatin1String("/Cellar/")))
        return AppSource::homebrew;
    if (m_fileManager->fileExists(appendingPath(url, QStringLiteral("Contents/_MASReceipt/receipt"))))
        return AppSource::appStore;
    // Below "/Applications/" or an Applications folder anywhere, such as the user's own.
    if (path.contains(QLatin1String("/Applications/")))
        return AppSource::directDownload;
    return AppSource::unknown;
}

// Anything named "uninstall" in any case beside the bundle (the bundle itself included)
// or in its Contents/Resources.
bool AppInventory::hasOfficialUninstaller(const QUrl &url, Listings &listings) const
{
    const QString parent = QFileInfo(standardizedPath(url)).path();
    auto besideBundle = listings.uninstallerFolders.constFind(parent);
    if (besideBundle == listings.uninstallerFolders.cend())
        besideBundle =
            listings.uninstallerFolders.insert(parent, holdsUninstaller(parent, listings.resources));
    return *besideBundle
        || holdsUninstaller(appendingPath(url, QStringLiteral("Contents/Resources")), listings.resources);
}

// Whether a visible entry of the folder names an uninstaller; false when it cannot be listed.
bool AppInventory::holdsUninstaller(const QString &folder, FolderListing &entries) const
{
    try {
        m_fileManager->listDirectory(folder, FileManager::Listing::SkipHidden, entries);
    } catch (const PlatformError &) {
        return false;
    }
    return anyNamesUninstaller(entries);
}
