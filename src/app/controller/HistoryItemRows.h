#pragma once

#include "model/CleanupHistoryItem.h"

#include <QHash>
#include <QVariant>

// The fields a history item's row shows, the member rows of its session's row.
namespace HistoryItemRows {

enum Role {
    ItemIdRole = Qt::UserRole + 1,
    // The original path.
    PathRole,
    // The status's raw text.
    StatusRole,
    SymbolRole,
    // The name of the theme colour the symbol is drawn in.
    SymbolColorRole,
    // At most one line: the Trash location, an emptied container's note or the error; empty
    // for none.
    MessageRole,
    // The message is the "Trash: " line, which elides in the middle.
    MessageIsTrashPathRole,
};

QHash<int, QByteArray> roleNames();
QVariant data(const CleanupHistoryItem &item, int role);

} // namespace HistoryItemRows
