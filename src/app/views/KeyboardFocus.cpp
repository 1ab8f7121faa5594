#include "views/KeyboardFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A key that a shortcut takes reaches the focused object as an override only.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        m_fromKeyboard = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        m_fromKeyboard = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::place(QQuickItem *item) const
{
    if (!item)
        return;
    item->forceActiveFocus(m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // A new screen's control may have taken the focus as it was made, before this call.
    if (m_fromKeyboard)
        showFocus(item->window());
}

void KeyboardFocus::restore(QQuickItem *fallback) const
{
    QQuickWindow *window = fallback ? fallback->window() : nullptr;
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    // With its control gone, the focus falls back to the window's content itself.
    const bool gone = !focused || focused == window->contentItem()
                      || focused == window->property("contentItem").value<QQuickItem *>();
    if (gone)
        place(fallback);
    else if (m_fromKeyboard)
        showFocus(window);
}

void KeyboardFocus::showFocus(QQuickWindow *window)
{
    // A control draws its focus by the reason it got it, as a focus moved by Tab; other items
    // show theirs whenever they have it.
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (focused && focused->metaObject()->indexOfProperty("focusReason") >= 0)
        focused->setProperty("focusReason", int(Qt::TabFocusReason));
}
