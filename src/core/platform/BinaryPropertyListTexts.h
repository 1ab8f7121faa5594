#pragma once

#include <QByteArray>

#include <optional>

// libplist measures an ASCII text of a binary property list up to its first NUL, so the
// stored "com.nully.app\0x" would read as "com.nully.app". UTF-16 texts it reads with their
// stored length.
namespace BinaryPropertyListTexts {

// The list with every ASCII text that holds a NUL written again as UTF-16 after the other
// objects, so that libplist reads it whole; object numbers and references stay as they are.
// An object is read and written once, however many entries of the offset table name it.
// The data itself when no text holds a NUL or the table cannot be read; none when the
// rewritten list would pass `maxSize` bytes. For lists whose shape was checked: a key with
// a NUL would abort libplist in either form.
std::optional<QByteArray> withStoredLengths(const QByteArray &data, qsizetype maxSize);

} // namespace BinaryPropertyListTexts
