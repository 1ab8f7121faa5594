#pragma once

#include "platform/FileManager.h"

#include <QImage>
#include <QString>

// The icon of the file at `path`, `size` by `size` pixels: a .app bundle's own icon
// (Contents/Resources/<CFBundleIconFile>); else the Adwaita icon for a folder or for the
// file's type; else the generic one ("application-x-executable" for a bundle,
// "text-x-generic" otherwise, a missing path included). Reads the disk: never call it on the
// GUI thread.
QImage fileIcon(const QString &path, int size, const FileManager &fileManager);
