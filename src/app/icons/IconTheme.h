#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// One installed freedesktop icon theme, found under the XDG data folders and described by
// its index.theme. Only the theme itself is searched (not the themes it inherits). It never
// changes after construction, so any thread may look icons up.
class IconTheme {
public:
    explicit IconTheme(const QString &name);

    // The Adwaita theme, read once.
    static const IconTheme &adwaita();

    // The file (PNG or SVG) of the icon `name` in the theme folder whose sizes come closest to
    // `size` pixels; none when the theme has no such icon.
    std::optional<QString> iconFile(const QString &name, int size) const;

    // The icon `name` drawn `size` by `size` pixels; null when it is missing or unreadable.
    QImage image(const QString &name, int size) const;

private:
    // A folder of icons and the range of sizes it serves without scaling.
    struct Directory {
        QString path;
        int minSize;
        int maxSize;

        int distance(int size) const;
    };

    QList<Directory> m_directories;
};

// The side of the square an icon is drawn in for a requested size: its larger side, or
// `fallback` when the request names no size.
int requestedIconSide(const QSize &requestedSize, int fallback);

// The image file drawn `size` by `size` pixels (an SVG at that size, others scaled to it);
// null when it cannot be read.
QImage readIconImage(const QString &file, int size);
