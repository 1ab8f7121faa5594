/*
 * Turns an id such as name?color=#rrggbb into a symbolic icon. SymbolTable maps the name to an
 * Adwaita SVG, which is drawn at the requested side, given its badge when the table names one,
 * then tinted. Each failure logs under korvane.icons.symbol and returns a null image.
 */
#include "icons/SymbolImageProvider.h"

#include "icons/IconTheme.h"
#include "icons/SymbolTable.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPainter>
#include <QUrlQuery>

namespace {

Q_LOGGING_CATEGORY(symbolLog, "korvane.icons.symbol")

constexpr int defaultSize = 16;

// Paints every visible pixel in the colour, keeping each pixel's coverage.
void recolour(QImage &image, const QColor &colour)
{
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
}

// Draws the badge over the lower trailing corner of the image, with a clear margin round it
// so that both shapes stay readable.
void drawBadge(QImage &image, const QString &badgeFile)
{
    // The badge takes five eighths of the width, so a 16 pixel icon gets a 10 pixel badge with a 1
    // pixel margin (16 / 16).
    const int side = image.width() * 5 / 8;
    const QImage badge = readIconImage(badgeFile, side);
    const QRect place(image.width() - side, image.height() - side, side, side);
    const int margin = qMax(1, image.width() / 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear mode erases a disc one margin wider than the badge from the icon, and the badge is
    // then drawn into that gap.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(place.adjusted(-margin, -margin, margin, margin));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(place, badge);
}

} // namespace

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype queryStart = id.indexOf(QLatin1Char('?'));
    // When there is no '?', queryStart is -1 and left(-1) returns the whole id.
    const QString symbol = id.left(queryStart);
    const QString colourText = queryStart < 0 ? QString()
        : QUrlQuery(id.mid(queryStart + 1)).queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);

    const std::optional<QString> file = SymbolTable::iconFile(symbol);
    if (!file) {
        qCWarning(symbolLog) << "no icon for the symbol" << symbol;
        return {};
    }
    // An empty text gives an invalid colour, which the check below accepts, leaving the theme's
    // own colour.
    const QColor colour(colourText);
    if (!colourText.isEmpty() && !colour.isValid()) {
        qCWarning(symbolLog) << "unreadable colour" << colourText << "for the symbol" << symbol;
        return {};
    }

    QImage image = readIconImage(*file, requestedIconSide(requestedSize, defaultSize));
    if (image.isNull()) {
        qCWarning(symbolLog) << "unreadable icon" << *file << "for the symbol" << symbol;
        return {};
    }
    if (const std::optional<QString> badge = SymbolTable::badgeFile(symbol))
        drawBadge(image, *badge);
    if (colour.isValid())
        recolour(image, colour);
    *size = image.size();
    return image;
}
