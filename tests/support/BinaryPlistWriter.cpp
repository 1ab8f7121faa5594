/*
 * Builds binary property lists by hand for tests. Each add call appends one encoded object and
 * returns its number, and array and dict refer to earlier objects by those numbers. bytes lays the
 * objects out after the "bplist00" header in number order. It then writes a table of 4-byte
 * big-endian offsets and ends with a trailer naming the object count, the root object and the
 * table's offset. sameAs objects store no bytes and reuse an earlier object's offset, so several
 * table entries point at one place. Nothing here checks that a reference names an existing object.
 */
#include "BinaryPlistWriter.h"

#include <QtEndian>

namespace {

// Object references and offsets are written with 4 bytes each.
constexpr int referenceSize = 4;

// Writes value as 4 bytes, most significant first, which is how offsets and references are stored
// here; 300 becomes 00 00 01 2C.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

// The high half of the first byte is the type and the low half is the length when it is 0 to 14;
// longer lengths set the low half to 0xF and follow it with an integer object. An ASCII text of 3
// characters gives 0x53, and one of 20 gives 0x5F 0x12 00 00 00 14.
QByteArray BinaryPlistWriter::marker(int type, qsizetype length)
{
    QByteArray bytes;
    if (length < 15) {
        bytes.append(char((type << 4) | length));
    } else {
        bytes.append(char((type << 4) | 0xF));
        // A long length always takes this 4-byte form, even when it would fit in one byte.
        bytes.append(char(0x12)); // a 4-byte integer follows
        bytes.append(bigEndian32(quint32(length)));
    }
    return bytes;
}

// Object numbers are positions in m_objects, starting at 0, and they equal each object's index in
// the offset table that bytes writes.
int BinaryPlistWriter::add(QByteArray object)
{
    m_objects.append(std::move(object));
    return int(m_objects.size() - 1);
}

int BinaryPlistWriter::ascii(const QByteArray &text)
{
    return add(marker(0x5, text.size()) + text);
}

int BinaryPlistWriter::utf16(const QString &text)
{
    // The length counts UTF-16 code units, not bytes, and each unit is written high byte first, so
    // "Ab" gives marker 0x62 and then 00 41 00 62.
    QByteArray object = marker(0x6, text.size());
    for (QChar c : text) {
        object.append(char(c.unicode() >> 8));
        object.append(char(c.unicode() & 0xFF));
    }
    return add(object);
}

int BinaryPlistWriter::array(const QList<int> &items)
{
    // Each item is an object number written as a 4-byte reference, matching the reference size
    // that bytes puts in the trailer.
    QByteArray object = marker(0xA, items.size());
    for (int item : items)
        object.append(bigEndian32(quint32(item)));
    return add(object);
}

int BinaryPlistWriter::dict(const QList<int> &keys, const QList<int> &values)
{
    // The marker's count comes from keys alone; all key references come first, then all value
    // references, and pairs match by position.
    QByteArray object = marker(0xD, keys.size());
    for (int key : keys)
        object.append(bigEndian32(quint32(key)));
    for (int value : values)
        object.append(bigEndian32(quint32(value)));
    return add(object);
}

int BinaryPlistWriter::claiming(int type, qsizetype length, const QByteArray &stored)
{
    // Marker and contents are joined without comparing stored with length, so the object can claim
    // more data than it holds.
    return add(marker(type, length) + stored);
}

int BinaryPlistWriter::sameAs(int object)
{
    // Records the number that add is about to return, then adds an empty body so that bytes writes
    // no data for this object.
    m_sameAs.insert(int(m_objects.size()), object);
    return add(QByteArray());
}

QByteArray BinaryPlistWriter::bytes(int top) const
{
    QByteArray data("bplist00");
    QList<quint32> starts;
    QByteArray offsets;
    for (int object = 0; object < m_objects.size(); ++object) {
        // A sameAs object copies the start of the object it names, which must have a lower number
        // because starts is filled only up to the current object.
        starts.append(m_sameAs.contains(object) ? starts[m_sameAs.value(object)] : quint32(data.size()));
        offsets.append(bigEndian32(starts.back()));
        data.append(m_objects[object]);
    }
    const quint32 tableOffset = quint32(data.size());
    data.append(offsets);
    // Trailer: 6 unused bytes, then the offset size and the reference size, then three 8-byte
    // big-endian numbers (object count, root object, offset-table start), each with its high 4
    // bytes zero.
    data.append(QByteArray(6, '\0'));
    data.append(char(referenceSize));
    data.append(char(referenceSize));
    data.append(QByteArray(4, '\0') + bigEndian32(quint32(m_objects.size())));
    data.append(QByteArray(4, '\0') + bigEndian32(quint32(top)));
    data.append(QByteArray(4, '\0') + bigEndian32(tableOffset));
    return data;
}

QByteArray BinaryPlistWriter::nestedArrays(int levels, int width)
{
    BinaryPlistWriter writer;
    // With levels 2 and width 3, object 0 is "leaf", object 1 is an array of three references to
    // 0, and object 2 is an array of three references to 1, which becomes the root. The object
    // count is always levels + 1, whatever the width.
    int below = writer.ascii("leaf");
    for (int level = 0; level < levels; ++level)
        below = writer.array(QList<int>(width, below));
    return writer.bytes(below);
}
