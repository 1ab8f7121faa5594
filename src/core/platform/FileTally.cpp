/*
 * Counts a walk's entries, files and bytes, and asks the cancel callback according to how many
 * files have been counted. Totals of a subtree counted on another thread are merged together with
 * the polls that its entries stand for.
 */
#include "platform/FileTally.h"

FileTally::FileTally(std::optional<qint64> maxFileCount, qint64 pollPeriod, SizeOf sizeOf,
                     const std::function<bool()> &isCancelled)
    : m_maxFileCount(maxFileCount), m_pollPeriod(pollPeriod), m_sizeOf(sizeOf), m_isCancelled(isCancelled)
{
}

bool FileTally::add(const std::optional<ResourceValues> &entry)
{
    ++m_entries;
    if (m_files % m_pollPeriod == 0 && poll())
        return false;
    if (!counts(entry))
        return true;
    if (!fits(1))
        return false;
    ++m_files;
    m_bytes += m_sizeOf(*entry);
    return true;
}

bool FileTally::add(const SubtreeTotals &totals)
{
    // The entries met while the files added reach a multiple of the period are polled for.
    const auto due = size_t((m_pollPeriod - m_files % m_pollPeriod) % m_pollPeriod);
    // For example, with a period of 100 and 250 files so far, due is 50. The subtree's entries met
    // after 50 of its files bring the total to 300, so each one stands for a poll.
    const qint64 polls = due < totals.entriesAfterFiles.size() ? totals.entriesAfterFiles[due] : 0;
    for (qint64 i = 0; i < polls; ++i) {
        if (poll())
            return false;
    }
    m_entries += totals.entries;
    m_files += totals.files;
    m_bytes += totals.bytes;
    return true;
}

void FileTally::count(const std::optional<ResourceValues> &entry, SubtreeTotals &totals) const
{
    const auto remainder = size_t(totals.files % m_pollPeriod);
    // Files grow by at most one per entry, so the remainder is at most one past the vector's end.
    if (remainder == totals.entriesAfterFiles.size())
        totals.entriesAfterFiles.push_back(0);
    ++totals.entriesAfterFiles[remainder];
    ++totals.entries;
    if (counts(entry)) {
        ++totals.files;
        totals.bytes += m_sizeOf(*entry);
    }
}

bool FileTally::poll()
{
    m_cancelled = m_isCancelled();
    return m_cancelled;
}
