/*
 * Rewrites a binary property list so that ASCII texts holding a NUL are read whole: each such text
 * is copied as a UTF-16 object placed after the unchanged objects. withStoredLengths visits each
 * distinct object offset once and collects the copies keyed by their old offset. It then writes
 * the original objects, the copies in offset order, a new offset table of 8-byte entries that
 * redirects moved objects, and a trailer. The reference size is kept because object numbers do not
 * change.
 */
#include "platform/BinaryPropertyListTexts.h"

#include "platform/BinaryPropertyListObjectTable.h"

#include <QString>
#include <QtEndian>

#include <map>
#include <vector>

namespace BinaryPropertyListTexts {

namespace {

constexpr qsizetype trailerSize = 32;
constexpr char offsetSize = 8;

QByteArray bigEndian64(uint64_t value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(quint64(value), bytes.data());
    return bytes;
}

// A UTF-16 text object of the characters the ASCII text's bytes decode to, as the text
// reads without a NUL.
QByteArray utf16Object(QByteArrayView bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QByteArray object;
    constexpr uint8_t utf16Marker = BinaryPropertyListObjectTable::utf16Text << 4;
    // Lengths under 15 fit in the low half of the marker, counted in UTF-16 units; longer ones
    // take 0xF and an integer object. For example, "ab\0c" gives 0x64 followed by eight bytes.
    if (text.size() < 0xF) {
        object.append(char(utf16Marker | text.size()));
    } else {
        object.append(char(utf16Marker | 0xF));
        object.append(char(0x13)); // an 8-byte integer follows
        object.append(bigEndian64(uint64_t(text.size())));
    }
    // Each unit is written big-endian, high byte first.
    for (const QChar c : text) {
        object.append(char(c.unicode() >> 8));
        object.append(char(c.unicode() & 0xFF));
    }
    return object;
}

} // namespace

std::optional<QByteArray> withStoredLengths(const QByteArray &data, qsizetype maxSize)
{
    BinaryPropertyListObjectTable table(data);
    if (!table.open())
        return data;
    // Every object lies before the offset table; one look at each place, so entries that
    // name one text share its copy.
    std::vector<bool> looked(size_t(table.offsetTable()), false);
    std::map<uint64_t, QByteArray> rewritten; // by offset
    // The size without copies: the objects, one 8-byte offset per object and the 32-byte trailer.
    // Each copy is added to it before the bound is checked.
    qsizetype size = table.offsetTable() + qsizetype(table.objectCount()) * offsetSize + trailerSize;
    for (uint64_t index = 0; index < table.objectCount(); ++index) {
        const auto object = table.object(index);
        if (!object || object->type != BinaryPropertyListObjectTable::asciiText)
            continue;
        const uint64_t offset = *table.offset(index);
        if (looked[offset])
            continue;
        looked[offset] = true;
        const auto bytes = table.textBytes(index);
        if (!bytes || !bytes->contains('\0'))
            continue;
        QByteArray copy = utf16Object(*bytes);
        size += copy.size();
        if (size > maxSize)
            return std::nullopt;
        rewritten.emplace(offset, std::move(copy));
    }
    if (rewritten.empty())
        return data;

    QByteArray result;
    result.reserve(size);
    result.append(data.first(table.offsetTable()));
    std::map<uint64_t, uint64_t> movedTo; // by offset
    for (const auto &[offset, object] : rewritten) {
        movedTo.emplace(offset, uint64_t(result.size()));
        result.append(object);
    }
    const uint64_t offsetTable = uint64_t(result.size());
    for (uint64_t index = 0; index < table.objectCount(); ++index) {
        const uint64_t offset = *table.offset(index);
        const auto moved = movedTo.find(offset);
        // Every entry that names a moved offset points at its copy; the old ASCII bytes stay, but
        // nothing names them.
        result.append(bigEndian64(moved != movedTo.end() ? moved->second : offset));
    }
    result.append(QByteArrayView(data).sliced(data.size() - trailerSize, 6)); // unused, sort version
    result.append(offsetSize);
    result.append(char(table.referenceSize()));
    result.append(bigEndian64(table.objectCount()));
    result.append(bigEndian64(table.topObject()));
    result.append(bigEndian64(offsetTable));
    return result;
}

} // namespace BinaryPropertyListTexts
