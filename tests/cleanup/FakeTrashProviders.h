#pragma once

#include "cleanup/BatchTrashProviding.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"

#include <QDir>
#include <QSet>

// Providers that move for real into the test's Trash, record every request and fail
// where a test tells them to.
struct ProviderScript {
    QSet<QUrl> leaveInPlace;          // not moved, no error
    QSet<QUrl> refuse;                // not moved; the request fails with `error`
    std::optional<QString> renameTo;  // each moved item is then renamed inside the Trash
    PlatformError error{PlatformError::cocoaDomain, 513, QStringLiteral("“x” couldn’t be moved: Operation not permitted.")};

    // Moves one item; returns its place, or none when it stays.
    std::optional<QUrl> move(const QUrl &url) const
    {
        if (leaveInPlace.contains(url))
            return std::nullopt;
        QString moved = Trash(QDir::homePath()).moveItem(url.toLocalFile());
        if (renameTo) {
            const QString renamed = QDir::homePath() + "/.Trash/" + *renameTo;
            QDir().rename(moved, renamed);
            moved = renamed;
        }
        return QUrl::fromLocalFile(moved);
    }
};

class RecordingProvider : public TrashProviding {
public:
    ProviderScript script;
    QList<QUrl> calls;

    std::optional<QUrl> moveToTrash(const QUrl &url) override
    {
        calls.append(url);
        if (script.refuse.contains(url))
            throw script.error;
        return script.move(url);
    }
};

class RecordingBatchProvider : public BatchTrashProviding {
public:
    ProviderScript script;
    QList<QList<QUrl>> requests;
    bool reportLocations = true;

    using BatchTrashProviding::moveToTrash;
    Moves moveToTrash(const QList<QUrl> &urls) override
    {
        requests.append(urls);
        Moves moves;
        bool failed = false;
        for (const QUrl &url : urls) {
            if (script.refuse.contains(url)) {
                failed = true;
                continue;
            }
            if (const std::optional<QUrl> location = script.move(url))
                moves.insert(url, reportLocations ? location : std::nullopt);
        }
        if (failed)
            throw script.error;
        return moves;
    }
};
