#pragma once

#include "platform/FileRevealing.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Reveals files through the desktop's file manager: the freedesktop.org FileManager1
// "ShowItems" call on the session bus, made asynchronously. With no bus, or when the call
// answers an error (no file manager offers the service), each distinct parent folder is
// opened with the desktop's default handler instead. Only absolute local file URLs are
// passed on; anything else is ignored.
class DesktopFileRevealer : public QObject, public FileRevealing {
    Q_OBJECT

public:
    explicit DesktopFileRevealer(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);

    void revealInFileViewer(const QList<QUrl> &urls) override;

    // The "ShowItems" argument: each local file URL fully encoded, in order.
    static QStringList itemUris(const QList<QUrl> &urls);

    // The folders that hold the local file URLs, each once (canonically equal paths are
    // one folder), in the order of first appearance.
    static QList<QUrl> distinctParentFolders(const QList<QUrl> &urls);

private:
    static void openFolders(const QList<QUrl> &folders);

    QDBusConnection m_bus;
};
