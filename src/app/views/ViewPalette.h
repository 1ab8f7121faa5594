#pragma once

#include "presentation/ColorScheme.h"

#include <QPalette>

// The application palette of each colour scheme: one set of colours for the views, the
// controls and the menus, with disabled colours of their own (dimmed text, flat buttons)
// and inactive ones (a paler selection).
namespace ViewPalette {

QPalette palette(ColorScheme scheme);
// Dark when the palette's window colour is darker than mid-grey.
ColorScheme schemeOf(const QPalette &palette);

} // namespace ViewPalette
