/*
 * Reads the application palette on every call, so a palette change shows on the next call; the
 * scheme only chooses the alpha.
 */
#include "KorvaneTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace KorvaneTheme {

QColor dropTargetBackground(bool isTargeted, ColorScheme colorScheme)
{
    const bool dark = colorScheme == ColorScheme::dark;
    const QPalette palette = QGuiApplication::palette();
    QColor color = palette.color(isTargeted ? QPalette::Highlight : QPalette::Base);
    if (isTargeted)
        color.setAlphaF(dark ? 0.18f : 0.08f);
    else
        color.setAlphaF(dark ? 0.22f : 0.0f);
    return color;
}

} // namespace KorvaneTheme
