/*
 * Keeps every name in one shared byte buffer; each entry holds its offset and length into that
 * buffer.
 */
#include "platform/FolderListing.h"

QByteArrayView FolderListing::name(qsizetype index) const
{
    const Entry &entry = m_entries[size_t(index)];
    return QByteArrayView(m_names.data() + entry.offset, qsizetype(entry.size));
}

QString FolderListing::decodedName(qsizetype index) const
{
    return QString::fromLocal8Bit(name(index));
}

void FolderListing::clear()
{
    m_names.clear();
    m_entries.clear();
}

void FolderListing::append(QByteArrayView name, Kind kind)
{
    // The offset is taken before the bytes are inserted, so it points at the name's first byte.
    m_entries.push_back(Entry{m_names.size(), size_t(name.size()), kind});
    m_names.insert(m_names.end(), name.begin(), name.end());
}
