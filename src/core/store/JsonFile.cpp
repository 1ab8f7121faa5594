/*
 * Ties one path to a shared file manager: reads parse the file's bytes, writes create the parent
 * folders and then replace the file atomically, and a file that does not read can be moved aside
 * under a time-stamped name beside it.
 */
#include "store/JsonFile.h"

#include "store/JsonCoding.h"

#include <QFileInfo>

JsonFile::JsonFile(std::shared_ptr<FileManager> fileManager, QString path)
    : m_fileManager(std::move(fileManager)), m_path(std::move(path))
{
}

QString JsonFile::supportFolder(const FileManager &fileManager)
{
    return fileManager.homeDirectoryForCurrentUser()
        + QStringLiteral("/Library/Application Support/Korvane");
}

bool JsonFile::exists() const
{
    return m_fileManager->fileExists(m_path);
}

QJsonValue JsonFile::read() const
{
    return JsonCoding::parse(m_fileManager->contentsOfFile(m_path));
}

void JsonFile::write(const QJsonValue &value) const
{
    // The folder must exist before the atomic write can place its file there.
    m_fileManager->createDirectory(QFileInfo(m_path).path(), true);
    m_fileManager->writeFileAtomically(m_path, JsonCoding::document(value));
}

QString JsonFile::keptAsideStem(const QString &time) const
{
    const QFileInfo info(m_path);
    // completeBaseName drops only the last suffix, so "settings.json" gives the stem
    // "<folder>/settings.damaged-<time>".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".damaged-") + time;
}

QString JsonFile::keptAsidePattern() const
{
    return keptAsideStem(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".json");
}

QString JsonFile::keepAside(const QDateTime &now) const
{
    const QString stem = keptAsideStem(now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = stem + QStringLiteral(".json");
    // Tries the plain name first, then "-2", "-3" and so on until the file manager reports no file
    // at that path.
    for (int number = 2; m_fileManager->fileExists(target); ++number)
        target = stem + QStringLiteral("-%1.json").arg(number);
    m_fileManager->moveItem(m_path, target);
    return target;
}
