#pragma once

#include <QString>

// The current user's Trash: the folder ".Trash" in a home folder, created on first use.
// A move is one rename to a free name in the Trash ("Name.ext", then "Name 2.ext",
// "Name 3.ext" ...); an existing item is never replaced, and nothing is ever copied and
// then deleted, so an item on another file system than the Trash is refused.
class Trash {
public:
    explicit Trash(const QString &homeFolder);

    const QString &path() const { return m_path; }

    // Moves the item at `itemPath` (a symbolic link itself, not its target) into the
    // Trash and returns its path there. Throws PlatformError when the item cannot be
    // moved (missing, refused, on another file system) or the Trash cannot be created.
    QString moveItem(const QString &itemPath) const;

private:
    void ensureExists() const;

    QString m_path;
};
