#pragma once

#include <QByteArray>

// libplist measures an ASCII text of a binary property list up to its first NUL, so the
// stored "com.nully.app\0x" would read as "com.nully.app". UTF-16 texts it reads with their
// stored length.
namespace BinaryPropertyListTexts {

// The list with every ASCII text that holds a NUL written again as UTF-16 after the other
// objects, so that libplist reads it whole; object numbers and references stay as they are.
// The data itself when no text holds a NUL or the table cannot be read. For lists whose
// shape was checked: a key with a NUL would abort libplist in either form.
QByteArray withStoredLengths(const QByteArray &data);

} // namespace BinaryPropertyListTexts
