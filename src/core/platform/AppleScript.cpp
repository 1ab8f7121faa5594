/*
 * Parses the single Finder delete script that the system writes, and runs it by moving the listed
 * files into the user's Trash. ScriptParser is a forward-only cursor: compile calls its matchers
 * in grammar order and returns none at the first mismatch, so any difference in spacing, newlines
 * or escaping rejects the whole source. execute then applies the parsed paths to Trash, in order,
 * and turns a platform error into an error dictionary carrying one of two Apple Events error
 * numbers.
 */
#include "platform/AppleScript.h"

#include "platform/FileManager.h"
#include "platform/Trash.h"

#include <cerrno>

namespace {

// Apple Events error numbers the script reports.
constexpr int objectNotFoundError = -1728;
constexpr int eventFailedError = -10000;

// A cursor over the source that either matches what the grammar expects next or fails.
class ScriptParser {
public:
    explicit ScriptParser(const QString &source) : m_source(source) {}

    bool literal(QLatin1StringView text)
    {
        // Matches only at the current position and leaves the position unchanged on a mismatch, so
        // a caller can go on to try a different literal.
        if (!QStringView(m_source).mid(m_position).startsWith(text))
            return false;
        m_position += text.size();
        return true;
    }

    bool atEnd() const { return m_position == m_source.size(); }

    std::optional<qint64> integer()
    {
        // Accepts an optional minus sign followed by ASCII digits only, since isDigit alone would
        // also admit other Unicode digits; a lone "-" or an empty run fails in toLongLong.
        const qsizetype start = m_position;
        if (m_position < m_source.size() && m_source[m_position] == QLatin1Char('-'))
            ++m_position;
        while (m_position < m_source.size() && m_source[m_position].isDigit()
               && m_source[m_position].unicode() < 128)
            ++m_position;
        // Only the plain decimal form: no leading zeros, no "-0".
        const QStringView text = QStringView(m_source).mid(start, m_position - start);
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Printing the value back must reproduce the text, which rejects leading zeros and "-0":
        // "007" parses to 7 but prints as "7". Values beyond the qint64 range fail already in
        // toLongLong.
        if (!ok || QString::number(value) != text)
            return std::nullopt;
        return value;
    }

    // A double-quoted string in which \\ stands for a backslash and \" for a quote.
    std::optional<QString> stringLiteral()
    {
        if (!literal(QLatin1StringView("\"")))
            return std::nullopt;
        QString text;
        while (m_position < m_source.size()) {
            // A quote ends the literal. A backslash must be followed by a backslash or a quote, so
            // the source "a\\b" gives a\b, and any other escape fails.
            const QChar c = m_source[m_position++];
            if (c == QLatin1Char('"'))
                return text;
            if (c != QLatin1Char('\\')) {
                text += c;
                continue;
            }
            if (m_position == m_source.size())
                return std::nullopt;
            const QChar escaped = m_source[m_position++];
            if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('"'))
                return std::nullopt;
            text += escaped;
        }
        // Reaching the end of the source before a closing quote fails.
        return std::nullopt;
    }

private:
    // Only a reference is held, so the source must outlive the parser; compile keeps both in one
    // scope.
    const QString &m_source;
    qsizetype m_position = 0;
};

// Builds the error dictionary under the message and number keys declared in AppleScript.
QVariantMap scriptError(const QString &message, int number)
{
    return {{AppleScript::errorMessageKey, message}, {AppleScript::errorNumberKey, number}};
}

} // namespace

AppleScript::AppleScript(qint64 timeoutSeconds, QStringList posixFiles)
    : m_timeoutSeconds(timeoutSeconds), m_posixFiles(std::move(posixFiles))
{
}

std::optional<AppleScript> AppleScript::compile(const QString &source)
{
    ScriptParser parser(source);
    if (!parser.literal(QLatin1StringView("with timeout of ")))
        return std::nullopt;
    const std::optional<qint64> timeout = parser.integer();
    if (!timeout || !parser.literal(QLatin1StringView(" seconds\n    tell application \"Finder\"\n"
                                                      "        delete {")))
        return std::nullopt;
    QStringList files;
    // The do-while requires at least one POSIX file entry, so an empty list "{}" does not compile.
    do {
        if (!parser.literal(QLatin1StringView("POSIX file ")))
            return std::nullopt;
        std::optional<QString> path = parser.stringLiteral();
        if (!path)
            return std::nullopt;
        files.append(*path);
    } while (parser.literal(QLatin1StringView(", ")));
    // atEnd rejects any trailing text, including a trailing newline.
    if (!parser.literal(QLatin1StringView("}\n    end tell\nend timeout")) || !parser.atEnd())
        return std::nullopt;
    return AppleScript(*timeout, std::move(files));
}

std::optional<QVariantMap> AppleScript::execute() const
{
    // The Trash is found from the current user's home folder each time the script runs.
    const Trash trash(FileManager::defaultManager()->homeDirectoryForCurrentUser());
    // A Trash that cannot take items fails the script before any item is looked at.
    try {
        trash.ensureExists();
    } catch (const PlatformError &error) {
        return scriptError(QStringLiteral("Finder got an error: %1").arg(error.localizedDescription()),
                           eventFailedError);
    }
    for (const QString &path : m_posixFiles) {
        try {
            trash.moveItem(path);
        } catch (const PlatformError &error) {
            const PlatformError *posix = error.underlyingError();
            // Only a missing file (ENOENT in the underlying error) maps to object-not-found, with
            // the path in the message; every other failure gets the event-failed number and the
            // error's description.
            if (posix && posix->code() == ENOENT)
                return scriptError(QStringLiteral("Finder got an error: Can’t get POSIX file \"%1\".")
                                       .arg(path),
                                   objectNotFoundError);
            return scriptError(QStringLiteral("Finder got an error: %1").arg(error.localizedDescription()),
                               eventFailedError);
        }
    }
    // None means success, after every listed path has been moved.
    return std::nullopt;
}
