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
    // Only what reaches a window is the user's input; items see the same events again.
    if (watched->isWindowType()) {
        switch (event->type()) {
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
    }
    return QObject::eventFilter(watched, event);
}

Qt::FocusReason KeyboardFocus::reason() const
{
    // Controls draw their focus for the reasons of keyboard navigation only.
    return m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

void KeyboardFocus::place(QQuickItem *item) const
{
    if (item)
        item->forceActiveFocus(reason());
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
        // A control shows its focus by the reason it got it: it got it back without one.
        focused->setProperty("focusReason", int(Qt::TabFocusReason));
}
