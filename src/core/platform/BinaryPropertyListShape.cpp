#include "platform/BinaryPropertyListShape.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace BinaryPropertyListShape {

namespace {

constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;

// Object types, the high half of an object's marker byte.
enum Marker : uint8_t { asciiText = 0x5, utf16Text = 0x6, arrayObject = 0xA, setObject = 0xC, dictObject = 0xD };

// The object table of "bplist00": offsets, object references and the objects they name.
class ObjectTable {
public:
    explicit ObjectTable(const QByteArray &data) : m_data(data) {}

    bool open();
    uint64_t objectCount() const { return m_objectCount; }
    uint64_t topObject() const { return m_topObject; }

    struct References {
        std::vector<uint64_t> objects; // a dictionary's keys first, then its values
        size_t keyCount = 0;
    };

    // The objects an array, set or dictionary refers to; none for any other object. None
    // too when the object cannot be read.
    std::optional<References> references(uint64_t object) const;
    // Whether the object is a text holding a NUL; none when it cannot be read.
    std::optional<bool> isTextWithNul(uint64_t object) const;

private:
    struct Header {
        uint8_t type;
        uint64_t length;
        qsizetype contentOffset;
    };

    std::optional<uint64_t> bigEndian(qsizetype offset, qsizetype size) const;
    std::optional<Header> header(uint64_t object) const;

    const QByteArray &m_data;
    qsizetype m_offsetSize = 0;
    qsizetype m_referenceSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    qsizetype m_offsetTable = 0;
};

bool ObjectTable::open()
{
    const qsizetype trailer = m_data.size() - trailerSize;
    if (trailer < headerSize)
        return false;
    const auto offsetSize = bigEndian(trailer + 6, 1);
    const auto referenceSize = bigEndian(trailer + 7, 1);
    const auto count = bigEndian(trailer + 8, 8);
    const auto top = bigEndian(trailer + 16, 8);
    const auto table = bigEndian(trailer + 24, 8);
    if (!offsetSize || !referenceSize || !count || !top || !table)
        return false;
    if (*offsetSize < 1 || *offsetSize > 8 || *referenceSize < 1 || *referenceSize > 8)
        return false;
    if (*table < uint64_t(headerSize) || *table > uint64_t(trailer) || *top >= *count
        || *count > uint64_t(trailer - qsizetype(*table)) / *offsetSize)
        return false;
    m_offsetSize = qsizetype(*offsetSize);
    m_referenceSize = qsizetype(*referenceSize);
    m_objectCount = *count;
    m_topObject = *top;
    m_offsetTable = qsizetype(*table);
    return true;
}

std::optional<uint64_t> ObjectTable::bigEndian(qsizetype offset, qsizetype size) const
{
    if (offset < 0 || size > m_data.size() - offset)
        return std::nullopt;
    uint64_t value = 0;
    for (qsizetype i = 0; i < size; ++i)
        value = (value << 8) | uint8_t(m_data[offset + i]);
    return value;
}

// A marker byte holds the type in its high half and the length in its low half; 0xF there
// means the length follows as an integer object.
std::optional<ObjectTable::Header> ObjectTable::header(uint64_t object) const
{
    if (object >= m_objectCount)
        return std::nullopt;
    const auto offset = bigEndian(m_offsetTable + qsizetype(object) * m_offsetSize, m_offsetSize);
    if (!offset || *offset < uint64_t(headerSize) || *offset >= uint64_t(m_offsetTable))
        return std::nullopt;
    qsizetype position = qsizetype(*offset);
    const uint8_t marker = uint8_t(m_data[position++]);
    Header result{uint8_t(marker >> 4), uint64_t(marker & 0xF), position};
    if (result.length == 0xF) {
        const auto integerMarker = bigEndian(position, 1);
        if (!integerMarker || (*integerMarker >> 4) != 0x1 || (*integerMarker & 0xF) > 3)
            return std::nullopt;
        const qsizetype size = qsizetype(1) << (*integerMarker & 0xF);
        const auto length = bigEndian(position + 1, size);
        if (!length)
            return std::nullopt;
        result.length = *length;
        result.contentOffset = position + 1 + size;
    }
    return result;
}

std::optional<ObjectTable::References> ObjectTable::references(uint64_t object) const
{
    const auto head = header(object);
    if (!head)
        return std::nullopt;
    References result;
    if (head->type != arrayObject && head->type != setObject && head->type != dictObject)
        return result;
    const uint64_t available = uint64_t(m_offsetTable - head->contentOffset) / m_referenceSize;
    const uint64_t perEntry = head->type == dictObject ? 2 : 1;
    if (head->length > available / perEntry)
        return std::nullopt;
    result.objects.resize(head->length * perEntry);
    result.keyCount = head->type == dictObject ? head->length : 0;
    for (size_t i = 0; i < result.objects.size(); ++i)
        result.objects[i] =
            *bigEndian(head->contentOffset + qsizetype(i) * m_referenceSize, m_referenceSize);
    return result;
}

std::optional<bool> ObjectTable::isTextWithNul(uint64_t object) const
{
    const auto head = header(object);
    if (!head)
        return std::nullopt;
    const qsizetype unit = head->type == asciiText ? 1 : head->type == utf16Text ? 2 : 0;
    if (unit == 0)
        return false;
    if (head->length > uint64_t(m_offsetTable - head->contentOffset) / unit)
        return std::nullopt;
    for (qsizetype i = 0; i < qsizetype(head->length); ++i) {
        const qsizetype at = head->contentOffset + i * unit;
        if (m_data[at] == 0 && (unit == 1 || m_data[at + 1] == 0))
            return true;
    }
    return false;
}

// Expanded node counts and depths by object, computed once per object by a depth-first walk
// that keeps its own stack, so a deep list cannot overflow the program's.
class ShapeWalk {
public:
    ShapeWalk(const ObjectTable &table, uint64_t maxNodes, uint64_t maxDepth)
        : m_table(table), m_maxNodes(maxNodes), m_maxDepth(maxDepth),
          m_state(table.objectCount(), State::unseen), m_nodes(table.objectCount(), 0),
          m_depth(table.objectCount(), 0)
    {
    }

    bool run();

private:
    enum class State : uint8_t { unseen, open, done };
    struct Frame {
        uint64_t object;
        std::vector<uint64_t> references;
        size_t keyCount;
        size_t next = 0;
    };

    bool enter(uint64_t object);
    bool finishChild(Frame &parent, uint64_t child);

    const ObjectTable &m_table;
    const uint64_t m_maxNodes;
    const uint64_t m_maxDepth;
    std::vector<State> m_state;
    std::vector<uint64_t> m_nodes;
    std::vector<uint64_t> m_depth;
    std::vector<Frame> m_stack;
};

bool ShapeWalk::run()
{
    if (!enter(m_table.topObject()))
        return false;
    while (!m_stack.empty()) {
        Frame &frame = m_stack.back();
        if (frame.next == frame.references.size()) {
            const uint64_t object = frame.object;
            m_state[object] = State::done;
            m_stack.pop_back();
            if (!m_stack.empty() && !finishChild(m_stack.back(), object))
                return false;
            continue;
        }
        const size_t index = frame.next++;
        const uint64_t child = frame.references[index];
        if (index < frame.keyCount) {
            const auto hasNul = m_table.isTextWithNul(child);
            if (!hasNul || *hasNul)
                return false;
        }
        if (child >= m_table.objectCount() || m_state[child] == State::open)
            return false; // a reference out of the table, or to an object that holds it
        if (m_state[child] == State::done) {
            if (!finishChild(frame, child))
                return false;
        } else if (!enter(child)) {
            return false;
        }
    }
    return m_nodes[m_table.topObject()] <= m_maxNodes;
}

// Leaves are done at once; containers that hold anything get a frame.
bool ShapeWalk::enter(uint64_t object)
{
    auto references = m_table.references(object);
    if (!references)
        return false;
    m_nodes[object] = 1;
    if (references->objects.empty()) {
        m_state[object] = State::done;
        return m_stack.empty() || finishChild(m_stack.back(), object);
    }
    if (m_stack.size() >= m_maxDepth)
        return false;
    m_state[object] = State::open;
    m_stack.push_back(Frame{object, std::move(references->objects), references->keyCount, 0});
    return true;
}

// The parent is the top frame, nested as deep as the stack is high; a child met before
// brings its whole depth below it again.
bool ShapeWalk::finishChild(Frame &parent, uint64_t child)
{
    m_nodes[parent.object] = std::min(m_nodes[parent.object] + m_nodes[child], m_maxNodes + 1);
    m_depth[parent.object] = std::max(m_depth[parent.object], m_depth[child] + 1);
    return m_nodes[parent.object] <= m_maxNodes && m_stack.size() + m_depth[child] <= m_maxDepth;
}

} // namespace

bool isBinary(const QByteArray &data)
{
    return data.startsWith("bplist00");
}

bool isWithinBounds(const QByteArray &data, uint64_t maxNodes, uint64_t maxDepth)
{
    ObjectTable table(data);
    return table.open() && ShapeWalk(table, maxNodes, maxDepth).run();
}

} // namespace BinaryPropertyListShape
