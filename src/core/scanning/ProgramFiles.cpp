/*
 * Recognises the running program's own items. contains() standardises the path and then checks two
 * things. The first is the support folder, tested by the literal path and then by resolved real
 * places. The second is whether the last component holds the identifier as whole dot-separated
 * parts. Both fields are canonicalised or cleaned once at construction, and an empty field
 * disables its test.
 */
#include "scanning/ProgramFiles.h"

#include "model/FileCandidate.h"
#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"

#include <QDir>

namespace {

bool isAtOrIn(const QString &path, const QString &folder)
{
    // The support folder itself counts, as well as anything inside it.
    return path == folder || UrlPath::isStrictlyInside(path, folder);
}

} // namespace

ProgramFiles::ProgramFiles(const QString &supportFolderPath, const std::optional<QString> &bundleIdentifier)
    : m_supportFolderPath(supportFolderPath.isEmpty() ? QString() : QDir::cleanPath(supportFolderPath)),
      m_identifier(bundleIdentifier ? UnicodeText::canonical(*bundleIdentifier) : QString())
{
}

bool ProgramFiles::contains(const QUrl &url) const
{
    const QString path = FileCandidate::standardizedPath(url);
    return liesInSupportFolder(path) || isNamedByIdentifier(UrlPath::lastPathComponent(path));
}

// The folder may be reached through links, or be a link itself: both the paths as given
// and the real places are compared.
bool ProgramFiles::liesInSupportFolder(const QString &path) const
{
    if (m_supportFolderPath.isEmpty())
        return false;
    const QString folder = UnicodeText::canonical(m_supportFolderPath);
    if (isAtOrIn(UnicodeText::canonical(path), folder))
        return true;
    // A path whose real place cannot be resolved has only the literal comparison above.
    const std::optional<QString> place = UrlPath::realPlace(path);
    if (!place)
        return false;
    const std::optional<QString> folderPlace = UrlPath::realPlace(m_supportFolderPath);
    return folderPlace && isAtOrIn(UnicodeText::canonical(*place), UnicodeText::canonical(*folderPlace));
}

bool ProgramFiles::isNamedByIdentifier(const QString &name) const
{
    if (m_identifier.isEmpty())
        return false;
    const QString text = UnicodeText::canonical(name);
    const qsizetype length = m_identifier.size();
    // The search restarts one past each hit, so overlapping occurrences are tried too.
    for (qsizetype at = text.indexOf(m_identifier, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(m_identifier, at + 1, Qt::CaseInsensitive)) {
        const bool startsPart = at == 0 || text[at - 1] == QLatin1Char('.');
        // With the identifier "com.korvane.Korvane", the name "com.korvane.KorvaneHelper.plist"
        // fails here because "H" follows the match. "TEAM.com.korvane.Korvane" passes: a dot comes
        // before the match and the text ends after it.
        const bool endsPart = at + length == text.size() || text[at + length] == QLatin1Char('.');
        if (startsPart && endsPart)
            return true;
    }
    return false;
}
