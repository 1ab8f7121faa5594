/*
 * Keeps, per folder local path, the inspector's child listing and two name lists derived from it
 * on demand. Each public call goes through listing(), which asks the inspector only the first time
 * a path is seen; the name lists fill their optional slot on first use and stay index-aligned with
 * children.
 */
#include "scanning/ScanListings.h"

#include "platform/UnicodeText.h"
#include "scanning/FileSystemInspector.h"

#include <QDir>

const QList<QUrl> &ScanListings::children(const QUrl &folder)
{
    return listing(folder).children;
}

const QStringList &ScanListings::canonicalNames(const QUrl &folder)
{
    Listing &found = listing(folder);
    if (!found.canonicalNames) {
        QStringList names;
        names.reserve(found.children.size());
        for (const QUrl &child : std::as_const(found.children))
            names.append(UnicodeText::canonical(QDir::cleanPath(child.toLocalFile()).section(QLatin1Char('/'), -1)));
        found.canonicalNames = std::move(names);
    }
    return *found.canonicalNames;
}

const QList<KorvaneNameMatching::MatchKey> &ScanListings::displayNameKeys(const QUrl &folder)
{
    Listing &found = listing(folder);
    if (!found.displayNameKeys) {
        QList<KorvaneNameMatching::MatchKey> keys;
        keys.reserve(found.children.size());
        for (const QUrl &child : std::as_const(found.children))
            keys.append(KorvaneNameMatching::matchKey(KorvaneNameMatching::appDisplayName(child)));
        found.displayNameKeys = std::move(keys);
    }
    return *found.displayNameKeys;
}

ScanListings::Listing &ScanListings::listing(const QUrl &folder)
{
    const QString path = folder.toLocalFile();
    auto found = m_listings.find(path);
    if (found == m_listings.end())
        found = m_listings.emplace(path, Listing{m_inspector.childURLs(folder), {}, {}}).first;
    return found->second;
}
