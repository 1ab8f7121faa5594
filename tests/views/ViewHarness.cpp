/*
 * Drives the application's QML main window in view tests: it builds an engine over the
 * controller's model, shows the window, and then finds items, sends input and grabs images of what
 * is drawn. Items are found by walking the visible item tree, while actions and the settings
 * window are found as object children. started() starts the model before the views are built and
 * waits for the inventory to load. Colour helpers compute contrast ratios and alpha blends, and
 * the save helpers write light and dark screenshots.
 */
#include "ViewHarness.h"

#include "HangBound.h"
#include "views/ViewEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QStyleHints>
#include <QTest>

#include <cmath>

namespace {

// Searches the visual tree: delegates and popup contents have no object parent to find
// them by.
QQuickItem *visibleItem(QQuickItem *root, const QString &objectName)
{
    // An invisible item prunes its whole subtree, so a hidden item or any of its children is never
    // returned, even if its name matches.
    if (!root->isVisible())
        return nullptr;
    // Depth-first and parent before children, so with duplicate names the first visible one in
    // child order wins.
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = visibleItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

ViewHarness::ViewHarness(ControllerHarness &controller, StartPalette palette) : m_controller(controller)
{
    // Only the light start forces a palette; otherwise the scheme is left as it is.
    if (palette == StartPalette::light)
        usePalette(false);
    // The test is no bundle: the drop zone shows the window icon, here the built one.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(KORVANE_BUNDLE_DIR "/Contents/Resources/AppIcon.icns")));
    // Done before the engine is made and the main window is loaded.
    ViewEngine::useStyle();
    // Controls follow the pointer as on a desktop; the offscreen platform turns hovering off.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    ViewEngine::install(*m_engine);
    // Set before load() so the root window has the model when it is created.
    m_engine->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(controller.model.get())}});
    m_engine->load(ViewEngine::mainWindowURL());
    // If loading fails, m_window stays null, every lookup then returns null, and started() returns
    // nullptr.
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    if (m_window) {
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window))
            qWarning("the main window was not exposed");
    }
}

ViewHarness::~ViewHarness()
{
    // The engine goes first, and then the deferred deletions its teardown posted are run, so no
    // QML object is left for a later test.
    m_engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::unique_ptr<ViewHarness> ViewHarness::started(ControllerHarness &controller)
{
    // The model is started before the views bind to it; the inventory wait is bounded by
    // hangBoundMs and only warns, so the harness is still returned.
    controller.model->startUp();
    auto views = std::make_unique<ViewHarness>(controller);
    if (!views->window())
        return nullptr;
    if (!QTest::qWaitFor([&] { return !controller.model->isInventoryLoading(); }, hangBoundMs))
        qWarning("the inventory is still loading");
    return views;
}

QQuickItem *ViewHarness::waitForItem(const QString &objectName) const
{
    QQuickItem *found = nullptr;
    // The assignment inside the predicate keeps the last lookup, which is nullptr after a timeout.
    if (!QTest::qWaitFor([&] { return (found = item(objectName)) != nullptr; }, hangBoundMs))
        qWarning("no visible item %s", qPrintable(objectName));
    return found;
}

QQuickItem *ViewHarness::item(const QString &objectName) const
{
    return m_window ? visibleItem(m_window->contentItem(), objectName) : nullptr;
}

QObject *ViewHarness::object(const QString &objectName) const
{
    // findChild searches object children recursively, so it reaches non-visual objects such as
    // actions, which item() cannot.
    return m_window ? m_window->findChild<QObject *>(objectName) : nullptr;
}

QQuickWindow *ViewHarness::settingsWindow() const
{
    return qobject_cast<QQuickWindow *>(object(QStringLiteral("settingsWindow")));
}

QQuickItem *ViewHarness::settingsItem(const QString &objectName) const
{
    QQuickWindow *settings = settingsWindow();
    return settings ? visibleItem(settings->contentItem(), objectName) : nullptr;
}

void ViewHarness::click(QQuickItem *item) const
{
    QVERIFY2(item, "no item to click");
    QQuickWindow *window = item->window();
    // Scene coordinates of the item's own window are used, so items in the settings window can be
    // clicked too.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void ViewHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(m_window, key, modifiers);
}

bool ViewHarness::tabTo(QQuickItem *item) const
{
    // At most 60 presses; returns false if focus never reaches the item.
    for (int press = 0; press < 60 && !item->hasActiveFocus(); ++press)
        QTest::keyClick(item->window(), Qt::Key_Tab);
    return item->hasActiveFocus();
}

bool ViewHarness::focusRingDrawn(QQuickItem *item, const QImage &before) const
{
    QQuickItem *ring = nullptr;
    // Climbs from the item through its ancestors, checking each one's direct children; the first
    // level that has a "focusRing" child stops the climb.
    for (QQuickItem *owner = item; owner && !ring; owner = owner->parentItem()) {
        for (QQuickItem *child : owner->childItems()) {
            if (child->objectName() == QLatin1String("focusRing"))
                ring = child;
        }
    }
    if (!ring || !ring->isVisible())
        return false;
    // `before` must be grabbed by the caller before focusing; the wait lets the ring paint.
    QTest::qWait(50);
    const QImage after = item->window()->grabWindow();
    // The ring's left edge, away from its rounded corners, must have changed colour.
    const QRect area = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).toRect();
    int changed = 0;
    const int edge = area.left() + 1;
    // One column, a pixel inside the left edge, with 6 px skipped at each end; for a 40 px ring
    // that is rows top+6 to top+32, 27 samples, and more than (40 - 12) / 2 = 14 must differ.
    for (int y = area.top() + 6; y < area.bottom() - 6; ++y) {
        // A sample outside either image fails the whole check.
        if (!before.valid(edge, y) || !after.valid(edge, y))
            return false;
        changed += before.pixel(edge, y) != after.pixel(edge, y) ? 1 : 0;
    }
    return changed > (area.height() - 12) / 2;
}

QString ViewHarness::toolTipOver(QQuickItem *item) const
{
    QQuickWindow *window = item->window();
    QTest::mouseMove(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    // Past the longest delay (600 ms) of every tooltip that the move set off.
    QTest::qWait(1200);
    // The attached tooltips share one instance, which the engine holds.
    auto *tip = m_engine->property("_q_QQuickToolTip").value<QObject *>();
    // An empty string means no tooltip was shown.
    return tip && tip->property("visible").toBool() ? tip->property("text").toString() : QString();
}

void ViewHarness::command(const QString &objectName) const
{
    QObject *action = object(objectName);
    QVERIFY2(action, qPrintable(objectName));
    QMetaObject::invokeMethod(action, "trigger");
}

void ViewHarness::openMenu(const QString &menuName) const
{
    // The pointer comes to rest on the title before the click, as a person's does.
    QQuickItem *title = item(menuName + QStringLiteral("Title"));
    QVERIFY2(title, "no menu title");
    QTest::mouseMove(m_window, title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
    click(title);
}

QString ViewHarness::accessibleName(QObject *item)
{
    return accessibleProperty(item, "name").toString();
}

QVariant ViewHarness::accessibleProperty(QObject *item, const char *name)
{
    // The Accessible attached object is a child of its item.
    for (QObject *child : item->children()) {
        // Matched by class name, since the attached type is not reachable here by its C++ type.
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property(name);
    }
    return {};
}

double ViewHarness::contrast(const QColor &one, const QColor &other)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double channel) {
            // Converts an sRGB channel to linear light before weighting.
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    // Always at least 1, whatever the order: white against black gives 1.05 / 0.05 = 21, and equal
    // colours give 1.
    return a > b ? a / b : b / a;
}

QColor ViewHarness::blended(const QColor &over, const QColor &under)
{
    // The result is opaque and the alpha of `under` is ignored; red at 0.5 alpha over white gives
    // (1, 0.5, 0.5).
    const double alpha = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

QRect ViewHarness::drawnBounds(QQuickItem *item)
{
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const QImage image = item->window()->grabWindow().copy(area);
    if (image.isNull())
        return {};
    // The top-left pixel of the item's area stands for the background; if nothing differs from it,
    // an empty QRect is returned.
    const QColor background = image.pixelColor(0, 0);
    const auto differs = [&background](const QColor &colour) {
        // The summed channel difference must exceed 24, so (10, 10, 5) counts and (8, 8, 8) does
        // not.
        return qAbs(colour.red() - background.red()) + qAbs(colour.green() - background.green())
                   + qAbs(colour.blue() - background.blue()) > 24;
    };
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (differs(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

void ViewHarness::saveScreens(const QString &name, QQuickWindow *window) const
{
    QQuickWindow *shown = window ? window : m_window;
    const QString folder = QStringLiteral(KORVANE_VIEW_SCREENS_DIR);
    QDir().mkpath(folder);
    // Light first, then dark, each saved under its own suffix.
    for (const bool dark : {false, true}) {
        usePalette(dark);
        // Let the bindings follow the palette, and asynchronous images arrive.
        QTest::qWait(150);
        const QImage image = shown->grabWindow();
        image.save(folder + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    // Always ends on the light palette.
    usePalette(false);
    QTest::qWait(50);
}

bool ViewHarness::saveFocusPair(const QString &name, QQuickItem *item) const
{
    QQuickWindow *window = item->window();
    const QString folder = QStringLiteral(KORVANE_VIEW_SCREENS_DIR);
    QDir().mkpath(folder);
    bool differs = true;
    for (const bool dark : {false, true}) {
        usePalette(dark);
        // Moves focus away first so the unfocused grab shows no ring.
        if (item->hasActiveFocus())
            QTest::keyClick(window, Qt::Key_Tab);
        QTest::qWait(150);
        // The 10 px margin takes in a ring drawn outside the item.
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect().adjusted(-10, -10, 10, 10);
        const QImage unfocused = window->grabWindow().copy(area);
        // Returns false before saving this palette's pair.
        if (!tabTo(item))
            return false;
        QTest::qWait(150);
        const QImage focused = window->grabWindow().copy(area);
        // Stays true only if focus changed the image in both palettes.
        differs = differs && focused != unfocused;
        // Side by side with a 12 px gap, filled with the unfocused image's corner colour.
        QImage pair(area.width() * 2 + 12, area.height(), QImage::Format_RGB32);
        pair.fill(unfocused.pixel(0, 0));
        QPainter painter(&pair);
        painter.drawImage(0, 0, unfocused);
        painter.drawImage(area.width() + 12, 0, focused);
        painter.end();
        pair.save(folder + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    usePalette(false);
    QTest::qWait(50);
    return differs;
}

void ViewHarness::usePalette(bool dark)
{
    ViewEngine::useColorScheme(dark ? ColorScheme::dark : ColorScheme::light);
}
