#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// How the name of an item found in a Library folder is compared with an application's name
// or bundle identifier. Pure functions; safe from any thread. Normalised texts are in the
// canonical composed form, so they compare by canonical equivalence with plain comparisons.
namespace KorvaneNameMatching {

// Lower-cased with the full, context-sensitive Unicode rules ("ΟΔΥΣΣΕΑΣ" gives "οδυσσεας"),
// every ".app" removed, then every character that is not a letter, a mark or a number
// removed: "Foo Bar.app" gives "foobar", "com.apple.Safari" "comlesafari".
QString normalized(const QString &text);

// A text as the match rules compare it, normalised once for every comparison.
struct MatchKey {
    QString normalized;
    qsizetype characters = 0; // characterCount of the normalised text
};
MatchKey matchKey(const QString &text);

// The normalised names are equal, or the candidate equals the normalised identifier.
bool isExactOrBundleMatch(const MatchKey &candidate, const MatchKey &app,
                          const std::optional<MatchKey> &bundleIdentifier);

// Both normalised names have at least 3 characters and one contains the other, or the
// candidate and the normalised identifier contain one another.
bool isFuzzyMatch(const MatchKey &candidate, const MatchKey &app,
                  const std::optional<MatchKey> &bundleIdentifier);

// Characters as a reader counts them: a letter with its combining marks is one.
qsizetype characterCount(const QString &text);

// The last path component without its last extension: "/Applications/Foo Bar.app" gives
// "Foo Bar", "archive.tar.gz" "archive.tar".
QString appDisplayName(const QUrl &url);

} // namespace KorvaneNameMatching
