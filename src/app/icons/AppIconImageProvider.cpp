/*
 * Serves the application icon to QML off the GUI thread. The window icon is rasterised once, at
 * construction, and each request hands a copy of that image to a job on the provider's pool, which
 * calls appIconImage() there.
 */
#include "icons/AppIconImageProvider.h"

#include "icons/AppIconImage.h"
#include "icons/IconTheme.h"
#include "icons/ImageJobResponse.h"

namespace {

constexpr int defaultSize = 128;

// Larger than any icon member, so the icon's largest size is drawn.
constexpr int largestIconSide = 1024;

QImage largestImage(const QIcon &icon)
{
    if (icon.isNull())
        return {};
    // actualSize never exceeds the icon's own members, so this bound yields the largest member's
    // size.
    const QSize size = icon.actualSize(QSize(largestIconSide, largestIconSide));
    return icon.pixmap(size).toImage();
}

} // namespace

AppIconImageProvider::AppIconImageProvider(const QIcon &windowIcon)
    : m_windowIcon(largestImage(windowIcon))
{
}

QQuickImageResponse *AppIconImageProvider::requestImageResponse(const QString &, const QSize &requestedSize)
{
    const int size = requestedIconSide(requestedSize, defaultSize);
    // Copied into the lambda, so the job on the pool holds its own image and never reads the
    // provider's member.
    const QImage windowIcon = m_windowIcon;
    return new ImageJobResponse([windowIcon, size] { return appIconImage(Bundle::mainBundle(), windowIcon, size); },
                                m_pool);
}
