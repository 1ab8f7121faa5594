#include "icons/AppIconImage.h"

#include "icons/IcnsImage.h"

QImage appIconImage(const Bundle &mainBundle, const QImage &windowIcon, int size)
{
    if (const auto file = mainBundle.resourcePath(QStringLiteral("AppIcon"), QStringLiteral("icns"))) {
        try {
            const QImage icon = readIcnsImage(mainBundle.fileManager().contentsOfFile(*file), size);
            if (!icon.isNull())
                return icon;
        } catch (const PlatformError &) {
            // Unreadable: the next source.
        }
    }
    if (!windowIcon.isNull())
        return windowIcon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage empty(size, size, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}
