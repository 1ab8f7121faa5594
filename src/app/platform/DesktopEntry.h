#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The few parts of a freedesktop.org desktop entry file that the login-item stand-in
// writes and reads back: the "[Desktop Entry]" group with string keys.
namespace DesktopEntry {

// An Exec value that runs exactly `program` with no arguments: the path in double quotes
// with '"', '`', '$' and '\' escaped, and '%' doubled so it is no field code.
QString execValue(const QString &program);

// A value in the file's string form: '\' as "\\", newline, tab and carriage return as
// "\n", "\t", "\r", and a leading space as "\s".
QString escapedString(const QString &value);

// The line "key=value" with the value in its string form.
QByteArray line(const QString &key, const QString &value);

// The raw (still escaped) value of `key` in the "[Desktop Entry]" group, if present.
std::optional<QString> rawValue(const QByteArray &contents, const QString &key);

} // namespace DesktopEntry
