#include "icons/SymbolTable.h"

#include "icons/IconTheme.h"

#include <array>

namespace {

// Symbolic icons are drawn from the theme's scalable folders, which serve every size.
constexpr int symbolicSize = 16;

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
    SymbolTable::Entry{"folder.badge.questionmark", "folder-symbolic"},
    SymbolTable::Entry{"gearshape", "emblem-system-symbolic"},
    SymbolTable::Entry{"house.fill", "user-home-symbolic"},
    SymbolTable::Entry{"list.bullet", "view-list-bullet-symbolic"},
    SymbolTable::Entry{"list.bullet.rectangle", "view-list-symbolic"},
    SymbolTable::Entry{"lock.fill", "changes-prevent-symbolic"},
    SymbolTable::Entry{"lock.shield", "channel-secure-symbolic"},
    SymbolTable::Entry{"magnifyingglass", "system-search-symbolic"},
    SymbolTable::Entry{"magnifyingglass.circle.fill", "folder-open-symbolic"},
    SymbolTable::Entry{"questionmark.circle", "dialog-question-symbolic"},
    SymbolTable::Entry{"questionmark.folder", "action-unavailable-symbolic"},
    SymbolTable::Entry{"questionmark.shield", "security-medium-symbolic"},
    SymbolTable::Entry{"sparkle.magnifyingglass", "edit-find-symbolic"},
    SymbolTable::Entry{"square.grid.2x2", "view-grid-symbolic"},
    SymbolTable::Entry{"switch.2", "preferences-system-symbolic"},
    SymbolTable::Entry{"terminal", "utilities-terminal-symbolic"},
    SymbolTable::Entry{"trash", "user-trash-symbolic"},
    SymbolTable::Entry{"trash.circle", "user-trash-symbolic"},
    SymbolTable::Entry{"xmark", "window-close-symbolic"},
    SymbolTable::Entry{"xmark.circle.fill", "edit-clear-symbolic"},
    SymbolTable::Entry{"xmark.octagon", "dialog-error-symbolic"},
};

} // namespace

namespace SymbolTable {

std::span<const Entry> entries()
{
    return table;
}

std::optional<QString> themeIconName(const QString &symbol)
{
    for (const Entry &entry : table) {
        if (symbol == QLatin1String(entry.symbol))
            return QString::fromLatin1(entry.themeIcon);
    }
    return std::nullopt;
}

std::optional<QString> iconFile(const QString &symbol)
{
    const std::optional<QString> icon = themeIconName(symbol);
    return icon ? IconTheme::adwaita().iconFile(*icon, symbolicSize) : std::nullopt;
}

} // namespace SymbolTable
