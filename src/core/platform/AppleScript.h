#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Apple Events scripting, as far as the system uses it: the one script that asks Finder
// to delete a list of items,
//
//     with timeout of <seconds> seconds
//         tell application "Finder"
//             delete {POSIX file "<path>", POSIX file "<path>" ...}
//         end tell
//     end timeout
//
// with the exact layout FinderTrashProvider writes (four and eight spaces of indent,
// single newlines, no trailing newline) and string literals in which only \\ and \"
// are escapes. Every other source fails to compile.
class AppleScript {
public:
    // Keys of the error dictionary.
    static inline const QString errorMessageKey = QStringLiteral("NSAppleScriptErrorMessage");
    static inline const QString errorNumberKey = QStringLiteral("NSAppleScriptErrorNumber");

    // The compiled script, or none when the source is not a script this stand-in knows.
    static std::optional<AppleScript> compile(const QString &source);

    qint64 timeoutSeconds() const { return m_timeoutSeconds; }
    // The paths of the POSIX file literals, unescaped, in script order.
    const QStringList &posixFiles() const { return m_posixFiles; }

    // Runs the script synchronously, as Finder would: moves the listed items, in order,
    // into the current user's Trash and stops at the first item that cannot be moved
    // (items moved before it stay moved). A Trash folder that cannot take items fails
    // the script, with the Trash's error, before any item is moved. Returns the error dictionary (message and
    // number) when the script failed, none when it succeeded.
    std::optional<QVariantMap> execute() const;

private:
    AppleScript(qint64 timeoutSeconds, QStringList posixFiles);

    qint64 m_timeoutSeconds;
    QStringList m_posixFiles;
};
