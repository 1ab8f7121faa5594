/*
 * Starts an application bundle's executable as a detached process and reports failures as
 * PlatformError in the Cocoa domain, using the bundle folder's name in the messages.
 */
#include "platform/ApplicationLauncher.h"

#include "platform/Bundle.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Foundation's codes: no such file, and a failure that fits no other code.
constexpr qint64 noSuchFileError = 4;
constexpr qint64 unknownError = 256;

QString applicationName(const QString &bundlePath)
{
    // completeBaseName drops only the last suffix, e.g. "/Applications/My.App.app" gives "My.App".
    return QFileInfo(bundlePath).completeBaseName();
}

} // namespace

void ApplicationLauncher::openApplication(const QUrl &appURL)
{
    const Bundle bundle(appURL.toLocalFile());
    const QString name = applicationName(bundle.path());
    const std::optional<QString> executable = bundle.executablePath();
    // A bundle without an executable entry and an executable file that cannot be run both get the
    // no-such-file error.
    if (!executable || !FileManager::defaultManager()->isExecutableFile(*executable))
        throw PlatformError(PlatformError::cocoaDomain, noSuchFileError,
                            QStringLiteral("The application “%1” can’t be opened because its "
                                           "executable is missing.").arg(name));

    QProcess process;
    process.setProgram(*executable);
    // The program runs from the root folder, whatever the caller's working directory is.
    process.setWorkingDirectory(QDir::rootPath());
    // startDetached reports only whether the process started; what the program does after that is
    // not observed.
    if (!process.startDetached())
        throw PlatformError(PlatformError::cocoaDomain, unknownError,
                            QStringLiteral("The application “%1” can’t be opened: %2.")
                                .arg(name, process.errorString()));
}
