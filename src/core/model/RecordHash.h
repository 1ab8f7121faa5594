/*
 * Provides the overloads that the records use to compare and hash their fields. fields() folds
 * each value's hash into the seed from left to right, so the order of the arguments changes the
 * result.
 */
#pragma once

#include "platform/UnicodeText.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>
#include <QUuid>

#include <optional>

// Field-by-field equality and hashing shared by the records: texts, URLs and sets of
// texts by canonical equivalence, dates by instant, optionals equal when both absent.
namespace RecordHash {

inline size_t combine(size_t seed, size_t value)
{
    // Mixes the value into shifted copies of the seed, so combining a then b gives a different
    // result from b then a.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline size_t of(const QString &text) { return UnicodeText::canonicalHash(text); }
inline size_t of(const QStringList &list) { return UnicodeText::canonicalHash(list); }
inline size_t of(const QSet<QString> &set) { return UnicodeText::canonicalHash(set); }
// A URL is hashed through its full string form, the same form that equal() compares.
inline size_t of(const QUrl &url) { return UnicodeText::canonicalHash(url.toString()); }
// Dates hash by milliseconds since the epoch, so the same instant in two time zones hashes the
// same, as QDateTime's == compares instants.
inline size_t of(const QDateTime &date) { return qHash(date.toMSecsSinceEpoch()); }
inline size_t of(const QUuid &id) { return qHash(id); }
inline size_t of(qint64 value) { return qHash(value); }
inline size_t of(bool value) { return qHash(value); }
// Passes through a hash already computed by a nested record's own qHash.
inline size_t of(size_t hashOfNested) { return hashOfNested; }

template <typename E>
    requires std::is_enum_v<E>
size_t of(E value)
{
    return qHash(static_cast<int>(value));
}

template <typename T>
size_t of(const std::optional<T> &value)
{
    // Absence hashes to 0, and a present value is mixed into seed 1, so the two cases start from
    // different seeds.
    return value ? combine(1, of(*value)) : 0;
}

template <typename T>
size_t of(const QList<T> &list)
{
    // Starting from the size makes the length count; each element is hashed with its own qHash,
    // e.g. FileCandidate's.
    size_t seed = qHash(list.size());
    for (const T &element : list)
        seed = combine(seed, qHash(element));
    return seed;
}

template <typename... Fields>
size_t fields(size_t seed, const Fields &...values)
{
    ((seed = combine(seed, of(values))), ...);
    return seed;
}

inline bool equal(const QString &a, const QString &b) { return UnicodeText::canonicallyEqual(a, b); }
inline bool equal(const QStringList &a, const QStringList &b) { return UnicodeText::canonicallyEqual(a, b); }
inline bool equal(const QSet<QString> &a, const QSet<QString> &b) { return UnicodeText::canonicallyEqual(a, b); }
inline bool equal(const QUrl &a, const QUrl &b) { return UnicodeText::canonicallyEqual(a.toString(), b.toString()); }
inline bool equal(const QDateTime &a, const QDateTime &b) { return a == b; }

template <typename T>
bool equal(const T &a, const T &b)
{
    return a == b;
}

template <typename T>
bool equal(const std::optional<T> &a, const std::optional<T> &b)
{
    // Both absent is equal and exactly one absent is unequal; when both are present, the values
    // are compared with the matching equal overload.
    return a.has_value() == b.has_value() && (!a || equal(*a, *b));
}

} // namespace RecordHash
