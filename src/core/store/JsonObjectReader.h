#pragma once

#include "model/RawValue.h"
#include "store/JsonDecodingError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// Strict reading of one JSON object: required keys must be present, non-null and of the
// right type; optional keys read as absent when missing or null; unknown keys are ignored.
// Every failure throws JsonDecodingError naming the key's path ("items[2].status").
//
// The readers of nested objects and elements that object() and list() make refer to the
// reader that made them, which builds the path only when a read fails: such a reader must
// not outlive its maker.
class JsonObjectReader {
public:
    JsonObjectReader(const QJsonValue &value, QString path);

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    bool boolean(const QString &key) const;
    qint64 integer(const QString &key) const;
    QUuid uuid(const QString &key) const;
    QUrl url(const QString &key) const;
    std::optional<QUrl> optionalUrl(const QString &key) const;
    QDateTime date(const QString &key) const;
    std::optional<QDateTime> optionalDate(const QString &key) const;
    QStringList stringList(const QString &key) const;
    QSet<QString> stringSet(const QString &key) const;
    JsonObjectReader object(const QString &key) const;

    template <typename E>
    E enumeration(const QString &key) const
    {
        const QString text = string(key);
        if (const std::optional<E> value = fromRawValue<E>(text))
            return *value;
        throw failure(key, JsonDecodingError::corruptDataCode,
                      QStringLiteral("is not a known value (“%1”)").arg(text));
    }

    // Reads an array, each element through `decode(reader-of-element)`.
    template <typename T, typename Decode>
    QList<T> list(const QString &key, Decode decode) const
    {
        const QJsonArray array = required(key, QJsonValue::Array).toArray();
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            result.append(decode(JsonObjectReader(array[i], this, key, i)));
        return result;
    }

    QString path() const;

private:
    // The reader of the object at `key` of `maker`'s object, or at its element `index` of
    // the array there (-1: the value itself).
    JsonObjectReader(const QJsonValue &value, const JsonObjectReader *maker, const QString &key,
                     qsizetype index);

    QJsonValue required(const QString &key, QJsonValue::Type type) const;
    std::optional<QJsonValue> optional(const QString &key, QJsonValue::Type type) const;
    QString keyPath(const QString &key) const;
    QString elementPath(const QString &key, qsizetype index) const;
    JsonDecodingError failure(const QString &key, qint64 code, const QString &problem) const;
    QUrl urlFrom(const QString &key, const QString &text) const;
    QDateTime dateFrom(const QString &key, const QString &text) const;

    QJsonObject m_object;
    QString m_path;                              // of a reader no other reader made
    const JsonObjectReader *m_maker = nullptr;
    QString m_key;                               // in the maker's object
    qsizetype m_index = -1;                      // in the maker's array at m_key
};
