/*
 * Creates test files, folders and symbolic links below a fixed root, turning each relative path
 * into root + "/" + relative. Each creating operation first makes the missing parent folders. If
 * it cannot finish, it prints a message on stderr and aborts the whole process, so a test never
 * goes on with a half-built tree. setModified changes existing entries only.
 */
#include "TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void abortBuild(const QString &what)
{
    std::fprintf(stderr, "TreeBuilder: %s\n", qPrintable(what));
    std::abort();
}

} // namespace

TreeBuilder::TreeBuilder(QString root) : m_root(std::move(root)) {}

QString TreeBuilder::path(const QString &relative) const
{
    // An empty relative path means the root itself, without a trailing slash.
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

QString TreeBuilder::folder(const QString &relative) const
{
    const QString full = path(relative);
    if (!QDir().mkpath(full))
        abortBuild(QStringLiteral("cannot create folder ") + full);
    return full;
}

QString TreeBuilder::file(const QString &relative, const QByteArray &content) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile out(full);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        abortBuild(QStringLiteral("cannot write file ") + full);
    return full;
}

QString TreeBuilder::link(const QString &relative, const QString &target) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    // symlink does not need the target to exist, so dangling links can be made. An entry already
    // at the link's path makes the call fail, which aborts.
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(full).constData()) != 0)
        abortBuild(QStringLiteral("cannot create link ") + full);
    return full;
}

void TreeBuilder::setModified(const QString &relative, const QDateTime &when) const
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // Access and modification times are set to the same instant; 1500 ms becomes {1 s, 500000000
    // ns}. AT_SYMLINK_NOFOLLOW sets a link's own time, not its target's.
    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000},
                                      {ms / 1000, (ms % 1000) * 1000000}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times,
                    AT_SYMLINK_NOFOLLOW) != 0)
        abortBuild(QStringLiteral("cannot set the time of ") + path(relative));
}
