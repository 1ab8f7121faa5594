/*
 * Opens the folder itself, then runs FolderWalk on that descriptor on the calling thread; a folder
 * that cannot be opened becomes a read error carrying errno.
 */
#include "OneThreadFileManager.h"

#include "platform/FolderWalk.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

void OneThreadFileManager::walkDirectory(const QString &path, const WalkVisitor &visitor) const
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
    FolderWalk(visitor, path).run(fd);
}
