#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Property lists (XML or binary) through libplist, as Qt values: dictionaries become
// QVariantMap, arrays QVariantList, strings QString, integers qint64, reals double,
// Booleans bool, dates QDateTime, data QByteArray.
namespace PropertyList {

// The value of a property list in any format libplist reads; none when it does not read.
std::optional<QVariant> parse(const QByteArray &data);

// The XML form of a dictionary of texts and lists/dictionaries of texts.
QByteArray xml(const QVariantMap &dictionary);

} // namespace PropertyList
