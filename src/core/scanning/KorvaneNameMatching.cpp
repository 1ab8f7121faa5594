/*
 * Turns names into match keys. Each text is canonically composed and lower-cased, every ".app" is
 * stripped, characters other than letters, marks and numbers are dropped, and the result is
 * composed again. A grapheme count is attached, and the two predicates compare keys only. Nothing
 * is cached, so every call recomputes from its argument.
 */
#include "scanning/KorvaneNameMatching.h"

#include "platform/UnicodeText.h"
#include "platform/UrlPath.h"

#include <QDir>
#include <QTextBoundaryFinder>

namespace {

// Marks are kept, so combining accents stay with their letters. Punctuation, symbols, separators
// and controls are dropped.
bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// An empty text is contained in nothing.
bool containsNonEmpty(const QString &text, const QString &part)
{
    // Guards the identifier comparisons, where either normalised text may be empty.
    return !part.isEmpty() && text.contains(part);
}

} // namespace

namespace KorvaneNameMatching {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start closes one grapheme, so "e" followed by a combining acute
    // counts 1. The loop ends when no boundary is left.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString normalized(const QString &text)
{
    QString lowered = UnicodeText::lowercased(UnicodeText::canonical(text));
    // Removal happens after lower-casing, so ".APP" goes too: "My.App Helper" becomes "my helper"
    // and then "myhelper".
    lowered.remove(QStringLiteral(".app"));
    QList<uint> scalars = lowered.toUcs4();
    scalars.removeIf([](uint scalar) { return !isAlphanumeric(scalar); });
    // Dropping characters can bring a base letter next to a mark it was not composed with, so the
    // text is composed once more.
    return UnicodeText::canonical(
        QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), scalars.size()));
}

MatchKey matchKey(const QString &text)
{
    MatchKey key{normalized(text)};
    key.characters = characterCount(key.normalized);
    return key;
}

bool isExactOrBundleMatch(const MatchKey &candidate, const MatchKey &app,
                          const std::optional<MatchKey> &bundleIdentifier)
{
    if (candidate.normalized == app.normalized)
        return true;
    return bundleIdentifier && candidate.normalized == bundleIdentifier->normalized;
}

bool isFuzzyMatch(const MatchKey &candidate, const MatchKey &app,
                  const std::optional<MatchKey> &bundleIdentifier)
{
    // Below 3 characters nothing matches fuzzily, not even against the identifier. "ab" never
    // matches.
    if (candidate.characters < 3 || app.characters < 3)
        return false;
    // "foobarhelper" matches the app "foobar", and "foo" matches the app "foobar".
    if (candidate.normalized.contains(app.normalized) || app.normalized.contains(candidate.normalized))
        return true;
    if (!bundleIdentifier)
        return false;
    const QString &bundle = bundleIdentifier->normalized;
    return containsNonEmpty(candidate.normalized, bundle) || containsNonEmpty(bundle, candidate.normalized);
}

QString appDisplayName(const QUrl &url)
{
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The root path is returned whole.
    if (path == QDir::rootPath())
        return path;
    return UrlPath::deletingPathExtension(UrlPath::lastPathComponent(path));
}

} // namespace KorvaneNameMatching
