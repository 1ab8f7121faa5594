/*
 * Exposes the application palette to QML as named colours and fonts. The constructor filters the
 * application's events, so each palette change emits changed and QML re-reads every property. Each
 * getter reads the current palette afresh, so no colour is cached. isDark derives the scheme from
 * the window colour, and the fixed system colours and opacities choose their light or dark value
 * from it.
 */
#include "views/ViewTheme.h"

#include "presentation/KorvaneTheme.h"
#include "views/ViewPalette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace {

// The size is in points but is applied as pixels by systemFont; the weight is a QFont weight.
struct TextStyle {
    int size;
    int weight;
};

// The platform's text styles, in points.
const QHash<QString, TextStyle> &textStyles()
{
    // Built once, on first use, and shared by every call.
    static const QHash<QString, TextStyle> styles{
        {QStringLiteral("title"), {22, QFont::Normal}},
        {QStringLiteral("title2"), {17, QFont::Normal}},
        {QStringLiteral("title3"), {15, QFont::Normal}},
        {QStringLiteral("headline"), {13, QFont::DemiBold}},
        {QStringLiteral("body"), {13, QFont::Normal}},
        {QStringLiteral("callout"), {12, QFont::Normal}},
        {QStringLiteral("subheadline"), {11, QFont::Normal}},
        {QStringLiteral("footnote"), {10, QFont::Normal}},
        {QStringLiteral("caption"), {10, QFont::Normal}},
    };
    return styles;
}

QColor paletteColor(QPalette::ColorRole role)
{
    // Always the Active group, so these colours do not dim when another window is active.
    return QGuiApplication::palette().color(QPalette::Active, role);
}

// The system colours in the light and the dark appearance.
QColor systemColor(bool dark, QColor light, QColor darkColor)
{
    return dark ? darkColor : light;
}

} // namespace

ViewTheme::ViewTheme(QObject *parent) : QObject(parent)
{
    // Palette changes reach the application object as an event.
    qGuiApp->installEventFilter(this);
}

bool ViewTheme::eventFilter(QObject *watched, QEvent *event)
{
    // Only the application's own palette change counts; every event still passes on, since the
    // base filter does not stop it.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    return QObject::eventFilter(watched, event);
}

bool ViewTheme::isDark() const
{
    return ViewPalette::schemeOf(QGuiApplication::palette()) == ColorScheme::dark;
}

QColor ViewTheme::primary() const
{
    return paletteColor(QPalette::WindowText);
}

QColor ViewTheme::secondary() const
{
    // The primary colour's alpha is scaled by 0.55 in the dark scheme and by 0.5 in the light one.
    return opacity(primary(), isDark() ? 0.55 : 0.5);
}

QColor ViewTheme::accent() const
{
    return paletteColor(QPalette::Highlight);
}

QColor ViewTheme::windowBackground() const
{
    return paletteColor(QPalette::Window);
}

QColor ViewTheme::controlBackground() const
{
    return paletteColor(QPalette::Base);
}

QColor ViewTheme::separator() const
{
    return opacity(primary(), isDark() ? 0.16 : 0.1);
}

QColor ViewTheme::red() const
{
    return systemColor(isDark(), QColor(255, 59, 48), QColor(255, 69, 58));
}

QColor ViewTheme::orange() const
{
    return systemColor(isDark(), QColor(255, 149, 0), QColor(255, 159, 10));
}

QColor ViewTheme::orangeText() const
{
    // Light: the system orange at 60 % of its brightness.
    return systemColor(isDark(), QColor(153, 89, 0), orange());
}

QColor ViewTheme::green() const
{
    return systemColor(isDark(), QColor(40, 205, 65), QColor(50, 215, 75));
}

QFont ViewTheme::textStyle(const QString &style, int weight) const
{
    // An unknown style falls back to body; for example, textStyle("nope", 700) gives 13 px at
    // weight 700.
    const TextStyle found = textStyles().value(style, textStyles().value(QStringLiteral("body")));
    return systemFont(found.size, weight < 0 ? found.weight : weight);
}

QFont ViewTheme::systemFont(int size, int weight) const
{
    QFont font = QGuiApplication::font();
    // A pixel size, so the table's point values become pixels.
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QColor ViewTheme::opacity(const QColor &color, qreal opacity) const
{
    QColor result = color;
    // Scales the existing alpha, so a colour already at 0.5 alpha ends at 0.25 with opacity 0.5.
    result.setAlphaF(float(color.alphaF() * opacity));
    return result;
}

QColor ViewTheme::dropTargetBackground(bool isTargeted) const
{
    return KorvaneTheme::dropTargetBackground(isTargeted, isDark() ? ColorScheme::dark : ColorScheme::light);
}
