#pragma once

#include "presentation/ColorScheme.h"

#include <QColor>

// Colours of the drop screen, taken from the application palette.
namespace KorvaneTheme {

// The drop zone's fill: the accent colour while a drag is over it, otherwise the control
// background colour (transparent in the light scheme).
QColor dropTargetBackground(bool isTargeted, ColorScheme colorScheme);

} // namespace KorvaneTheme
