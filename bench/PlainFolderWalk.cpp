/*
 * Adds up the disk use of every regular file under a folder with four threads sharing one queue of
 * folder paths. Each thread pops a folder, lists it with getdents64 into its own 32 KiB chunk,
 * stats regular and unknown-type entries relative to the folder's descriptor, and pushes
 * subfolders back on the queue. Queue counts the folders being listed, so a thread waits while the
 * queue is empty and another thread may still push, and pop returns false only when nothing is
 * queued and nothing is busy. Each thread keeps its own sum and adds it once to the shared atomic
 * total, which starts with the root's own size.
 */
#include "PlainFolderWalk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 4;
constexpr size_t chunkSize = 32 * 1024;

qint64 bytesOf(const struct stat &info)
{
    // Allocated bytes where there are any: 8 blocks give 4096 even for a 5-byte file; with no
    // blocks the logical size is used.
    return info.st_blocks > 0 ? qint64(info.st_blocks) * 512 : qint64(info.st_size);
}

class Queue {
public:
    // The root is queued here, so the first pop of any thread can take it.
    explicit Queue(std::string root) { m_folders.push_back(std::move(root)); }

    void push(std::string folder)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_folders.push_back(std::move(folder));
        }
        m_changed.notify_one();
    }

    // The next folder, after the caller's previous one (if `finished`); false once every
    // folder is done.
    bool pop(std::string &folder, bool finished)
    {
        std::unique_lock lock(m_mutex);
        if (finished)
            --m_busy;
        // The last thread to finish wakes every waiter, so each sees the empty, idle queue and
        // returns false.
        if (m_busy == 0 && m_folders.empty())
            m_changed.notify_all();
        // An empty queue alone is not the end: a busy thread may still push subfolders of the
        // folder it is listing.
        m_changed.wait(lock, [this] { return !m_folders.empty() || m_busy == 0; });
        if (m_folders.empty())
            return false;
        // Taken from the back, so the most recently pushed folder is walked first.
        folder = std::move(m_folders.back());
        m_folders.pop_back();
        ++m_busy;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_folders;
    int m_busy = 0;
};

void walkFolders(Queue &queue, std::atomic<qint64> &total)
{
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunkSize);
    qint64 bytes = 0;
    std::string folder;
    // `finished` is false only on the first pop. The increment also runs after `continue`, so a
    // folder that fails to open still releases its busy count.
    for (bool finished = false; queue.pop(folder, finished); finished = true) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (;;) {
            const ssize_t length = ::getdents64(fd, chunk.get(), chunkSize);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(chunk.get() + offset);
                // The offset moves on before any skip, so every `continue` lands on the next
                // record.
                offset += entry->d_reclen;
                if (entry->d_name[0] == '.')
                    continue;
                unsigned char type = entry->d_type;
                struct stat info {};
                // Entries of unknown type are stat'ed to learn what they are. Entries already
                // typed as directories are not stat'ed, so folders' own sizes are left out.
                if (type == DT_REG || type == DT_UNKNOWN) {
                    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    if (S_ISREG(info.st_mode))
                        bytes += bytesOf(info);
                    type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
                }
                if (type == DT_DIR)
                    queue.push(folder + '/' + entry->d_name);
            }
        }
        ::close(fd);
    }
    // One atomic add per thread rather than one per file.
    total += bytes;
}

} // namespace

qint64 plainFolderSize(const QString &root)
{
    const std::string path = QFile::encodeName(root).toStdString();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    Queue queue(path);
    std::atomic<qint64> total{bytesOf(info)};
    std::vector<std::thread> walkers;
    for (int i = 0; i < threads; ++i)
        walkers.emplace_back([&] { walkFolders(queue, total); });
    for (std::thread &walker : walkers)
        walker.join();
    return total;
}
