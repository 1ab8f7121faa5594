#pragma once

#include "cleanup/BatchTrashProviding.h"
#include "platform/FileManager.h"

#include <QVariantMap>

#include <memory>

// Asks Finder, with one Apple Events script per request, to delete the items; Finder's
// delete moves them to the Trash. Errors are in domain "Korvane.FinderTrashProvider":
// code 1 when no script could be made from the source, code 2 when the script reported
// an error (its own timeout and a refused Automation permission included).
class FinderTrashProvider : public BatchTrashProviding {
public:
    static inline const QString errorDomain = QStringLiteral("Korvane.FinderTrashProvider");

    FinderTrashProvider(std::shared_ptr<FileManager> fileManager, qint64 timeoutSeconds);

    using BatchTrashProviding::moveToTrash;
    // An item still at its path has no entry; one that is gone has an entry with the new
    // Trash entry that it left (the one entry that appeared under a name the Trash may have
    // given it and no other item of the request), or without location when there is no
    // such entry. When the Trash cannot be listed, the location is the inferred one.
    Moves moveToTrash(const QList<QUrl> &urls) override;

    // The five-line script that deletes the items, each as a POSIX file literal.
    static QString scriptSource(const QList<QUrl> &urls, qint64 timeoutSeconds);

    // The script's own error message when it has one, else a generic sentence.
    static QString finderErrorMessage(const QVariantMap &errorInfo);

private:
    std::shared_ptr<FileManager> m_fileManager;
    qint64 m_timeoutSeconds;
};
