#pragma once

#include <QString>

#include <functional>
#include <memory>

// Watches one folder for changes of its entries (created, deleted, moved in or out,
// attributes changed) and of the folder's own name, over inotify. Events are read on the
// source's own thread, which is named after the label; the handler runs there once per
// delivery, so one delivery covers every event that arrived before it, and deliveries never
// overlap. The descriptor is closed when the source is cancelled or destroyed.
class FileSystemEventSource {
public:
    using EventHandler = std::function<void()>;

    // Opens the folder for event notification only. Null when it cannot be watched
    // (missing, refused); nothing is left open then.
    static std::unique_ptr<FileSystemEventSource> open(const QString &path, const QString &label);

    ~FileSystemEventSource();
    FileSystemEventSource(const FileSystemEventSource &) = delete;
    FileSystemEventSource &operator=(const FileSystemEventSource &) = delete;

    // Starts delivering to the handler, which must not throw. Called once.
    void resume(EventHandler handler);

    // Stops deliveries and closes the descriptor. Waits for a running handler to return,
    // unless called from that handler: the source's thread then ends after it returns.
    void cancel();

private:
    struct State;
    explicit FileSystemEventSource(std::shared_ptr<State> state, QString label);

    std::shared_ptr<State> m_state;
    QString m_label;
};
