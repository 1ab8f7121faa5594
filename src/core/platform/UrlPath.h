#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Name and folder arithmetic on slash-separated paths. Callers choose the path
// (url.path(), toLocalFile() or a standardized one); nothing here touches the disk but
// realPlace().
namespace UrlPath {

// The last component, trailing slashes ignored; empty for "/" and "".
QString lastPathComponent(QString path);

// The text after the name's last "."; empty when there is none or the dot leads or ends the name.
QString pathExtension(const QString &name);

// The name without its extension and that dot; the whole name when it has no extension.
QString deletingPathExtension(const QString &name);

// The item's name as shown to the user: its last component, an app bundle's without ".app".
QString displayName(const QString &path);

// Whether the path starts with the folder's path and a "/": any depth below it counts, the
// folder itself and a sibling that only starts with the same letters do not. Both paths are
// expected standardized.
bool isStrictlyInside(const QString &path, const QString &folderPath);

// A file URL marked as a folder by one trailing "/".
QUrl folderURL(const QString &path);

// The real place of the item at `path`: the absolute path with every link resolved. None
// when it cannot be resolved (a missing item, a dangling link, an unreadable folder).
std::optional<QString> realPlace(const QString &path);

} // namespace UrlPath
