#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The running program's own files: its support folder, which holds its history and
// settings, and the Library items named by its bundle identifier. Scans never offer them,
// neither among another application's leftovers nor as orphans. A default value holds
// nothing.
class ProgramFiles {
public:
    ProgramFiles() = default;
    ProgramFiles(const QString &supportFolderPath, const std::optional<QString> &bundleIdentifier);

    // Whether the item at `url` is one of them: the support folder or an item in it, by its
    // path or by its real place; or an item whose name holds the bundle identifier as
    // whole dot-separated parts ("com.korvane.Korvane.plist", "TEAM.com.korvane.Korvane"),
    // in any case.
    bool contains(const QUrl &url) const;

private:
    bool liesInSupportFolder(const QString &path) const;
    bool isNamedByIdentifier(const QString &name) const;

    QString m_supportFolderPath; // standardized; empty when none
    QString m_identifier;        // canonical; empty when none
};
