#pragma once

#include "platform/PlatformError.h"

#include <QString>

// The current user's Trash: the folder ".Trash" in a home folder, created on first use.
// A move is one rename to a free name in the Trash ("Name.ext", then "Name 2.ext",
// "Name 3.ext" ..., the base name shortened when the number would not fit the file
// system's name limit); an existing item is never replaced, and nothing is ever copied and
// then deleted, so an item on another file system than the Trash is refused.
class Trash {
public:
    explicit Trash(const QString &homeFolder);

    const QString &path() const { return m_path; }

    // Whether the item at `itemPath` lies in this Trash, at any depth, judged on the real
    // places: both paths with every link resolved, compared by canonical equivalence. False
    // when either place cannot be resolved (the item or the Trash is missing).
    bool holds(const QString &itemPath) const;

    // Where the entry at `itemPath` itself lies (a link is where the link is, not where it
    // leads): its folder with every link resolved and its own name, against this Trash
    // folder with its links resolved, compared by canonical equivalence. `theTrash` for
    // the Trash folder or a link standing in its place; `elsewhere` when either place
    // cannot be resolved.
    enum class EntryPlace { elsewhere, inside, theTrash };
    EntryPlace placeOfEntry(const QString &itemPath) const;

    // Whether a move into this Trash may have given an item named `itemName` the name
    // `entryName`: the same name, or one of the numbered free names a taken name leads to.
    bool mayName(const QString &entryName, const QString &itemName) const;

    // Creates the Trash folder when there is none. Throws PlatformError naming the Trash
    // folder and the cause when it cannot be created or what is there is no folder (a
    // file, a dangling link).
    void ensureExists() const;

    // Moves the item at `itemPath` (a symbolic link itself, not its target) into the
    // Trash and returns its path there. The Trash folder is checked first (see
    // ensureExists()); then throws PlatformError when the item cannot be moved (missing,
    // refused, on another file system).
    QString moveItem(const QString &itemPath) const;

    // moveItem() without the folder check, for the items of a batch that ran ensureExists()
    // once. A Trash folder gone since throws the folder's error, as ensureExists() would;
    // it is never created again, so nothing is moved anywhere else.
    QString moveItemIntoCheckedTrash(const QString &itemPath) const;

private:
    PlatformError folderError(int posixCode) const;
    void throwWhenTrashIsGone() const;
    static QString movableSource(const QString &itemPath);
    QString renameIntoTrash(const QString &source) const;

    QString m_path;
};
