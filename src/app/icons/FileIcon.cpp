/*
 * Chooses a file's icon by what is on disk. A missing path gets the generic file icon, a regular
 * file gets its MIME type's theme icon, and a folder gets the folder icon. A folder whose name
 * ends in .app gets the icns named by its bundle, or the generic application icon when that gives
 * nothing. Theme lookups go through Adwaita and stop at the first name that yields an image.
 */
#include "icons/FileIcon.h"

#include "icons/IcnsImage.h"
#include "icons/IconTheme.h"
#include "platform/Bundle.h"
#include "platform/BundleIconFile.h"
#include "platform/UrlPath.h"

#include <QMimeDatabase>

namespace {

const QString folderIcon = QStringLiteral("folder");
const QString genericFileIcon = QStringLiteral("text-x-generic");
const QString genericApplicationIcon = QStringLiteral("application-x-executable");

QImage themeIcon(const QStringList &names, int size)
{
    for (const QString &name : names) {
        const QImage image = IconTheme::adwaita().image(name, size);
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage bundleIcon(const QString &path, int size, const FileManager &fileManager)
{
    const std::optional<QString> file = bundleIconFile(Bundle(path, fileManager));
    return file ? readIcnsFile(*file, size, fileManager) : QImage();
}

QImage typeIcon(const QString &path, int size)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The names run from most specific to most general: the type's own icon, its generic group
    // icon, then text-x-generic.
    return themeIcon({type.iconName(), type.genericIconName(), genericFileIcon}, size);
}

} // namespace

QImage fileIcon(const QString &path, int size, const FileManager &fileManager)
{
    bool isDirectory = false;
    if (!fileManager.fileExists(path, &isDirectory))
        return themeIcon({genericFileIcon}, size);
    if (!isDirectory)
        return typeIcon(path, size);
    // Only the last path component's extension is checked, so any folder named like Foo.app is
    // read as a bundle.
    if (UrlPath::pathExtension(UrlPath::lastPathComponent(path)) != QLatin1String("app"))
        return themeIcon({folderIcon}, size);
    const QImage icon = bundleIcon(path, size, fileManager);
    return icon.isNull() ? themeIcon({genericApplicationIcon}, size) : icon;
}
