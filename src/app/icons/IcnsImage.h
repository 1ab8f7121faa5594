#pragma once

#include "platform/FileManager.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The contents of an .icns file drawn `size` by `size` pixels, from its smallest member at
// least that large (else its largest), through Qt's icns image plugin. Null when no member
// decodes (a corrupt file, or members in a compression Qt cannot read).
QImage readIcnsImage(const QByteArray &contents, int size);

// The largest icon file read, far above any real icon set.
inline constexpr qsizetype maximumIcnsFileSize = 16 * 1024 * 1024;

// The .icns file at `path` drawn as readIcnsImage() draws it. Only a regular file of at most
// maximumIcnsFileSize bytes is read, opened without blocking; anything else (a device, a
// FIFO, a larger or unreadable file) gives a null image and one line in the system log.
QImage readIcnsFile(const QString &path, int size, const FileManager &fileManager);
