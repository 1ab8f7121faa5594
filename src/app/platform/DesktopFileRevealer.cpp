/*
 * Shows files selected in the desktop's file manager by an asynchronous FileManager1 ShowItems
 * call. When there is no bus or the call fails, it opens the files' parent folders instead.
 * revealInFileViewer filters to absolute local files both for the call's URI list and for the
 * fallback folders. The folders are computed before the call, so the completion lambda can capture
 * them. Each watcher is parented to the revealer and deleted after its answer.
 */
#include "DesktopFileRevealer.h"

#include "platform/UnicodeText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString fileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
const QString showItemsMethod = QStringLiteral("ShowItems");

// No startup notification is asked for.
const QString noStartupId;

// The URLs that are passed on: absolute local file URLs, in their order.
QList<QUrl> localFileUrls(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        // Invalid URLs, remote URLs and relative paths are dropped, so the call and the fallback
        // see the same files.
        if (url.isValid() && url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
            files.append(url);
    }
    return files;
}

} // namespace

DesktopFileRevealer::DesktopFileRevealer(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void DesktopFileRevealer::revealInFileViewer(const QList<QUrl> &urls)
{
    const QStringList uris = itemUris(urls);
    // With no file left, no call is made and no folder is opened.
    if (uris.isEmpty())
        return;
    const QList<QUrl> folders = distinctParentFolders(urls);
    if (!m_bus.isConnected()) {
        openFolders(folders);
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath,
                                                       fileManagerInterface, showItemsMethod);
    call << uris << noStartupId;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The folders are captured by value because the answer arrives after this method has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folders](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            openFolders(folders);
        // deleteLater is used because the watcher is still emitting finished when this runs.
        finished->deleteLater();
    });
}

QStringList DesktopFileRevealer::itemUris(const QList<QUrl> &urls)
{
    QStringList uris;
    for (const QUrl &url : localFileUrls(urls))
        uris.append(QUrl::fromLocalFile(url.toLocalFile()).toString(QUrl::FullyEncoded));
    return uris;
}

QList<QUrl> DesktopFileRevealer::distinctParentFolders(const QList<QUrl> &urls)
{
    QList<QUrl> folders;
    QSet<QString> seen;
    for (const QUrl &url : localFileUrls(urls)) {
        // Example: /home/u/docs/./a.txt and /home/u/docs/b.txt both give /home/u/docs, which is
        // then opened once.
        const QString folder = QFileInfo(QDir::cleanPath(url.toLocalFile())).path();
        // Duplicates are compared in canonical form, while the URL keeps the spelling seen first.
        const QString key = UnicodeText::canonical(folder);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        folders.append(QUrl::fromLocalFile(folder));
    }
    return folders;
}

void DesktopFileRevealer::openFolders(const QList<QUrl> &folders)
{
    // Each folder is opened on its own, and failures are not reported.
    for (const QUrl &folder : folders)
        QDesktopServices::openUrl(folder);
}
