/*
 * Writes and reads the main group of a desktop entry file as plain text. execValue and
 * escapedString each escape character by character for their own context, and line joins a key to
 * an escaped value. rawValue scans the lines, tracks which group it is in, and returns the first
 * matching key of the main group without unescaping it.
 */
#include "platform/DesktopEntry.h"

#include <QList>

namespace {

const QString mainGroup = QStringLiteral("[Desktop Entry]");

} // namespace

namespace DesktopEntry {

QString execValue(const QString &program)
{
    // Example: /opt/a$b 50%/run becomes "/opt/a\$b 50%%/run", quotes included.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString escapedString(const QString &value)
{
    QString escaped;
    // Only a space at index 0 becomes \s. Values are trimmed when read, as rawValue does, so a
    // leading space would otherwise be lost.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray line(const QString &key, const QString &value)
{
    return (key + QLatin1Char('=') + escapedString(value) + QLatin1Char('\n')).toUtf8();
}

std::optional<QString> rawValue(const QByteArray &contents, const QString &key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        // Lines are trimmed, so indented keys and headers still match and a value loses its outer
        // spaces.
        const QString text = QString::fromUtf8(rawLine).trimmed();
        if (text.startsWith(QLatin1Char('['))) {
            // Every header switches the state, so keys in other groups are skipped even when they
            // share a main-group key's name.
            inMainGroup = text == mainGroup;
            continue;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0 || text.left(equals).trimmed() != key)
            continue;
        // The first match wins, and any later duplicate is ignored.
        return text.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace DesktopEntry
