/*
 * Reads a freedesktop theme's index.theme into a list of folders, each with the range of sizes it
 * serves. A lookup scans those folders for the closest one in size that holds the named PNG or
 * SVG. readIconImage then draws the found file, rendering an SVG at the side and scaling other
 * formats through the reader. requestedIconSide turns a QML requested size into that side.
 */
#include "icons/IconTheme.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <limits>

namespace {

const QStringList iconExtensions = {QStringLiteral("png"), QStringLiteral("svg")};

// "Threshold" is the type a folder has when index.theme names none.
constexpr int defaultThreshold = 2;

} // namespace

IconTheme::IconTheme(const QString &name)
{
    const QString index = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons/%1/index.theme").arg(name));
    // With no index.theme the theme keeps no folders, so every lookup gives none.
    if (index.isEmpty())
        return;
    const QString root = QFileInfo(index).path();
    const QSettings settings(index, QSettings::IniFormat);
    // QSettings reads a comma-separated INI value as a string list.
    const QStringList folders = settings.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const auto key = [&folder](const char *field) { return folder + QLatin1Char('/') + QLatin1String(field); };
        const int size = settings.value(key("Size")).toInt();
        const QString type = settings.value(key("Type"), QStringLiteral("Threshold")).toString();
        // Min and max start equal to Size; Fixed folders, and any type besides Scalable and
        // Threshold, keep them so.
        Directory directory{root + QLatin1Char('/') + folder, size, size};
        if (type == QLatin1String("Scalable")) {
            directory.minSize = settings.value(key("MinSize"), size).toInt();
            directory.maxSize = settings.value(key("MaxSize"), size).toInt();
        } else if (type == QLatin1String("Threshold")) {
            const int threshold = settings.value(key("Threshold"), defaultThreshold).toInt();
            // With Size 16 and the default threshold 2, the folder serves 14 to 18.
            directory.minSize = size - threshold;
            directory.maxSize = size + threshold;
        }
        m_directories.append(directory);
    }
}

const IconTheme &IconTheme::adwaita()
{
    static const IconTheme theme(QStringLiteral("Adwaita"));
    return theme;
}

// Zero inside the range, otherwise the gap to its nearer end: a 14 to 18 folder is 6 from 24 and 4
// from 10.
int IconTheme::Directory::distance(int size) const
{
    if (size < minSize)
        return minSize - size;
    if (size > maxSize)
        return size - maxSize;
    return 0;
}

std::optional<QString> IconTheme::iconFile(const QString &name, int size) const
{
    std::optional<QString> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const Directory &directory : m_directories) {
        const int distance = directory.distance(size);
        // Only a strictly closer folder is tried, so among equally close folders the first listed
        // in index.theme wins.
        if (distance >= bestDistance)
            continue;
        // Within a folder, PNG is tried before SVG.
        for (const QString &extension : iconExtensions) {
            const QString file = directory.path + QLatin1Char('/') + name + QLatin1Char('.') + extension;
            if (QFileInfo::exists(file)) {
                best = file;
                bestDistance = distance;
                break;
            }
        }
        // An exact fit cannot be beaten, so the scan stops.
        if (bestDistance == 0)
            break;
    }
    return best;
}

QImage IconTheme::image(const QString &name, int size) const
{
    const std::optional<QString> file = iconFile(name, size);
    return file ? readIconImage(*file, size) : QImage();
}

int requestedIconSide(const QSize &requestedSize, int fallback)
{
    const int side = qMax(requestedSize.width(), requestedSize.height());
    // An empty or invalid size (for instance -1 by -1) gives the fallback; 42 by 30 gives 42.
    return side > 0 ? side : fallback;
}

QImage readIconImage(const QString &file, int size)
{
    if (file.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            return {};
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before the SVG is painted on
        // it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    QImageReader reader(file);
    // setScaledSize stretches the image to the square whatever the source's proportions.
    reader.setScaledSize(QSize(size, size));
    return reader.read();
}
