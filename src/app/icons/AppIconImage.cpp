/*
 * Tries the application icon's sources in turn: the main bundle's AppIcon.icns read at the asked
 * side, then the window icon, then a transparent square of that side.
 */
#include "icons/AppIconImage.h"

#include "icons/IcnsImage.h"

QImage appIconImage(const Bundle &mainBundle, const QImage &windowIcon, int size)
{
    if (const auto file = mainBundle.resourcePath(QStringLiteral("AppIcon"), QStringLiteral("icns"))) {
        const QImage icon = readIcnsFile(*file, size, mainBundle.fileManager());
        if (!icon.isNull())
            return icon;
    }
    // KeepAspectRatio means a non-square window icon comes back shorter than `size` on one side.
    if (!windowIcon.isNull())
        return windowIcon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage empty(size, size, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}
