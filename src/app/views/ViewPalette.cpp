#include "views/ViewPalette.h"

namespace {

struct Entry {
    QPalette::ColorRole role;
    QRgb light;
    QRgb dark;
};

// Active colours. The dark scheme's buttons and fields are lighter than its window, so
// that a button, an unticked box or an off switch stands out from the window around it.
const Entry activeColors[] = {
    {QPalette::Window, 0xececec, 0x1e1e1e},
    {QPalette::WindowText, 0x1d1d1f, 0xf2f2f2},
    {QPalette::Base, 0xffffff, 0x3a3a3c},
    {QPalette::AlternateBase, 0xf5f5f5, 0x323234},
    {QPalette::Text, 0x1d1d1f, 0xf2f2f2},
    {QPalette::PlaceholderText, 0x8e8e93, 0x98989d},
    {QPalette::Button, 0xfbfbfb, 0x505053},
    {QPalette::ButtonText, 0x1d1d1f, 0xf2f2f2},
    {QPalette::BrightText, 0xffffff, 0xffffff},
    {QPalette::Light, 0xffffff, 0x6c6c70},
    {QPalette::Midlight, 0xf2f2f2, 0x5c5c60},
    {QPalette::Mid, 0xb8b8bc, 0x48484c},
    {QPalette::Dark, 0x9a9a9e, 0x2a2a2c},
    {QPalette::Shadow, 0x6e6e72, 0x000000},
    {QPalette::Highlight, 0x007aff, 0x0a84ff},
    {QPalette::HighlightedText, 0xffffff, 0xffffff},
    {QPalette::Link, 0x0068da, 0x419cff},
    {QPalette::LinkVisited, 0x7a3fc4, 0xa97fe0},
    {QPalette::ToolTipBase, 0xfbfbfb, 0x3a3a3c},
    {QPalette::ToolTipText, 0x1d1d1f, 0xf2f2f2},
};

// Disabled: text dimmed towards the window, buttons flat in the window colour. A field (an
// unticked box) stays lighter than the tinted row of a blocked item, so it shows in the dark too.
const Entry disabledColors[] = {
    {QPalette::WindowText, 0xa2a2a6, 0x6a6a6e},
    {QPalette::Text, 0xa2a2a6, 0x6a6a6e},
    {QPalette::ButtonText, 0xa2a2a6, 0x6a6a6e},
    {QPalette::PlaceholderText, 0xc0c0c4, 0x545458},
    {QPalette::Base, 0xf2f2f2, 0x343437},
    {QPalette::Button, 0xe6e6e6, 0x2a2a2c},
    {QPalette::Light, 0xf2f2f2, 0x343436},
    {QPalette::Highlight, 0xc4c4c8, 0x48484c},
    {QPalette::HighlightedText, 0xf2f2f2, 0x8e8e93},
};

// Inactive (another window is active): the selection turns paler.
const Entry inactiveColors[] = {
    {QPalette::Highlight, 0x5ea7ff, 0x2f6fb8},
};

void setColors(QPalette &palette, QPalette::ColorGroup group, const Entry *begin, const Entry *end, bool dark)
{
    for (const Entry *entry = begin; entry != end; ++entry)
        palette.setColor(group, entry->role, QColor(dark ? entry->dark : entry->light));
}

} // namespace

namespace ViewPalette {

QPalette palette(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        setColors(palette, group, std::begin(activeColors), std::end(activeColors), dark);
    setColors(palette, QPalette::Disabled, std::begin(disabledColors), std::end(disabledColors), dark);
    setColors(palette, QPalette::Inactive, std::begin(inactiveColors), std::end(inactiveColors), dark);
    return palette;
}

ColorScheme schemeOf(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

} // namespace ViewPalette
