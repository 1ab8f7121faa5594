#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// Enumerations with raw texts: each specialises RawValueTable<E> with its cases in
// declaration order. A case is built from a text only by an exact, case-sensitive match.
template <typename E>
struct RawValueTable;

template <typename E>
QString rawValue(E value)
{
    for (const auto &[candidate, text] : RawValueTable<E>::cases) {
        if (candidate == value)
            return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    return {};
}

template <typename E>
std::optional<E> fromRawValue(const QString &text)
{
    for (const auto &[candidate, raw] : RawValueTable<E>::cases) {
        if (text == QLatin1String(raw.data(), qsizetype(raw.size())))
            return candidate;
    }
    return std::nullopt;
}

template <typename E>
QList<E> allCases()
{
    QList<E> result;
    for (const auto &entry : RawValueTable<E>::cases)
        result.append(entry.first);
    return result;
}
