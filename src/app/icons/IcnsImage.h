#pragma once

#include <QByteArray>
#include <QImage>

// The contents of an .icns file drawn `size` by `size` pixels, from its smallest member at
// least that large (else its largest), through Qt's icns image plugin. Null when no member
// decodes (a corrupt file, or members in a compression Qt cannot read).
QImage readIcnsImage(const QByteArray &contents, int size);
