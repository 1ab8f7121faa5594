#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The forms in which records reach the views: an absent optional is null (not undefined),
// and a list of records is a list of values the views can index and count.
namespace QmlValues {

template <typename T>
QVariant optional(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
}

template <typename T>
QVariantList list(const QList<T> &values)
{
    QVariantList result;
    result.reserve(values.size());
    for (const T &value : values)
        result.append(QVariant::fromValue(value));
    return result;
}

// The value a view wrote: none for null or undefined, else the record it holds; none too
// when it holds another type.
template <typename T>
std::optional<T> fromOptional(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return *static_cast<const T *>(value.constData());
}

} // namespace QmlValues
