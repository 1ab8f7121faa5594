#pragma once

#include <QByteArray>

#include <cstdint>

// The shape of a binary property list, read from its object table before libplist builds
// the tree: libplist copies an object once for every reference to it and recurses once per
// level, so a few hundred bytes can expand to gigabytes or overflow the stack, and one text
// named by many references to megabytes of copies.
namespace BinaryPropertyListShape {

// Whether the data starts like a binary property list.
bool isBinary(const QByteArray &data);

enum class Verdict {
    withinBounds,
    tooManyNodes,   // the expanded tree holds more than `maxNodes` nodes, dictionary keys included
    tooMuchContent, // its texts and data hold more than `maxContentSize` bytes as stored
    tooDeep,        // it nests more than `maxDepth` arrays and dictionaries
    selfReference,  // an object refers to itself from inside
    keyWithNul,     // a dictionary key holds a NUL (libplist aborts on reading one)
    unreadable,     // the table cannot be followed
};

Verdict verdict(const QByteArray &data, uint64_t maxNodes, uint64_t maxDepth, uint64_t maxContentSize);

} // namespace BinaryPropertyListShape
