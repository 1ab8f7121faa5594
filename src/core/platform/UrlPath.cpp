/*
 * Splits and joins paths as plain text; only realPlace() asks the system, through realpath().
 */
#include "platform/UrlPath.h"

#include <QFile>

#include <cstdlib>

namespace UrlPath {

namespace {

// Position of the dot before the extension, or -1: a leading or trailing dot starts none.
qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, ".profile" and "notes." have no extension, and "a.tar.gz" splits at its last
    // dot, giving "gz".
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

} // namespace

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // "a/b//" trims to "a/b" and gives "b"; with no slash, -1 + 1 takes the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString pathExtension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString deletingPathExtension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString displayName(const QString &path)
{
    const QString name = lastPathComponent(path);
    return pathExtension(name) == QLatin1String("app") ? deletingPathExtension(name) : name;
}

bool isStrictlyInside(const QString &path, const QString &folderPath)
{
    // The added "/" keeps "/a/bc" out of "/a/b", and keeps "/a/b" out of itself.
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    return path.startsWith(prefix);
}

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

std::optional<QString> realPlace(const QString &path)
{
    // A null buffer makes realpath() allocate the result, which is freed after decoding.
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString place = QFile::decodeName(resolved);
    std::free(resolved);
    return place;
}

} // namespace UrlPath
