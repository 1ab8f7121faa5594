#include "icons/IcnsImage.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Whether `candidate` serves `size` better than `best`: any member at least `size` large
// beats a smaller one; among those at least that large the smaller wins, below it the larger.
bool servesBetter(const QImage &candidate, const QImage &best, int size)
{
    if (best.isNull())
        return true;
    const int side = qMin(candidate.width(), candidate.height());
    const int bestSide = qMin(best.width(), best.height());
    if ((side >= size) != (bestSide >= size))
        return side >= size;
    return side >= size ? side < bestSide : side > bestSide;
}

} // namespace

QImage readIcnsImage(const QByteArray &contents, int size)
{
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "icns");
    QImage best;
    for (int index = 0; index < reader.imageCount(); ++index) {
        if (!reader.jumpToImage(index))
            continue;
        const QImage member = reader.read();
        if (!member.isNull() && servesBetter(member, best, size))
            best = member;
    }
    if (best.isNull() || best.size() == QSize(size, size))
        return best;
    return best.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
