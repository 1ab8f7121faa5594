#pragma once

#include <QString>

#include <optional>
#include <span>

// The SF Symbols names the views use, each drawn with a symbolic icon of the Adwaita theme
// (the closest meaning the theme has). Views name symbols only through this table.
namespace SymbolTable {

struct Entry {
    const char *symbol;               // SF Symbols name, as the views write it
    const char *themeIcon;            // Adwaita icon name
    const char *badgeIcon = nullptr;  // Adwaita icon drawn as a badge over it, where the theme
                                      // has no icon of both
};

std::span<const Entry> entries();

// The Adwaita icon name of the symbol; none for a name the table does not hold.
std::optional<QString> themeIconName(const QString &symbol);

// The symbol's SVG file in the installed Adwaita theme; none for an unknown name or a
// missing icon.
std::optional<QString> iconFile(const QString &symbol);

// The SVG file of the symbol's badge; none for a symbol without one (or a missing icon).
std::optional<QString> badgeFile(const QString &symbol);

} // namespace SymbolTable
