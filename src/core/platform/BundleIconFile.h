#pragma once

#include "platform/Bundle.h"

#include <QString>

#include <optional>

// The bundle's .icns file: Contents/Resources/<CFBundleIconFile>, with ".icns" added when
// the name lacks it. None when the key is absent or empty, when it names anything but a
// plain file name (the icon never comes from outside Resources), or when the file is missing.
std::optional<QString> bundleIconFile(const Bundle &bundle);
