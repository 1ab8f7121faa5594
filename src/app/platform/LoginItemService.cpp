/*
 * Reads and writes an XDG autostart entry through the injected file manager, and starts or stops
 * the helper it names. Each of status(), registerItem() and unregisterItem() rereads the entry
 * from disk through entryValue(), so no state is kept between calls. registerItem() reads the
 * previous process identity before overwriting the entry, so that helper can be stopped only after
 * the new entry is written. unregisterItem() likewise reads that identity before removing the
 * file.
 */
#include "platform/LoginItemService.h"

#include "platform/DesktopEntry.h"
#include "platform/ProcessIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString execKey = QStringLiteral("Exec");
const QString processKey = QStringLiteral("X-Korvane-Helper-Process");

} // namespace

LoginItemService::LoginItemService(QString identifier, QString helperBundlePath,
                                   std::shared_ptr<FileManager> fileManager)
    : m_identifier(std::move(identifier)),
      m_helperBundlePath(std::move(helperBundlePath)),
      m_fileManager(std::move(fileManager))
{
}

QString LoginItemService::entryPath() const
{
    // An unset, empty or relative XDG_CONFIG_HOME fails the absolute-path test, so for example
    // "config" falls back to the home folder's ".config".
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome))
        configHome = m_fileManager->homeDirectoryForCurrentUser() + QStringLiteral("/.config");
    // cleanPath drops a trailing slash, so "/home/u/.config/" gives
    // "/home/u/.config/autostart/<identifier>.desktop".
    return QDir::cleanPath(configHome) + QStringLiteral("/autostart/") + m_identifier
        + QStringLiteral(".desktop");
}

QString LoginItemService::helperExecutable() const
{
    // For "/opt/Helper.app" this gives "/opt/Helper.app/Contents/MacOS/Helper"; completeBaseName
    // keeps inner dots, so "My.Helper.app" yields "My.Helper".
    return m_helperBundlePath + QStringLiteral("/Contents/MacOS/")
        + QFileInfo(m_helperBundlePath).completeBaseName();
}

qint64 LoginItemService::status() const
{
    const QString executable = helperExecutable();
    // Starting at true makes the check fail unless fileExists reports a non-directory.
    bool isDirectory = true;
    if (!m_fileManager->fileExists(executable, &isDirectory) || isDirectory
        || !m_fileManager->isExecutableFile(executable))
        return notFound;
    // An entry that cannot be read, or names another program, registers nothing.
    try {
        const std::optional<QString> exec = entryValue(execKey);
        const QString wanted = DesktopEntry::escapedString(DesktopEntry::execValue(executable));
        // A missing entry gives nullopt, which never equals the wanted text, so it counts as
        // notRegistered. The stored value is compared in its escaped form.
        return exec == wanted ? enabled : notRegistered;
    } catch (const PlatformError &) {
        return notRegistered;
    }
}

void LoginItemService::registerItem() const
{
    // Both notRegistered and enabled proceed, so registering again starts another helper and stops
    // the recorded one.
    if (status() == notFound)
        throw PlatformError(errorDomain, notFoundCode,
                            QStringLiteral("The login item “%1” couldn’t be found in the "
                                           "application bundle.").arg(m_identifier));
    // Read before the entry is rewritten, since afterwards it would hold the new helper's
    // identity. An unreadable entry throws here, before any helper is started.
    const std::optional<QString> earlier = entryValue(processKey);

    // Detached like a session's login item: no terminal of ours is handed on.
    QProcess helper;
    helper.setProgram(helperExecutable());
    helper.setWorkingDirectory(m_fileManager->homeDirectoryForCurrentUser());
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!helper.startDetached(&pid))
        throw PlatformError(errorDomain, launchFailedCode,
                            QStringLiteral("The login item “%1” couldn’t be started.")
                                .arg(m_identifier));
    // A helper that has already ended leaves nothing to record.
    const std::optional<ProcessIdentity> started = ProcessIdentity::ofProcess(pid);
    // When no identity could be taken, the entry is still written, just without the process key.
    const QString entry = entryPath();
    try {
        // The autostart folder may not exist yet.
        m_fileManager->createDirectory(QFileInfo(entry).path(), true);
        m_fileManager->writeFileAtomically(entry,
                                           entryContents(started ? started->text() : QString()));
    } catch (const PlatformError &) {
        if (started)
            started->terminate();
        // The file manager's error is passed on unchanged after the fresh helper has been stopped.
        throw;
    }
    // Runs only after the new entry is in place, so a failed write leaves the earlier helper
    // running.
    stopRecordedHelper(earlier);
}

void LoginItemService::unregisterItem() const
{
    const QString entry = entryPath();
    if (!m_fileManager->fileExists(entry))
        return;
    // Must be read before removeItem deletes the file that holds it.
    const std::optional<QString> recorded = entryValue(processKey);
    m_fileManager->removeItem(entry);
    stopRecordedHelper(recorded);
}

QByteArray LoginItemService::entryContents(const QString &processIdentity) const
{
    QByteArray contents = "[Desktop Entry]\n";
    contents += DesktopEntry::line(QStringLiteral("Type"), QStringLiteral("Application"));
    contents += DesktopEntry::line(QStringLiteral("Name"),
                                   QFileInfo(m_helperBundlePath).completeBaseName());
    contents += DesktopEntry::line(execKey, DesktopEntry::execValue(helperExecutable()));
    // An empty identity leaves the key out, which stopRecordedHelper later treats as nothing to
    // stop.
    if (!processIdentity.isEmpty())
        contents += DesktopEntry::line(processKey, processIdentity);
    return contents;
}

// None when there is no entry; throws when it exists and cannot be read.
std::optional<QString> LoginItemService::entryValue(const QString &key) const
{
    const QString entry = entryPath();
    if (!m_fileManager->fileExists(entry))
        return std::nullopt;
    return DesktopEntry::rawValue(m_fileManager->contentsOfFile(entry), key);
}

void LoginItemService::stopRecordedHelper(const std::optional<QString> &recorded) const
{
    if (!recorded)
        return;
    // Text that does not parse is ignored. terminate() itself checks boot and start time, so an
    // identity left from an earlier boot signals nothing.
    if (const std::optional<ProcessIdentity> identity = ProcessIdentity::fromText(*recorded))
        identity->terminate();
}
