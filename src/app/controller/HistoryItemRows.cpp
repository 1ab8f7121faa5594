/*
 * Turns one cleanup history item into the values of a member row: its path, raw status, the symbol
 * and colour names chosen by look(), and one message line chosen by message().
 */
#include "controller/HistoryItemRows.h"

#include "model/RawValue.h"

namespace {

struct StatusLook {
    const char *symbol;
    const char *color;
};

// Both Trash outcomes share the green checkmark. The return after the switch repeats the failed
// look for a value outside the enumerators.
StatusLook look(CleanupItemStatus status)
{
    switch (status) {
    case CleanupItemStatus::movedToTrash: return {"checkmark.circle", "green"};
    case CleanupItemStatus::emptiedToTrash: return {"checkmark.circle", "green"};
    case CleanupItemStatus::skippedBlocked: return {"lock.fill", "red"};
    case CleanupItemStatus::skippedMissing: return {"questionmark.circle", "secondary"};
    case CleanupItemStatus::failed: return {"xmark.octagon", "orange"};
    }
    return {"xmark.octagon", "orange"};
}

// The first that applies: the Trash location, an emptied container's note, the error.
QString message(const CleanupHistoryItem &item)
{
    // A Trash location wins over any other message, including for an emptied container.
    if (item.trashedURL())
        return QStringLiteral("Trash: ") + item.trashedURL()->path();
    if (item.status() == CleanupItemStatus::emptiedToTrash)
        return item.errorMessage().value_or(
            QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder."));
    return item.errorMessage().value_or(QString());
}

} // namespace

namespace HistoryItemRows {

QHash<int, QByteArray> roleNames()
{
    return {{ItemIdRole, "itemId"},
            {PathRole, "path"},
            {StatusRole, "status"},
            {SymbolRole, "symbol"},
            {SymbolColorRole, "symbolColor"},
            {MessageRole, "message"},
            {MessageIsTrashPathRole, "messageIsTrashPath"}};
}

QVariant data(const CleanupHistoryItem &item, int role)
{
    switch (role) {
    case ItemIdRole:
        return item.idText();
    case Qt::DisplayRole:
    case PathRole:
        return item.originalURL().path();
    case StatusRole:
        return rawValue(item.status());
    case SymbolRole:
        return QString::fromLatin1(look(item.status()).symbol);
    case SymbolColorRole:
        return QString::fromLatin1(look(item.status()).color);
    case MessageRole:
        return message(item);
    case MessageIsTrashPathRole:
        // This matches message()'s first branch, so it is true exactly when the message is the
        // "Trash: " line.
        return item.trashedURL().has_value();
    default:
        return {};
    }
}

} // namespace HistoryItemRows
