/*
 * Reads typed values from one JSON object and throws JsonDecodingError naming the failing key's
 * dotted path on any missing, null or mistyped value. A nested reader keeps only a pointer to its
 * maker plus its key and index, and walks up through its makers to build a path like
 * "items[2].status" only when a failure is thrown. Every typed getter goes through required() or
 * optional(), which share the rule that null counts as missing; strings then pass the UUID, URL,
 * date or enumeration checks.
 */
#include "store/JsonObjectReader.h"

#include "store/JsonDates.h"

#include <QCborValue>

JsonObjectReader::JsonObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    // A reader with an empty path is named "(top level)" in the error, since the path alone would
    // be empty text.
    if (!value.isObject())
        throw JsonDecodingError(JsonDecodingError::corruptDataCode,
                                m_path.isEmpty() ? QStringLiteral("(top level)") : m_path,
                                QStringLiteral("is not an object"));
    m_object = value.toObject();
}

JsonObjectReader::JsonObjectReader(const QJsonValue &value, const JsonObjectReader *maker, const QString &key,
                                   qsizetype index)
    : m_maker(maker), m_key(key), m_index(index)
{
    // path() already works here because the initializer list has set m_maker, m_key and m_index.
    if (!value.isObject())
        throw JsonDecodingError(JsonDecodingError::corruptDataCode, path(), QStringLiteral("is not an object"));
    m_object = value.toObject();
}

QString JsonObjectReader::path() const
{
    if (!m_maker)
        return m_path;
    // An index of -1 means the object sits directly at m_key; any other index names an array
    // element, e.g. key "items" and index 2 give "items[2]" under the maker's path.
    return m_index < 0 ? m_maker->keyPath(m_key) : m_maker->elementPath(m_key, m_index);
}

QString JsonObjectReader::keyPath(const QString &key) const
{
    const QString own = path();
    // A top-level reader's empty path gives the bare key, with no leading dot.
    return own.isEmpty() ? key : own + QLatin1Char('.') + key;
}

QString JsonObjectReader::elementPath(const QString &key, qsizetype index) const
{
    return keyPath(key) + QStringLiteral("[%1]").arg(index);
}

JsonDecodingError JsonObjectReader::failure(const QString &key, qint64 code, const QString &problem) const
{
    return JsonDecodingError(code, keyPath(key), problem);
}

// Supplies the expected type for messages such as "is not a string".
static QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Bool: return QStringLiteral("a Boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("a value");
    }
}

QJsonValue JsonObjectReader::required(const QString &key, QJsonValue::Type type) const
{
    const QJsonValue value = m_object.value(key);
    // A null value is reported with the not-found code, like an absent key, rather than as a wrong
    // type.
    if (value.isUndefined() || value.isNull())
        throw failure(key, JsonDecodingError::valueNotFoundCode, QStringLiteral("is missing"));
    // No conversion between types: a number stored as a string fails here.
    if (value.type() != type)
        throw failure(key, JsonDecodingError::corruptDataCode,
                      QStringLiteral("is not %1").arg(typeName(type)));
    return value;
}

std::optional<QJsonValue> JsonObjectReader::optional(const QString &key, QJsonValue::Type type) const
{
    const QJsonValue value = m_object.value(key);
    // Null and absent both read as absent; a present value of another type still throws.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.type() != type)
        throw failure(key, JsonDecodingError::corruptDataCode,
                      QStringLiteral("is not %1").arg(typeName(type)));
    return value;
}

QString JsonObjectReader::string(const QString &key) const
{
    return required(key, QJsonValue::String).toString();
}

std::optional<QString> JsonObjectReader::optionalString(const QString &key) const
{
    if (const auto value = optional(key, QJsonValue::String))
        return value->toString();
    return std::nullopt;
}

bool JsonObjectReader::boolean(const QString &key) const
{
    return required(key, QJsonValue::Bool).toBool();
}

qint64 JsonObjectReader::integer(const QString &key) const
{
    // Integers keep all 64 bits; a number with a fraction is the wrong type.
    const QCborValue number = QCborValue::fromJsonValue(required(key, QJsonValue::Double));
    // A number with a fraction, such as 3.5, fails here with the corrupt-data code.
    if (!number.isInteger())
        throw failure(key, JsonDecodingError::corruptDataCode, QStringLiteral("is not an integer"));
    return number.toInteger();
}

// Eight, four, four, four and twelve hexadecimal digits joined by hyphens.
static bool isUuidText(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Positions 8, 13, 18 and 23 must hold hyphens and every other position a hex digit of
        // either case, so braced forms are rejected.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return false;
    }
    return true;
}

QUuid JsonObjectReader::uuid(const QString &key) const
{
    const QString text = string(key);
    if (!isUuidText(text))
        throw failure(key, JsonDecodingError::corruptDataCode,
                      QStringLiteral("is not a valid identifier (“%1”)").arg(text));
    return QUuid::fromString(text);
}

QUrl JsonObjectReader::urlFrom(const QString &key, const QString &text) const
{
    // What QUrl::fromEncoded() makes of the text's UTF-8, without the round trip. An
    // unpaired surrogate has no UTF-8 form: the URL would be written back as other text.
    const QUrl url(text, QUrl::StrictMode);
    // A text that parses as a URL of another scheme, such as an http URL, still fails because it
    // is not a local file.
    if (!text.isValidUtf16() || !url.isValid() || !url.isLocalFile())
        throw failure(key, JsonDecodingError::corruptDataCode,
                      QStringLiteral("is not a file URL (“%1”)").arg(text));
    return url;
}

QUrl JsonObjectReader::url(const QString &key) const
{
    return urlFrom(key, string(key));
}

std::optional<QUrl> JsonObjectReader::optionalUrl(const QString &key) const
{
    // An absent or null key gives nullopt; a present string must still be a valid file URL or it
    // throws.
    if (const auto text = optionalString(key))
        return urlFrom(key, *text);
    return std::nullopt;
}

QDateTime JsonObjectReader::dateFrom(const QString &key, const QString &text) const
{
    // Only the exact whole-second UTC form that JsonDates::parse accepts is read; any other date
    // text throws.
    if (const auto date = JsonDates::parse(text))
        return *date;
    throw failure(key, JsonDecodingError::corruptDataCode,
                  QStringLiteral("is not an ISO-8601 date (“%1”)").arg(text));
}

QDateTime JsonObjectReader::date(const QString &key) const
{
    return dateFrom(key, string(key));
}

std::optional<QDateTime> JsonObjectReader::optionalDate(const QString &key) const
{
    if (const auto text = optionalString(key))
        return dateFrom(key, *text);
    return std::nullopt;
}

QStringList JsonObjectReader::stringList(const QString &key) const
{
    const QJsonArray array = required(key, QJsonValue::Array).toArray();
    QStringList result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The error names the element's own index, e.g. "tags[1]", built from this reader's path.
        if (!array[i].isString())
            throw JsonDecodingError(JsonDecodingError::corruptDataCode, elementPath(key, i),
                                    QStringLiteral("is not a string"));
        result.append(array[i].toString());
    }
    return result;
}

QSet<QString> JsonObjectReader::stringSet(const QString &key) const
{
    const QStringList texts = stringList(key);
    // Duplicate texts collapse into one entry and the array order is lost.
    return QSet<QString>(texts.cbegin(), texts.cend());
}

JsonObjectReader JsonObjectReader::object(const QString &key) const
{
    // -1 marks a plain nested object, so the new reader's path extends this one by the key alone.
    return JsonObjectReader(required(key, QJsonValue::Object), this, key, -1);
}
