#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The size and date texts, for the views.
class ViewFormatting : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KorvaneFormatting)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString bytes(qint64 count);
    // A date, or null or undefined for none ("Never").
    Q_INVOKABLE static QString shortDate(const QVariant &date);
};
