#pragma once

#include "platform/Bundle.h"

#include <QImage>

// The application's own icon, `size` by `size` pixels: the main bundle's
// Contents/Resources/AppIcon.icns; else the window icon; else a transparent image of that
// size. Reads the disk: never call it on the GUI thread.
QImage appIconImage(const Bundle &mainBundle, const QImage &windowIcon, int size);
