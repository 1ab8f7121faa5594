#pragma once

#include "ControllerHarness.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// The real main window over a controller harness, offscreen with the software scene graph,
// driven as a person would: clicks on controls found by object name, key presses.
class ViewHarness {
public:
    // The palette the window starts in: the light one, or the application's as it is.
    enum class StartPalette { light, current };

    explicit ViewHarness(ControllerHarness &controller, StartPalette palette = StartPalette::light);
    // Starts the controller, then the window, and waits until the applications are listed;
    // null when the window could not be loaded.
    static std::unique_ptr<ViewHarness> started(ControllerHarness &controller);
    // Ends the engine and lets the objects it handed to deferred deletion go.
    ~ViewHarness();

    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine &engine() const { return *m_engine; }
    KorvaneViewModel &model() const { return *m_controller.model; }

    // The visible item of that name in the main window (or its sheet), else null.
    QQuickItem *item(const QString &objectName) const;
    // The same, waiting up to five seconds for it to appear.
    QQuickItem *waitForItem(const QString &objectName) const;
    // Any object of that name under the main window: actions, menus, windows.
    QObject *object(const QString &objectName) const;
    // The settings window and an item in it.
    QQuickWindow *settingsWindow() const;
    QQuickItem *settingsItem(const QString &objectName) const;

    void click(QQuickItem *item) const;
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Presses Tab (at most 60 times) until the item has the keyboard focus; whether it got it.
    bool tabTo(QQuickItem *item) const;
    // Whether the item's focus ring (its own, or the nearest ancestor's) is drawn now where
    // `before`, a picture of the window, shows none.
    bool focusRingDrawn(QQuickItem *item, const QImage &before) const;
    // Moves the pointer onto the middle of the item and returns the tooltip that shows there
    // once every tooltip's delay has passed; empty when none shows.
    QString toolTipOver(QQuickItem *item) const;
    // Triggers the menu command of that name, as choosing it in the menu does.
    void command(const QString &objectName) const;
    // Opens the menu of that name: the pointer moves onto its title in the menu bar, then clicks.
    void openMenu(const QString &menuName) const;

    // The accessible name an item carries.
    static QString accessibleName(QObject *item);
    // Any other accessible property it carries ("role", "checkable", "checked", ...).
    static QVariant accessibleProperty(QObject *item, const char *name);
    // The contrast ratio of two colours by their relative luminance (1 to 21).
    static double contrast(const QColor &one, const QColor &other);
    // The colour painted over `under`, at the colour's own opacity.
    static QColor blended(const QColor &over, const QColor &under);
    // The part of the item's area that is drawn in something other than its background (the
    // colour of its top-left pixel), as the window shows it now.
    static QRect drawnBounds(QQuickItem *item);

    // Writes the window (or the settings window) as "<name>-light.png" and "<name>-dark.png"
    // into the build folder's view screenshots, each in its palette.
    void saveScreens(const QString &name, QQuickWindow *window = nullptr) const;

    // Writes the item and its surroundings without the keyboard focus and, beside it, with the
    // focus reached by Tab, as "<name>-light.png" and "<name>-dark.png"; whether the focused
    // picture differs from the other in both palettes.
    bool saveFocusPair(const QString &name, QQuickItem *item) const;

    static void usePalette(bool dark);

private:
    ControllerHarness &m_controller;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
