#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Image sources of the symbols and of the file icons, served by the image providers that
// ViewEngine installs.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A symbol drawn monochrome in `color`.
    Q_INVOKABLE static QUrl symbol(const QString &name, const QColor &color);
    // The workspace icon of the file or bundle at `path`.
    Q_INVOKABLE static QUrl fileIcon(const QString &path);
    // The program's own icon, for the drop zone.
    Q_INVOKABLE static QUrl appIcon();
};
