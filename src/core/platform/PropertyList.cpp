#include "platform/PropertyList.h"

#include "platform/BinaryPropertyListShape.h"
#include "platform/BinaryPropertyListTexts.h"
#include "platform/PropertyListText.h"

#include <QDateTime>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace PropertyList {

namespace {

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Nesting and size beyond anything an Info.plist or the administrator tool's reply holds;
// a list past them reads as broken. What a binary list is read into (its texts and data
// copied once per reference, its rewritten form) stays within the bound of the files read.
constexpr uint32_t maxDepth = 512;
constexpr uint32_t maxNodes = 100000;
constexpr qsizetype maxSize = 4 * 1024 * 1024;

// A string or key read with its length, so a NUL inside stays part of the text.
QString stringValue(plist_t node)
{
    uint64_t length = 0;
    const char *bytes = plist_get_string_ptr(node, &length);
    return bytes ? QString::fromUtf8(bytes, qsizetype(length)) : QString();
}

// Calls `visit` with each value of a dictionary, without copying its key; false once
// `visit` answers false.
template<typename Visit>
bool forEachDictionaryValue(plist_t node, const Visit &visit)
{
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, nullptr, &value);
        if (!value)
            return true;
        if (!visit(value))
            return false;
    }
}

template<typename Visit>
bool forEachArrayItem(plist_t node, const Visit &visit)
{
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(node, iter, &item);
        if (!item)
            return true;
        if (!visit(item))
            return false;
    }
}

const QString tooDeep = QStringLiteral("nested deeper than %1 arrays and dictionaries").arg(maxDepth);
const QString tooManyNodes = QStringLiteral("more than %1 nodes").arg(maxNodes);
const QString tooMuchContent =
    QStringLiteral("more than %1 MiB of texts and data, copied once per reference").arg(maxSize / (1024 * 1024));
const QString tooLargeRewritten =
    QStringLiteral("larger than %1 MiB once its texts are rewritten").arg(maxSize / (1024 * 1024));

// Counts the parsed tree's nodes (a dictionary's keys too) and its nesting; false once
// past the bounds, with the bound passed in refusal().
class Bounds {
public:
    bool hold(plist_t node, uint32_t depth = 0)
    {
        if (++m_nodes > maxNodes)
            return refuse(tooManyNodes);
        if (depth > maxDepth)
            return refuse(tooDeep);
        switch (plist_get_node_type(node)) {
        case PLIST_DICT:
            return forEachDictionaryValue(node, [&](plist_t value) {
                return (++m_nodes <= maxNodes || refuse(tooManyNodes)) && hold(value, depth + 1);
            });
        case PLIST_ARRAY:
            return forEachArrayItem(node, [&](plist_t item) { return hold(item, depth + 1); });
        default:
            return true;
        }
    }

    const QString &refusal() const { return m_refusal; }

private:
    bool refuse(const QString &bound)
    {
        m_refusal = bound;
        return false;
    }

    uint32_t m_nodes = 0;
    QString m_refusal;
};

QVariant converted(plist_t node);

// libplist hands out a key only as a C text and aborts when the key holds a NUL; binary
// lists with such keys are refused before they are parsed.
QVariantMap convertedDictionary(plist_t node)
{
    QVariantMap map;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (!key)
            return map;
        const QString name = QString::fromUtf8(key);
        std::free(key);
        map.insert(name, converted(value));
    }
}

// A tree within the bounds, as Qt values.
QVariant converted(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertedDictionary(node);
    case PLIST_ARRAY: {
        QVariantList list;
        forEachArrayItem(node, [&](plist_t item) {
            list.append(converted(item));
            return true;
        });
        return list;
    }
    case PLIST_STRING:
        return stringValue(node);
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_DATE: {
        // Seconds and microseconds since 2001-01-01 00:00 UTC.
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        static const qint64 epoch2001 = 978307200;
        return QDateTime::fromMSecsSinceEpoch((epoch2001 + seconds) * 1000 + microseconds / 1000, Qt::UTC);
    }
    default:
        return QVariant();
    }
}

// Why a binary list is kept from libplist, as the log names it; empty for a table that
// cannot be followed: that list is broken, not beyond a bound.
QString reasonFor(BinaryPropertyListShape::Verdict verdict)
{
    using BinaryPropertyListShape::Verdict;
    switch (verdict) {
    case Verdict::withinBounds:
    case Verdict::unreadable:
        return QString();
    case Verdict::tooManyNodes:
        return tooManyNodes;
    case Verdict::tooMuchContent:
        return tooMuchContent;
    case Verdict::tooDeep:
        return tooDeep;
    case Verdict::selfReference:
        return QStringLiteral("an object inside itself");
    case Verdict::keyWithNul:
        return QStringLiteral("a key with a NUL");
    }
    return QString();
}

std::nullopt_t refuse(QString *refusal, const QString &why)
{
    if (refusal)
        *refusal = why;
    return std::nullopt;
}

plist_t toNode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant &element : value.toList())
            plist_array_append_item(array, toNode(element));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

Document::Document(std::shared_ptr<void> root) : m_root(std::move(root)) {}

std::optional<Document> Document::parse(const QByteArray &bytes, QString *refusal)
{
    const std::optional<QByteArray> readable = parsedBytes(bytes, refusal);
    if (!readable || readable->size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(readable->constData(), uint32_t(readable->size()), &root);
    if (!root)
        return std::nullopt;
    std::shared_ptr<void> owner(root, NodeDeleter());
    Bounds bounds;
    if (!bounds.hold(root))
        return refuse(refusal, bounds.refusal());
    return Document(std::move(owner));
}

bool Document::isDictionary() const
{
    return plist_get_node_type(m_root.get()) == PLIST_DICT;
}

QVariant Document::value() const
{
    return converted(m_root.get());
}

std::optional<QVariant> Document::value(const QString &key) const
{
    if (!isDictionary())
        return std::nullopt;
    const QByteArray name = key.toUtf8();
    plist_t found = nullptr;
    forEachDictionaryValue(m_root.get(), [&](plist_t value) {
        if (plist_key_val_compare(plist_dict_item_get_key(value), name.constData()) == 0)
            found = value;
        return true;
    });
    if (!found)
        return std::nullopt;
    return converted(found);
}

// libplist bounds neither its recursion nor what a binary list expands to, aborts on a
// binary key with a NUL (its XML parser cuts keys there) and cuts binary ASCII texts at a
// NUL; the shape is checked and such texts are rewritten before it reads the list. The
// rewrite moves the offset table behind the rewritten texts, so an object whose contents
// ran past the objects may lie inside the list it makes: that list is checked again.
std::optional<QByteArray> parsedBytes(const QByteArray &bytes, QString *refusal)
{
    const std::optional<QByteArray> data = PropertyListText::withoutByteOrderMark(bytes);
    if (!data || data->isEmpty())
        return std::nullopt;
    if (!BinaryPropertyListShape::isBinary(*data)) {
        if (PropertyListText::nestsDeeperThan(*data, int(maxDepth)))
            return refuse(refusal, tooDeep);
        return data;
    }
    const auto verdict = BinaryPropertyListShape::verdict(*data, maxNodes, maxDepth, maxSize);
    if (verdict != BinaryPropertyListShape::Verdict::withinBounds)
        return refuse(refusal, reasonFor(verdict));
    const std::optional<QByteArray> readable = BinaryPropertyListTexts::withStoredLengths(*data, maxSize);
    if (!readable)
        return refuse(refusal, tooLargeRewritten);
    const auto readableVerdict = BinaryPropertyListShape::verdict(*readable, maxNodes, maxDepth, maxSize);
    if (readableVerdict != BinaryPropertyListShape::Verdict::withinBounds)
        return refuse(refusal, reasonFor(readableVerdict));
    return readable;
}

std::optional<QVariant> parse(const QByteArray &data)
{
    const std::optional<Document> document = Document::parse(data);
    if (!document)
        return std::nullopt;
    return document->value();
}

QByteArray xml(const QVariantMap &dictionary)
{
    const Node root(toNode(dictionary));
    char *text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    const QByteArray result(text, qsizetype(length));
    plist_to_xml_free(text);
    return result;
}

QByteArray binary(const QVariantMap &dictionary)
{
    const Node root(toNode(dictionary));
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &data, &length);
    const QByteArray result(data, qsizetype(length));
    plist_to_bin_free(data);
    return result;
}

} // namespace PropertyList
