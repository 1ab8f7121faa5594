#pragma once

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Where the keyboard focus goes when the window's content changes under it: a new screen
// takes it on its first control, and a closed popup gives it back to the control that
// opened it. Either shows the focus (the control's ring) when the user's last input was a
// key, as a focus moved by Tab shows; after a click it stays unmarked.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyboardFocus(QObject *parent = nullptr);

    // Gives the focus to the item; a focus scope hands it on to its focused control.
    Q_INVOKABLE void place(QQuickItem *item) const;
    // After a popup closed: shows the focus again on the control that holds it, or, when the
    // control that held it is gone, places it on `fallback` (if given).
    Q_INVOKABLE void restore(QQuickItem *fallback) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void showFocus(QQuickWindow *window);

    bool m_fromKeyboard = false;
};
