#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// The object table of a binary property list ("bplist00"): its trailer, its offsets and
// the objects they name, read without leaving the data. What cannot be read is none.
class BinaryPropertyListObjectTable {
public:
    // Object types, the high half of an object's marker byte.
    enum Type : uint8_t {
        dataObject = 0x4,
        asciiText = 0x5,
        utf16Text = 0x6,
        arrayObject = 0xA,
        setObject = 0xC,
        dictObject = 0xD,
    };

    struct Object {
        uint8_t type;
        uint64_t length;          // characters of a text, entries of a container
        qsizetype contentOffset;  // where the characters or references begin
    };

    struct References {
        std::vector<uint64_t> objects; // a dictionary's keys first, then its values
        size_t keyCount = 0;
    };

    // The data must outlive the table.
    explicit BinaryPropertyListObjectTable(const QByteArray &data) : m_data(data) {}

    // Reads the trailer; false when it does not describe a table inside the data.
    bool open();
    uint64_t objectCount() const { return m_objectCount; }
    uint64_t topObject() const { return m_topObject; }
    qsizetype referenceSize() const { return m_referenceSize; }
    // Where the offsets begin; every object lies before.
    qsizetype offsetTable() const { return m_offsetTable; }

    // Where the object's marker byte lies, as the offset table says.
    std::optional<uint64_t> offset(uint64_t index) const;
    std::optional<Object> object(uint64_t index) const;
    // The stored bytes of a text object, one or two a character; none for any other object
    // and for a text that runs past the objects.
    std::optional<QByteArrayView> textBytes(uint64_t index) const;
    // The bytes of the list that a text's characters or a data object's contents take; 0 for
    // any other object and for contents that run past the objects.
    uint64_t contentSize(uint64_t index) const;
    // The objects an array, set or dictionary refers to; none for any other object. None
    // too when the object cannot be read.
    std::optional<References> references(uint64_t index) const;
    // Whether the object is a text holding a NUL; none when it cannot be read.
    std::optional<bool> isTextWithNul(uint64_t index) const;

private:
    std::optional<uint64_t> bigEndian(qsizetype offset, qsizetype size) const;

    const QByteArray &m_data;
    qsizetype m_offsetSize = 0;
    qsizetype m_referenceSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    qsizetype m_offsetTable = 0;
};
