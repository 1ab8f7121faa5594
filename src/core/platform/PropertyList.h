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

// The XML and the binary form of a dictionary of texts, Booleans and lists/dictionaries of them.
QByteArray xml(const QVariantMap &dictionary);
QByteArray binary(const QVariantMap &dictionary);

} // namespace PropertyList
