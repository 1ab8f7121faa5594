#pragma once

#include "platform/ResourceValues.h"

#include <functional>
#include <optional>
#include <vector>

// What a subtree counted on another thread adds to a FileTally.
struct SubtreeTotals {
    qint64 entries = 0; // met
    qint64 files = 0;   // regular files counted
    qint64 bytes = 0;   // their sizes
    // [r]: the entries met while the files counted before them in the subtree were r more
    // than a multiple of the poll period; as long as needed, never longer than the period.
    std::vector<qint64> entriesAfterFiles;
};

// Adds up the regular files a folder walk meets. Before each entry met while the count of
// files added is a multiple of `pollPeriod` it asks `isCancelled`; the walk ends when that
// answers true, and at the first regular file past `maxFileCount`. Unreadable entries,
// symbolic links and anything else but a regular file count nothing.
//
// A subtree counted elsewhere comes in as its SubtreeTotals, with the polls its entries
// stand for made then, in order, so the files, bytes and polls are those of the entries
// one by one.
class FileTally {
public:
    using SizeOf = qint64 (*)(const ResourceValues &file);

    FileTally(std::optional<qint64> maxFileCount, qint64 pollPeriod, SizeOf sizeOf,
              const std::function<bool()> &isCancelled);

    // The next entry of the walk; false ends the walk.
    bool add(const std::optional<ResourceValues> &entry);

    // The next entries of the walk, as totals of a tally without a bound; false when cancelled.
    bool add(const SubtreeTotals &totals);

    // Counts the entry into totals of a subtree; on any thread, the tally is left alone.
    void count(const std::optional<ResourceValues> &entry, SubtreeTotals &totals) const;

    const std::optional<qint64> &maxFileCount() const { return m_maxFileCount; }
    qint64 entries() const { return m_entries; }
    qint64 files() const { return m_files; }
    qint64 bytes() const { return m_bytes; }
    bool cancelled() const { return m_cancelled; }

private:
    static bool counts(const std::optional<ResourceValues> &entry)
    {
        return entry && entry->isRegularFile && !entry->isSymbolicLink;
    }
    // Whether `files` more files stay within the bound.
    bool fits(qint64 files) const { return !m_maxFileCount || m_files + files <= *m_maxFileCount; }
    bool poll();

    const std::optional<qint64> m_maxFileCount;
    const qint64 m_pollPeriod;
    const SizeOf m_sizeOf;
    const std::function<bool()> &m_isCancelled;
    qint64 m_entries = 0;
    qint64 m_files = 0;
    qint64 m_bytes = 0;
    bool m_cancelled = false;
};
