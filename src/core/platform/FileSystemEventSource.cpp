#include "platform/FileSystemEventSource.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <utility>
#include <unistd.h>

// Every inotify call of the event source lives in this file.

namespace {

constexpr uint32_t watchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB | IN_MOVE_SELF;

// Linux thread names hold at most 15 characters.
constexpr qsizetype maxThreadNameLength = 15;

void closeDescriptor(int fd)
{
    while (::close(fd) != 0 && errno == EINTR) {
    }
}

// Reads every event queued so far; their content does not matter, only that they came.
void drain(int fd)
{
    alignas(struct inotify_event) char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

struct FileSystemEventSource::State {
    int watchFd = -1;
    int cancelFd = -1;
    std::thread thread;
    std::atomic<bool> cancelled = false;

    // The cancel descriptor stays open as long as anyone may still signal it.
    ~State()
    {
        closeWatch();
        if (cancelFd >= 0)
            closeDescriptor(cancelFd);
    }

    void closeWatch()
    {
        if (watchFd >= 0)
            closeDescriptor(std::exchange(watchFd, -1));
    }

    // Delivers events until cancelled, then closes the watch.
    void run(const EventHandler &handler)
    {
        deliver(handler);
        closeWatch();
    }

    void deliver(const EventHandler &handler)
    {
        struct pollfd fds[2] = {{watchFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        while (!cancelled) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0 || cancelled)
                return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            if (fds[0].revents & POLLIN) {
                drain(watchFd);
                handler();
            }
        }
    }
};

std::unique_ptr<FileSystemEventSource> FileSystemEventSource::open(const QString &path,
                                                                   const QString &label)
{
    auto state = std::make_shared<State>();
    state->watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state->cancelFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->watchFd < 0 || state->cancelFd < 0)
        return nullptr;
    if (::inotify_add_watch(state->watchFd, QFile::encodeName(path).constData(), watchedEvents) < 0)
        return nullptr;
    return std::unique_ptr<FileSystemEventSource>(new FileSystemEventSource(std::move(state), label));
}

FileSystemEventSource::FileSystemEventSource(std::shared_ptr<State> state, QString label)
    : m_state(std::move(state)), m_label(std::move(label))
{
}

FileSystemEventSource::~FileSystemEventSource()
{
    cancel();
}

void FileSystemEventSource::resume(EventHandler handler)
{
    // The thread keeps the state alive, so it may outlive a source cancelled from its handler.
    m_state->thread = std::thread([state = m_state, handler = std::move(handler)] {
        state->run(handler);
    });
    const QByteArray name = m_label.left(maxThreadNameLength).toUtf8();
    pthread_setname_np(m_state->thread.native_handle(), name.constData());
}

void FileSystemEventSource::cancel()
{
    if (m_state->cancelled.exchange(true))
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_state->cancelFd, &one, sizeof one);
    if (!m_state->thread.joinable()) {
        m_state->closeWatch();
        return;
    }
    if (m_state->thread.get_id() == std::this_thread::get_id())
        m_state->thread.detach();
    else
        m_state->thread.join();
}
