#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What the drop screen accepts: the first URL of a drag, when it names a local file.
class DropUrls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool startsWithFileURL(const QList<QUrl> &urls);
    // The first URL when it is a local file's, else null.
    Q_INVOKABLE static QVariant firstFileURL(const QList<QUrl> &urls);
};
