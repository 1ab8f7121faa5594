#pragma once

#include <QByteArray>

#include <cstdint>

// The shape of a binary property list, read from its object table before libplist builds
// the tree: libplist copies an object once for every reference to it and recurses once per
// level, so a few hundred bytes can expand to gigabytes or overflow the stack.
namespace BinaryPropertyListShape {

// Whether the data starts like a binary property list.
bool isBinary(const QByteArray &data);

// Whether the expanded tree holds at most `maxNodes` nodes (dictionary keys included), nests
// at most `maxDepth` arrays and dictionaries, refers to no object from inside itself and has
// no dictionary key with a NUL (libplist aborts on reading one). A table that cannot be
// followed answers false.
bool isWithinBounds(const QByteArray &data, uint64_t maxNodes, uint64_t maxDepth);

} // namespace BinaryPropertyListShape
