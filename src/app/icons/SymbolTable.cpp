/*
 * Maps SF Symbols names to Adwaita symbolic icon names, with an optional badge icon, through a
 * fixed table. A name resolves to files by a linear search of that table, then an IconTheme lookup
 * at 16 pixels. Names match exactly, and the first matching entry is used.
 */
#include "icons/SymbolTable.h"

#include "icons/IconTheme.h"

#include <array>

namespace {

// Symbolic icons are drawn from the theme's scalable folders, which serve every size.
constexpr int symbolicSize = 16;

// Several symbols share one theme icon, as both trash names do. Because the search stops at the
// first match, an entry that repeated an earlier symbol name would never be reached.
constexpr std::array table = {
    SymbolTable::Entry{"arrow.clockwise", "view-refresh-symbolic"},
    SymbolTable::Entry{"chart.line.uptrend.xyaxis", "x-office-presentation-symbolic"},
    SymbolTable::Entry{"checkmark.circle", "emblem-ok-symbolic"},
    SymbolTable::Entry{"checkmark.circle.fill", "emblem-default-symbolic"},
    SymbolTable::Entry{"checkmark.shield", "security-high-symbolic"},
    SymbolTable::Entry{"circle", "radio-symbolic"},
    SymbolTable::Entry{"clock.arrow.circlepath", "document-open-recent-symbolic"},
    SymbolTable::Entry{"ellipsis.circle.fill", "view-more-horizontal-symbolic"},
    SymbolTable::Entry{"exclamationmark.shield", "security-low-symbolic"},
    SymbolTable::Entry{"exclamationmark.triangle", "dialog-warning-symbolic"},
    SymbolTable::Entry{"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    SymbolTable::Entry{"face.smiling", "face-smile-symbolic"},
    SymbolTable::Entry{"folder.badge.plus", "folder-new-symbolic"},
    SymbolTable::Entry{"folder.badge.questionmark", "folder-symbolic", "dialog-question-symbolic"},
    SymbolTable::Entry{"gearshape", "emblem-system-symbolic"},
    SymbolTable::Entry{"house.fill", "user-home-symbolic"},
    SymbolTable::Entry{"list.bullet", "view-list-bullet-symbolic"},
    SymbolTable::Entry{"list.bullet.rectangle", "view-list-symbolic"},
    SymbolTable::Entry{"lock.fill", "changes-prevent-symbolic"},
    SymbolTable::Entry{"lock.shield", "channel-secure-symbolic"},
    SymbolTable::Entry{"magnifyingglass", "system-search-symbolic"},
    SymbolTable::Entry{"magnifyingglass.circle.fill", "system-search-symbolic"},
    SymbolTable::Entry{"questionmark.circle", "dialog-question-symbolic"},
    SymbolTable::Entry{"questionmark.folder", "folder-symbolic", "dialog-question-symbolic"},
    SymbolTable::Entry{"questionmark.shield", "security-medium-symbolic"},
    SymbolTable::Entry{"sparkle.magnifyingglass", "edit-find-symbolic"},
    SymbolTable::Entry{"square.grid.2x2", "view-grid-symbolic"},
    SymbolTable::Entry{"switch.2", "preferences-system-symbolic"},
    SymbolTable::Entry{"terminal", "utilities-terminal-symbolic"},
    SymbolTable::Entry{"trash", "user-trash-symbolic"},
    SymbolTable::Entry{"trash.circle", "user-trash-symbolic"},
    SymbolTable::Entry{"xmark", "window-close-symbolic"},
    SymbolTable::Entry{"xmark.circle.fill", "edit-delete-symbolic"},
    // The theme has no crossed octagon: the circled cross.
    SymbolTable::Entry{"xmark.octagon", "edit-delete-symbolic"},
};

} // namespace

namespace SymbolTable {

std::span<const Entry> entries()
{
    // The span views a static array, so it stays valid for the whole run.
    return table;
}

namespace {

const Entry *entry(const QString &symbol)
{
    // A plain linear scan over a few dozen entries, done on every request.
    for (const Entry &candidate : table) {
        // The comparison is exact and case-sensitive: "Trash" finds nothing.
        if (symbol == QLatin1String(candidate.symbol))
            return &candidate;
    }
    return nullptr;
}

} // namespace

std::optional<QString> themeIconName(const QString &symbol)
{
    const Entry *found = entry(symbol);
    return found ? std::optional(QString::fromLatin1(found->themeIcon)) : std::nullopt;
}

std::optional<QString> iconFile(const QString &symbol)
{
    const std::optional<QString> icon = themeIconName(symbol);
    // Gives none for an unknown name, and also when Adwaita is not installed or lacks the icon,
    // since iconFile then finds no file.
    return icon ? IconTheme::adwaita().iconFile(*icon, symbolicSize) : std::nullopt;
}

std::optional<QString> badgeFile(const QString &symbol)
{
    const Entry *found = entry(symbol);
    // Most entries leave badgeIcon null; only the two folder-and-question entries set it.
    if (!found || !found->badgeIcon)
        return std::nullopt;
    // Looked up at the same 16 pixels as the symbol; drawBadge later renders it at the badge's own
    // side.
    return IconTheme::adwaita().iconFile(QString::fromLatin1(found->badgeIcon), symbolicSize);
}

} // namespace SymbolTable
