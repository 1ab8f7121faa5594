#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// The entries of one folder listing: each name in the file system's bytes, with the kind of
// entry the listing tells. Kept and filled again, it reuses its memory instead of
// allocating per entry or per listing.
class FolderListing {
public:
    // Unknown: the listing could not tell, nor could a look at the entry.
    enum class Kind { Folder, SymbolicLink, Other, Unknown };

    qsizetype size() const { return qsizetype(m_entries.size()); }
    // Valid until the listing is filled again.
    QByteArrayView name(qsizetype index) const;
    // The name as a text, decoded as QFile::decodeName() does.
    QString decodedName(qsizetype index) const;
    Kind kind(qsizetype index) const { return m_entries[size_t(index)].kind; }

    // For the file manager that fills it.
    void clear();
    void append(QByteArrayView name, Kind kind);

private:
    struct Entry {
        size_t offset;
        size_t size;
        Kind kind;
    };

    std::vector<char> m_names;
    std::vector<Entry> m_entries;
};
