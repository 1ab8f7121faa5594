/*
 * Builds image URLs for the QML image providers: the host picks the provider, and the path or
 * query says what to draw.
 */
#include "views/Symbols.h"

#include <QUrlQuery>

QUrl Symbols::symbol(const QString &name, const QColor &color)
{
    QUrl url(QStringLiteral("image://symbol/") + name);
    QUrlQuery query;
    // HexArgb keeps the alpha, and the encoding stops the '#' from starting a fragment.
    query.addQueryItem(QStringLiteral("color"), QString::fromLatin1(QUrl::toPercentEncoding(color.name(QColor::HexArgb))));
    url.setQuery(query);
    return url;
}

QUrl Symbols::fileIcon(const QString &path)
{
    return QUrl(QStringLiteral("image://fileicon/") + QString::fromLatin1(QUrl::toPercentEncoding(path)));
}

QUrl Symbols::appIcon()
{
    return QUrl(QStringLiteral("image://appicon/main"));
}
