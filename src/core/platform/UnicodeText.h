#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Texts compare and hash by canonical equivalence: a precomposed and a decomposed
// accented letter are one text. Only the comparison is normalised; stored texts and
// paths keep their own form, because the file system tells the two forms apart.
namespace UnicodeText {

QString canonical(const QString &text);
bool canonicallyEqual(const QString &a, const QString &b);
size_t canonicalHash(const QString &text, size_t seed = 0);

// Full Unicode lower-casing in the root locale, context included: a capital sigma at the
// end of a word becomes the final sigma, "İ" becomes "i" and a combining dot above.
QString lowercased(const QString &text);

bool canonicallyEqual(const QStringList &a, const QStringList &b);
size_t canonicalHash(const QStringList &list, size_t seed = 0);

// Sets of texts compare as sets of canonical forms.
bool canonicallyEqual(const QSet<QString> &a, const QSet<QString> &b);
size_t canonicalHash(const QSet<QString> &set, size_t seed = 0);

} // namespace UnicodeText
