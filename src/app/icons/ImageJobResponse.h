#pragma once

#include <QImage>
#include <QQuickImageResponse>

#include <functional>

class QThreadPool;

// An image response whose image one job makes on a thread pool. The job runs in its own
// runnable, which hands the image back with a queued call: a response the engine has already
// deleted (a cancelled request) receives nothing.
class ImageJobResponse : public QQuickImageResponse {
    Q_OBJECT

public:
    ImageJobResponse(std::function<QImage()> job, QThreadPool &pool);

    QQuickTextureFactory *textureFactory() const override;

private:
    void finish(const QImage &image);

    QImage m_image;
};
