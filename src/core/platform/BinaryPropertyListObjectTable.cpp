/*
 * Reads the object table of a binary property list held in m_data. open parses the 32-byte
 * trailer, checks the offset size, reference size, object count, top object and offset table
 * position against the buffer, and stores them for the other methods to use. object looks an index
 * up in the offset table and decodes its marker; textBytes, contentSize, references and
 * isTextWithNul build on object and bound every object's content by the start of the offset table.
 * Out-of-range input returns none, or 0 from contentSize, instead of reading past the data.
 */
#include "platform/BinaryPropertyListObjectTable.h"

namespace {

constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;

} // namespace

bool BinaryPropertyListObjectTable::open()
{
    // This is where the 32-byte trailer starts, and it must leave room for the 8-byte header, so
    // data shorter than 40 bytes fails.
    const qsizetype trailer = m_data.size() - trailerSize;
    if (trailer < headerSize)
        return false;
    // Trailer layout: the offset size is byte 6 and the reference size byte 7, followed by three
    // 8-byte big-endian fields: the object count at 8, the top object at 16 and the offset table
    // position at 24.
    const auto offsetSize = bigEndian(trailer + 6, 1);
    const auto referenceSize = bigEndian(trailer + 7, 1);
    const auto count = bigEndian(trailer + 8, 8);
    const auto top = bigEndian(trailer + 16, 8);
    const auto table = bigEndian(trailer + 24, 8);
    if (!offsetSize || !referenceSize || !count || !top || !table)
        return false;
    if (*offsetSize < 1 || *offsetSize > 8 || *referenceSize < 1 || *referenceSize > 8)
        return false;
    // The offset table must lie between the header and the trailer, the top object must be a valid
    // index, and count entries of offsetSize bytes must fit before the trailer. The check divides
    // rather than multiplies to avoid overflow; e.g. a table at 100, a trailer at 200 and
    // offsetSize 2 allow at most 50 objects.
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

std::optional<uint64_t> BinaryPropertyListObjectTable::bigEndian(qsizetype offset, qsizetype size) const
{
    // Comparing size with size() - offset, rather than offset + size with size(), keeps the check
    // from overflowing; an offset past the end makes the right side negative and fails.
    if (offset < 0 || size > m_data.size() - offset)
        return std::nullopt;
    uint64_t value = 0;
    // Reads most significant byte first, e.g. bytes 01 02 give 258; callers pass at most 8 bytes,
    // which fit in the result.
    for (qsizetype i = 0; i < size; ++i)
        value = (value << 8) | uint8_t(m_data[offset + i]);
    return value;
}

// A marker byte holds the type in its high half and the length in its low half; 0xF there
// means the length follows as an integer object.
std::optional<uint64_t> BinaryPropertyListObjectTable::offset(uint64_t index) const
{
    if (index >= m_objectCount)
        return std::nullopt;
    // Entry index lies at table + index × offsetSize; open made sure that all count entries fit
    // before the trailer.
    return bigEndian(m_offsetTable + qsizetype(index) * m_offsetSize, m_offsetSize);
}

std::optional<BinaryPropertyListObjectTable::Object> BinaryPropertyListObjectTable::object(uint64_t index) const
{
    const auto offset = this->offset(index);
    // An object must start after the header and before the offset table, so its marker byte is
    // always inside the data.
    if (!offset || *offset < uint64_t(headerSize) || *offset >= uint64_t(m_offsetTable))
        return std::nullopt;
    qsizetype position = qsizetype(*offset);
    const uint8_t marker = uint8_t(m_data[position++]);
    Object result{uint8_t(marker >> 4), uint64_t(marker & 0xF), position};
    if (result.length == 0xF) {
        const auto integerMarker = bigEndian(position, 1);
        // The extended length must be an integer object of 1, 2, 4 or 8 bytes (a low half of 0 to
        // 3, used as a power of two); e.g. marker 0x11 means a 2-byte length follows.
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

std::optional<QByteArrayView> BinaryPropertyListObjectTable::textBytes(uint64_t index) const
{
    const auto head = object(index);
    if (!head || (head->type != asciiText && head->type != utf16Text))
        return std::nullopt;
    // The length counts characters, so UTF-16 text takes 2 bytes per unit; e.g. 10 UTF-16 units
    // need 20 bytes before the offset table, checked by division to avoid overflow.
    const qsizetype unit = head->type == asciiText ? 1 : 2;
    if (head->contentOffset > m_offsetTable
        || head->length > uint64_t(m_offsetTable - head->contentOffset) / unit)
        return std::nullopt;
    return QByteArrayView(m_data).sliced(head->contentOffset, qsizetype(head->length) * unit);
}

uint64_t BinaryPropertyListObjectTable::contentSize(uint64_t index) const
{
    const auto head = object(index);
    // Returns 0 both for other types and for content that runs past the offset table, so 0 does
    // not tell an empty object from a bad one.
    if (!head || (head->type != dataObject && head->type != asciiText && head->type != utf16Text))
        return 0;
    const uint64_t unit = head->type == utf16Text ? 2 : 1;
    if (head->contentOffset > m_offsetTable || head->length > uint64_t(m_offsetTable - head->contentOffset) / unit)
        return 0;
    return head->length * unit;
}

std::optional<BinaryPropertyListObjectTable::References>
BinaryPropertyListObjectTable::references(uint64_t index) const
{
    const auto head = object(index);
    if (!head)
        return std::nullopt;
    References result;
    // Objects that are not containers give an empty list rather than none; none means only a bad
    // header or an overrun.
    if (head->type != arrayObject && head->type != setObject && head->type != dictObject)
        return result;
    if (head->contentOffset > m_offsetTable)
        return std::nullopt;
    const uint64_t available = uint64_t(m_offsetTable - head->contentOffset) / m_referenceSize;
    const uint64_t perEntry = head->type == dictObject ? 2 : 1;
    // A dictionary of length n holds n key references followed by n value references, so it needs
    // 2n references; length 3 with 1-byte references needs 6 bytes.
    if (head->length > available / perEntry)
        return std::nullopt;
    result.objects.resize(head->length * perEntry);
    result.keyCount = head->type == dictObject ? head->length : 0;
    for (size_t i = 0; i < result.objects.size(); ++i)
        result.objects[i] =
            *bigEndian(head->contentOffset + qsizetype(i) * m_referenceSize, m_referenceSize);
    return result;
}

std::optional<bool> BinaryPropertyListObjectTable::isTextWithNul(uint64_t index) const
{
    const auto head = object(index);
    if (!head)
        return std::nullopt;
    // Non-text objects report false; none means that the object or its content is out of bounds.
    if (head->type != asciiText && head->type != utf16Text)
        return false;
    const auto bytes = textBytes(index);
    if (!bytes)
        return std::nullopt;
    const qsizetype unit = head->type == asciiText ? 1 : 2;
    // Steps one code unit at a time; a UTF-16 unit counts as NUL only when both of its bytes are
    // zero, so a zero high byte alone does not count.
    for (qsizetype at = 0; at < bytes->size(); at += unit) {
        if ((*bytes)[at] == 0 && (unit == 1 || (*bytes)[at + 1] == 0))
            return true;
    }
    return false;
}
