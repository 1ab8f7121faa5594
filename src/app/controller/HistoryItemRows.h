#pragma once

#include "model/CleanupHistoryItem.h"

#include <QVariantMap>

// The fields a history item's row shows, nested inside its session's row.
namespace HistoryItemRows {

// itemId; path (the original path); status (its raw text); symbol and symbolColor (the
// name of the theme colour the symbol is drawn in); message (empty for none) and
// messageIsTrashPath (the "Trash: " line, which elides in the middle).
QVariantMap fields(const CleanupHistoryItem &item);

} // namespace HistoryItemRows
