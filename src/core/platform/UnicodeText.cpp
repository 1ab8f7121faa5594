/*
 * Implements canonical comparison by normalizing to NFC just before comparing or hashing, so equal
 * texts hash equally. Lists combine element hashes in order, while sets sum them so that order
 * does not matter. Lower-casing calls ICU's u_strToLower with the root locale.
 */
#include "platform/UnicodeText.h"

#include <QHash>

#include <unicode/ustring.h>

namespace UnicodeText {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // The plain comparison answers the common identical case without normalizing.
    return a == b || canonical(a) == canonical(b);
}

size_t canonicalHash(const QString &text, size_t seed)
{
    return qHash(canonical(text), seed);
}

QString lowercased(const QString &text)
{
    static_assert(sizeof(UChar) == sizeof(QChar));
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // The first try assumes the lower-cased text is as long as the source. On overflow, ICU
    // reports the needed length, and the loop retries with that size.
    QString result(text.size(), Qt::Uninitialized);
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                                            source, int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            return text.toLower(); // ICU fails only when out of memory
        result.resize(length);
        return result;
    }
}

bool canonicallyEqual(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicallyEqual(a[i], b[i]))
            return false;
    }
    return true;
}

size_t canonicalHash(const QStringList &list, size_t seed)
{
    for (const QString &text : list)
        seed = canonicalHash(text, seed) ^ (seed << 1);
    return seed;
}

static QSet<QString> canonicalSet(const QSet<QString> &set)
{
    QSet<QString> result;
    result.reserve(set.size());
    for (const QString &text : set)
        result.insert(canonical(text));
    return result;
}

bool canonicallyEqual(const QSet<QString> &a, const QSet<QString> &b)
{
    // Normalizing first can merge elements: {precomposed é, decomposed é} equals the one-element
    // set {é}.
    return canonicalSet(a) == canonicalSet(b);
}

size_t canonicalHash(const QSet<QString> &set, size_t seed)
{
    // Order-independent: the sum of the element hashes.
    size_t sum = 0;
    for (const QString &text : canonicalSet(set))
        sum += canonicalHash(text);
    return qHash(sum, seed);
}

} // namespace UnicodeText
