#include "platform/PropertyList.h"

#include "platform/BinaryPropertyListShape.h"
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
// a list past them reads as broken.
constexpr uint32_t maxDepth = 512;
constexpr uint32_t maxNodes = 100000;

// A string or key read with its length, so a NUL inside stays part of the text.
QString stringValue(plist_t node)
{
    uint64_t length = 0;
    const char *bytes = plist_get_string_ptr(node, &length);
    return bytes ? QString::fromUtf8(bytes, qsizetype(length)) : QString();
}

// Converts a parsed tree, counting every node and the nesting; false once past the bounds.
class Conversion {
public:
    bool convert(plist_t node, QVariant &result, uint32_t depth = 0);

private:
    bool convertDictionary(plist_t node, QVariant &result, uint32_t depth);
    bool convertArray(plist_t node, QVariant &result, uint32_t depth);

    uint32_t m_nodes = 0;
};

bool Conversion::convert(plist_t node, QVariant &result, uint32_t depth)
{
    if (++m_nodes > maxNodes || depth > maxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertDictionary(node, result, depth);
    case PLIST_ARRAY:
        return convertArray(node, result, depth);
    case PLIST_STRING:
        result = stringValue(node);
        return true;
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        result = bool(value);
        return true;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        result = qint64(value);
        return true;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        result = value;
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        result = QByteArray(bytes, qsizetype(length));
        return true;
    }
    case PLIST_DATE: {
        // Seconds and microseconds since 2001-01-01 00:00 UTC.
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        static const qint64 epoch2001 = 978307200;
        result = QDateTime::fromMSecsSinceEpoch((epoch2001 + seconds) * 1000 + microseconds / 1000,
                                                Qt::UTC);
        return true;
    }
    default:
        result = QVariant();
        return true;
    }
}

// libplist hands out a key only as a C text and aborts when the key holds a NUL; binary
// lists with such keys are refused before they are parsed.
bool Conversion::convertDictionary(plist_t node, QVariant &result, uint32_t depth)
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
            break;
        const QString name = QString::fromUtf8(key);
        std::free(key);
        QVariant converted;
        if (++m_nodes > maxNodes || !convert(value, converted, depth + 1))
            return false;
        map.insert(name, converted);
    }
    result = map;
    return true;
}

bool Conversion::convertArray(plist_t node, QVariant &result, uint32_t depth)
{
    QVariantList list;
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    const std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(node, iter, &item);
        if (!item)
            break;
        QVariant converted;
        if (!convert(item, converted, depth + 1))
            return false;
        list.append(converted);
    }
    result = list;
    return true;
}

// Whether libplist can be given the data: it bounds neither its recursion nor what a binary
// list expands to, and aborts on a binary key with a NUL (its XML parser cuts keys there).
bool isSafeToParse(const QByteArray &data)
{
    if (BinaryPropertyListShape::isBinary(data))
        return BinaryPropertyListShape::isWithinBounds(data, maxNodes, maxDepth);
    return !PropertyListText::nestsDeeperThan(data, int(maxDepth));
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

std::optional<QVariant> parse(const QByteArray &bytes)
{
    const std::optional<QByteArray> data = PropertyListText::withoutByteOrderMark(bytes);
    if (!data || data->isEmpty() || data->size() > std::numeric_limits<int32_t>::max()
        || !isSafeToParse(*data))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data->constData(), uint32_t(data->size()), &root);
    if (!root)
        return std::nullopt;
    const Node owner(root);
    QVariant result;
    if (!Conversion().convert(root, result))
        return std::nullopt;
    return result;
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
