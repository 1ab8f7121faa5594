#include "icons/IcnsImage.h"

#include "platform/SystemLog.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

namespace {

// Pixel sides of the icns member types, so that only the member drawn is decoded.
const QHash<QByteArray, int> memberSides = {
    {"is32", 16}, {"icp4", 16}, {"ic04", 16},
    {"il32", 32}, {"icp5", 32}, {"ic05", 32}, {"ic11", 32},
    {"ih32", 48},
    {"icp6", 64}, {"ic12", 64},
    {"it32", 128}, {"ic07", 128},
    {"ic08", 256}, {"ic13", 256},
    {"ic09", 512}, {"ic14", 512},
    {"ic10", 1024},
};

// Whether a member of side `side` serves `size` better than one of side `best` (0: none yet):
// any member at least `size` large beats a smaller one; among those at least that large the
// smaller wins, below it the larger.
bool servesBetter(int side, int best, int size)
{
    if (best == 0)
        return true;
    if ((side >= size) != (best >= size))
        return side >= size;
    return side >= size ? side < best : side > best;
}

int side(const QImage &image)
{
    return qMin(image.width(), image.height());
}

QImage decodeMember(QImageReader &reader, int index)
{
    return reader.jumpToImage(index) ? reader.read() : QImage();
}

// The best member by its type; when that one does not decode, the best of every member
// that does.
QImage bestMember(QImageReader &reader, int size)
{
    int bestIndex = -1;
    int bestSide = 0;
    for (int index = 0; index < reader.imageCount(); ++index) {
        const int memberSide = reader.jumpToImage(index) ? memberSides.value(reader.subType()) : 0;
        if (memberSide > 0 && servesBetter(memberSide, bestSide, size)) {
            bestIndex = index;
            bestSide = memberSide;
        }
    }
    if (bestIndex >= 0) {
        const QImage member = decodeMember(reader, bestIndex);
        if (!member.isNull())
            return member;
    }
    QImage best;
    for (int index = 0; index < reader.imageCount(); ++index) {
        const QImage member = decodeMember(reader, index);
        if (!member.isNull() && servesBetter(side(member), best.isNull() ? 0 : side(best), size))
            best = member;
    }
    return best;
}

} // namespace

QImage readIcnsImage(const QByteArray &contents, int size)
{
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "icns");
    const QImage best = bestMember(reader, size);
    if (best.isNull() || best.size() == QSize(size, size))
        return best;
    return best.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readIcnsFile(const QString &path, int size, const FileManager &fileManager)
{
    QByteArray contents;
    try {
        contents = fileManager.contentsOfRegularFile(path, maximumIcnsFileSize);
    } catch (const PlatformError &error) {
        SystemLog::write(QStringLiteral("Korvane: the icon file “%1” is not read: %2")
                             .arg(path, error.localizedDescription()));
        return {};
    }
    return readIcnsImage(contents, size);
}
