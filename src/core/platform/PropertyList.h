#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Property lists (XML or binary) through libplist, as Qt values: dictionaries become
// QVariantMap, arrays QVariantList, strings QString, integers qint64, reals double,
// Booleans bool, dates QDateTime, data QByteArray.
namespace PropertyList {

// A parsed property list whose values are converted only when they are read, so looking
// up a few keys of a dictionary converts those values alone. Copies share the parsed tree.
class Document {
public:
    // The list in any format libplist reads, XML also as UTF-8 with a byte-order mark or as
    // UTF-16 with one; binary texts read with their stored length, a NUL included. None
    // when it does not read, nests more than 512 arrays and dictionaries, holds more than
    // 100,000 nodes, or its binary form holds an object inside itself or a key with a NUL,
    // more than 4 MiB of texts and data counted once per reference, or would pass 4 MiB
    // with its NUL texts rewritten; the rewritten form is held to the same bounds. For these
    // refusals `refusal`, when given, receives the bound passed as a log names it ("more
    // than 100000 nodes").
    static std::optional<Document> parse(const QByteArray &data, QString *refusal = nullptr);

    bool isDictionary() const;
    // The whole list.
    QVariant value() const;
    // The value of `key` when the list is a dictionary that holds it; of a key given twice,
    // the last value, as in value(). Keys compare by their UTF-8 bytes.
    std::optional<QVariant> value(const QString &key) const;

private:
    explicit Document(std::shared_ptr<void> root);

    std::shared_ptr<void> m_root;
};

// The bytes that Document::parse(data, refusal) hands libplist: the list without its
// byte-order mark, a binary one with its NUL texts rewritten; none when it is refused
// before libplist reads it, `refusal` set as there.
std::optional<QByteArray> parsedBytes(const QByteArray &data, QString *refusal = nullptr);

// The whole value of the list, as Document::parse(data) reads it.
std::optional<QVariant> parse(const QByteArray &data);

// The XML and the binary form of a dictionary of texts, Booleans and lists/dictionaries of them.
QByteArray xml(const QVariantMap &dictionary);
QByteArray binary(const QVariantMap &dictionary);

} // namespace PropertyList
