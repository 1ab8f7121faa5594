#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The size, date and key-equivalent texts, for the views.
class ViewFormatting : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KorvaneFormatting)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString bytes(qint64 count);
    // A date, or null or undefined for none ("Never").
    Q_INVOKABLE static QString shortDate(const QVariant &date);
    // A key sequence, given as text or as a sequence, as the platform writes it in menus;
    // empty for none.
    Q_INVOKABLE static QString shortcutText(const QVariant &shortcut);
};
