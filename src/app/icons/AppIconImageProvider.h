#pragma once

#include <QIcon>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

// The application's own icon for the drop zone (see appIconImage()), registered as
// "appicon"; the id is ignored:
//
//     Image { source: "image://appicon/main"; sourceSize: Qt.size(118, 118) }
//
// The main bundle is looked up and read on the provider's thread pool. The size defaults to
// 128 by 128.
class AppIconImageProvider : public QQuickAsyncImageProvider {
public:
    // The window icon (QGuiApplication::windowIcon()) is drawn here, on the GUI thread, at
    // its largest size.
    explicit AppIconImageProvider(const QIcon &windowIcon);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QImage m_windowIcon;
    QThreadPool m_pool;   // last: destroyed first, it waits for its jobs
};
