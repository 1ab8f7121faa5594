#include "platform/BinaryPropertyListTexts.h"

#include "platform/BinaryPropertyListObjectTable.h"

#include <QString>
#include <QtEndian>

#include <map>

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
    if (text.size() < 0xF) {
        object.append(char(utf16Marker | text.size()));
    } else {
        object.append(char(utf16Marker | 0xF));
        object.append(char(0x13)); // an 8-byte integer follows
        object.append(bigEndian64(uint64_t(text.size())));
    }
    for (const QChar c : text) {
        object.append(char(c.unicode() >> 8));
        object.append(char(c.unicode() & 0xFF));
    }
    return object;
}

} // namespace

QByteArray withStoredLengths(const QByteArray &data)
{
    BinaryPropertyListObjectTable table(data);
    if (!table.open())
        return data;
    std::map<uint64_t, QByteArray> rewritten;
    for (uint64_t index = 0; index < table.objectCount(); ++index) {
        const auto object = table.object(index);
        if (!object || object->type != BinaryPropertyListObjectTable::asciiText)
            continue;
        const auto bytes = table.textBytes(index);
        if (bytes && bytes->contains('\0'))
            rewritten.emplace(index, utf16Object(*bytes));
    }
    if (rewritten.empty())
        return data;

    QByteArray result = data.first(table.offsetTable());
    std::map<uint64_t, uint64_t> movedTo;
    for (const auto &[index, object] : rewritten) {
        movedTo.emplace(index, uint64_t(result.size()));
        result.append(object);
    }
    const uint64_t offsetTable = uint64_t(result.size());
    for (uint64_t index = 0; index < table.objectCount(); ++index) {
        const auto moved = movedTo.find(index);
        result.append(bigEndian64(moved != movedTo.end() ? moved->second : *table.offset(index)));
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
