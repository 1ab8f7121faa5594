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
    QList<AppRecord> apps;
    QSet<QString> seen;
    UninstallerFolders folders;
    for (const QUrl &root : m_roots) {
        for (const FoundApp &found : appURLs(root)) {
            const QString key = UnicodeText::canonical(found.resolvedPath);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (auto app = record(found.url, found.resolvedPath, &folders, loadExtendedMetadata))
                apps.append(std::move(*app));
        }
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
    return record(url, std::nullopt, nullptr, loadExtendedMetadata);
}

std::optional<AppRecord> AppInventory::record(const QUrl &url,
                                              const std::optional<QString> &resolvedPath,
                                              UninstallerFolders *folders,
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
                     m_inspector.lastModified(url), {}, appSource, hasOfficialUninstaller(url, folders),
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

QList<AppInventory::FoundApp> AppInventory::appURLs(const QUrl &root) const
{
    const QString path = standardizedPath(root);
    QList<FoundApp> found;
    if (m_fileManager->fileExists(path))
        collectAppURLs(path, pathWithLinksResolved(root), found);
    return found;
}

// Depth first, each folder's entries in the listing's order. Hidden entries are skipped,
// links and unreadable folders are not entered. `resolvedFolder` is the folder's path with
// links resolved: an entry that is no link resolves to it and its name, so only links are
// resolved one by one.
void AppInventory::collectAppURLs(const QString &folder, const QString &resolvedFolder,
                                  QList<FoundApp> &found) const
{
    QStringList entries;
    try {
        entries = m_fileManager->contentsOfDirectory(folder, FileManager::Listing::SkipHidden);
    } catch (const PlatformError &) {
        return;
    }
    for (const QString &entry : entries) {
        const QString name = entry.section(QLatin1Char('/'), -1);
        const QString extension = UrlPath::pathExtension(name);
        std::optional<ResourceValues> values;
        try {
            values = m_fileManager->resourceValues(entry);
        } catch (const PlatformError &) {
        }
        const QString resolved = resolvedFolder + QLatin1Char('/') + name;
        // Whatever its kind: a folder, a link or a plain file.
        if (extension == QLatin1String("app")) {
            const QUrl url = QUrl::fromLocalFile(entry);
            found.append({url, values && !values->isSymbolicLink ? resolved : pathWithLinksResolved(url)});
            continue;
        }
        if (values && values->isDirectory && !values->isSymbolicLink && !isPackageExtension(extension))
            collectAppURLs(entry, resolved, found);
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
bool AppInventory::hasOfficialUninstaller(const QUrl &url, UninstallerFolders *folders) const
{
    const QString bundlePath = standardizedPath(url);
    // Names straight from the listing: the text after each entry's last "/".
    const auto anyUninstaller = [&](const QString &folder) {
        QStringList entries;
        try {
            entries = m_fileManager->contentsOfDirectory(folder, FileManager::Listing::SkipHidden);
        } catch (const PlatformError &) {
            return false;
        }
        return std::any_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
            return QStringView(entry).mid(entry.lastIndexOf(QLatin1Char('/')) + 1).contains(
                QLatin1String("uninstall"), Qt::CaseInsensitive);
        });
    };
    const QString parent = QFileInfo(bundlePath).path();
    bool besideBundle = false;
    if (folders && folders->contains(parent)) {
        besideBundle = folders->value(parent);
    } else {
        besideBundle = anyUninstaller(parent);
        if (folders)
            folders->insert(parent, besideBundle);
    }
    return besideBundle || anyUninstaller(appendingPath(url, QStringLiteral("Contents/Resources")));
}
