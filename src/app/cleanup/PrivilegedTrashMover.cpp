/*
 * Runs every planned move of one call in a single execution of the helper tool with administrator
 * rights, and turns the tool's reply into a map from each source URL to the location the tool
 * reported. runAdministratorMoves builds the argument list. executePrivilegedHelper obtains the
 * authorization, prompts once and returns the tool's standard output through readAllData.
 * movesFromReply parses that output with parseHelperResponse and maps it back onto the moves with
 * movedURLs. An error text in the reply becomes AdministratorTrashExecutionError carrying the
 * moves already reported.
 */
#include "cleanup/PrivilegedTrashMover.h"

#include "cleanup/AdministratorTrashErrors.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace PrivilegedTrashMover {

namespace {

const QString helperName = QStringLiteral("KorvaneTrashHelper");

// The platform's code for a property list that does not read.
constexpr qint64 propertyListReadCorruptError = 3840;

QString helperLocation()
{
    // When the executable path is unknown the location is empty, and the two-argument overload
    // then rejects it as a missing tool.
    const std::optional<QString> executable = Bundle::mainBundle().executablePath();
    if (!executable)
        return {};
    return QFileInfo(*executable).path() + QLatin1Char('/') + helperName;
}

void requestAdministratorRights(Authorization &authorization)
{
    // The administrator right is requested with interaction allowed, so any prompt happens here,
    // before the tool is started.
    const Authorization::Status status = authorization.copyRights(
        Authorization::adminRightName,
        Authorization::flagInteractionAllowed | Authorization::flagExtendRights | Authorization::flagPreAuthorize);
    if (status != Authorization::success)
        throw authorizationError(status, QStringLiteral("Administrator approval failed."));
}

} // namespace

QHash<QUrl, QUrl> runAdministratorMoves(const QList<AdministratorTrashMove> &moves)
{
    // Checked here as well, so that an empty call never looks up the tool's location.
    if (moves.isEmpty())
        return {};
    return runAdministratorMoves(moves, helperLocation());
}

QHash<QUrl, QUrl> runAdministratorMoves(const QList<AdministratorTrashMove> &moves, const QString &toolPath)
{
    if (moves.isEmpty())
        return {};
    if (toolPath.isEmpty() || !FileManager::defaultManager()->isExecutableFile(toolPath))
        throw PlatformError(errorDomain, 1, QStringLiteral("Korvane Trash helper is missing from the app bundle."));
    QStringList arguments{QStringLiteral("trash")};
    // The tool receives "trash" followed by source and destination paths in pairs: moves A→X and
    // B→Y give trash A X B Y.
    for (const AdministratorTrashMove &move : moves)
        arguments << move.sourceURL.toLocalFile() << move.destinationURL.toLocalFile();

    return movesFromReply(moves, executePrivilegedHelper(toolPath, arguments));
}

QHash<QUrl, QUrl> movesFromReply(const QList<AdministratorTrashMove> &moves, const QByteArray &reply)
{
    try {
        return movedURLs(moves, parseHelperResponse(reply));
    } catch (const HelperResponseError &error) {
        // The tool's error still carries the paths it listed, so items moved before the failure
        // stay known to the caller.
        throw AdministratorTrashExecutionError(error.message(), movedURLs(moves, error.newPaths()));
    }
}

QByteArray executePrivilegedHelper(const QString &toolPath, const QStringList &arguments)
{
    std::unique_ptr<Authorization> authorization; // freed on every path
    const Authorization::Status created = Authorization::create(authorization);
    if (created != Authorization::success || !authorization)
        throw authorizationError(created, QStringLiteral("Creating administrator authorization failed."));
    requestAdministratorRights(*authorization);

    // The byte arrays must outlive argv, whose pointers point into their buffers until the tool
    // has been started.
    std::vector<QByteArray> copies; // each argument in its own NUL-terminated UTF-8 string
    for (const QString &argument : arguments)
        copies.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);

    FILE *pipe = nullptr;
    const Authorization::Status status =
        authorization->executeWithPrivileges(QFile::encodeName(toolPath).constData(), argv.data(), &pipe);
    if (status != Authorization::success)
        throw authorizationError(status, QStringLiteral("Administrator approval failed."));
    // Blocks until the tool closes its standard output, so the reply is read in full before it is
    // parsed.
    return readAllData(pipe);
}

PlatformError authorizationError(Authorization::Status status, const QString &fallback)
{
    QString message;
    // A cancelled prompt gets its own fixed text. Any other status uses the platform's message for
    // it, or the fallback when there is none.
    if (status == Authorization::errCanceled)
        message = QStringLiteral("Administrator approval was canceled.");
    else
        message = Authorization::errorMessage(status).value_or(fallback);
    return PlatformError(statusDomain, status, message);
}

QByteArray readAllData(FILE *stream)
{
    if (!stream)
        return {};
    // Closes the stream on every exit, including a failed read that throws.
    const std::unique_ptr<FILE, int (*)(FILE *)> closer(stream, &std::fclose);
    const int fd = ::fileno(stream);
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int err = errno;
            throw PlatformError(PlatformError::posixDomain, err, QString::fromLocal8Bit(std::strerror(err)));
        }
        if (count == 0)
            return data;
        data.append(buffer, count);
    }
}

QHash<QString, QString> parseHelperResponse(const QByteArray &data)
{
    // An empty reply means no paths were reported, not an error.
    if (data.isEmpty())
        return {};
    const std::optional<QVariant> reply = PropertyList::parse(data);
    if (!reply)
        throw PlatformError(PlatformError::cocoaDomain, propertyListReadCorruptError,
                            QStringLiteral("The administrator tool’s reply is not a property list."));
    // A reply that parses but is not a dictionary reports nothing and raises no error.
    if (reply->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap dictionary = reply->toMap();

    QHash<QString, QString> newPaths;
    const QVariant paths = dictionary.value(QStringLiteral("NewPaths"));
    if (paths.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = paths.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QString) {
                newPaths.clear(); // not a dictionary of texts: none of it counts
                break;
            }
            newPaths.insert(it.key(), it.value().toString());
        }
    }
    const QVariant error = dictionary.value(QStringLiteral("Error"));
    if (error.typeId() == QMetaType::QString && !error.toString().isEmpty())
        throw HelperResponseError(error.toString(), newPaths);
    return newPaths;
}

QHash<QUrl, QUrl> movedURLs(const QList<AdministratorTrashMove> &moves, const QHash<QString, QString> &newPaths)
{
    QHash<QUrl, QUrl> moved;
    for (const AdministratorTrashMove &move : moves) {
        // Matched by the source's local path, and the value is the tool's reported path, which may
        // differ from the planned destination. A source the reply omits gets no entry.
        if (const auto found = newPaths.constFind(move.sourceURL.toLocalFile()); found != newPaths.cend())
            moved.insert(move.sourceURL, QUrl::fromLocalFile(*found));
    }
    return moved;
}

} // namespace PrivilegedTrashMover
