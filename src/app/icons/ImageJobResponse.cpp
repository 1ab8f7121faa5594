/*
 * Runs an image job on a thread pool and hands the result to the response on the response's own
 * thread. The runnable emits done from the pool, and the queued connection calls finish, which
 * stores the image and emits finished.
 */
#include "icons/ImageJobResponse.h"

#include <QRunnable>
#include <QThreadPool>

namespace {

class ImageJob : public QObject, public QRunnable {
    Q_OBJECT

public:
    explicit ImageJob(std::function<QImage()> job)
        : m_job(std::move(job))
    {
    }

    void run() override { emit done(m_job()); }

signals:
    void done(const QImage &image);

private:
    std::function<QImage()> m_job;
};

} // namespace

ImageJobResponse::ImageJobResponse(std::function<QImage()> job, QThreadPool &pool)
{
    auto *runnable = new ImageJob(std::move(job));
    connect(runnable, &ImageJob::done, this, &ImageJobResponse::finish, Qt::QueuedConnection);
    // QRunnable's autoDelete is on by default, so the pool deletes the job once run() returns.
    pool.start(runnable);
}

QQuickTextureFactory *ImageJobResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

void ImageJobResponse::finish(const QImage &image)
{
    m_image = image;
    emit finished();
}

#include "ImageJobResponse.moc"
