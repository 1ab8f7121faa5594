#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

// Property lists (XML or binary) through libplist, as Qt values: dictionaries become
// QVariantMap, arrays QVariantList, strings QString, integers qint64, reals double,
// Booleans bool, dates QDateTime, data QByteArray.
namespace PropertyList {

// The value of a property list in any format libplist reads, XML also as UTF-8 with a
// byte-order mark or as UTF-16 with one. None when it does not read, nests more than 512
// arrays and dictionaries, holds more than 100,000 nodes or has a binary key with a NUL.
std::optional<QVariant> parse(const QByteArray &data);

// The XML and the binary form of a dictionary of texts, Booleans and lists/dictionaries of them.
QByteArray xml(const QVariantMap &dictionary);
QByteArray binary(const QVariantMap &dictionary);

} // namespace PropertyList
