#include "controller/HistoryItemRows.h"

#include "model/RawValue.h"

namespace {

struct StatusLook {
    const char *symbol;
    const char *color;
};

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
    if (item.trashedURL())
        return QStringLiteral("Trash: ") + item.trashedURL()->path();
    if (item.status() == CleanupItemStatus::emptiedToTrash)
        return item.errorMessage().value_or(
            QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder."));
    return item.errorMessage().value_or(QString());
}

} // namespace

namespace HistoryItemRows {

QVariantMap fields(const CleanupHistoryItem &item)
{
    const StatusLook statusLook = look(item.status());
    return {{QStringLiteral("itemId"), item.idText()},
            {QStringLiteral("path"), item.originalURL().path()},
            {QStringLiteral("status"), rawValue(item.status())},
            {QStringLiteral("symbol"), QString::fromLatin1(statusLook.symbol)},
            {QStringLiteral("symbolColor"), QString::fromLatin1(statusLook.color)},
            {QStringLiteral("message"), message(item)},
            {QStringLiteral("messageIsTrashPath"), item.trashedURL().has_value()}};
}

} // namespace HistoryItemRows
