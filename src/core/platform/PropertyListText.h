#pragma once

#include <QByteArray>

#include <optional>

// What libplist leaves to its caller in reading XML: the text forms the platform reads and
// libplist does not, and a bound on nesting.
namespace PropertyListText {

// UTF-8 without a leading byte-order mark: a UTF-8 mark is dropped, UTF-16 with its mark
// (either byte order) is converted. Other data is returned as it is; none for UTF-16 that
// does not decode.
std::optional<QByteArray> withoutByteOrderMark(const QByteArray &data);

// Whether elements of the XML text nest deeper than `maxDepth`: libplist's parser recurses
// once per level and overflows the stack a few hundred thousand levels down. Comments and
// character data sections are skipped as the parser skips them.
bool nestsDeeperThan(const QByteArray &xml, int maxDepth);

} // namespace PropertyListText
