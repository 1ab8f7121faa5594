/*
 * Tests the static parts of PrivilegedTrashMover: parsing the helper's property-list reply,
 * turning a reply with Error text into an AdministratorTrashExecutionError, reading a stream to
 * its end, mapping authorization statuses to errors, and refusing to start when the helper tool is
 * missing. Replies are built in both XML and binary form, so the parsing rules are checked in both
 * encodings. The last test runs the real helper and is skipped without root.
 */
#include "BinaryPlistWriter.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "cleanup/AdministratorTrashErrors.h"
#include "cleanup/PrivilegedTrashMover.h"
#include "platform/PropertyList.h"

#include "platform/PropertyList.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using PathMap = QHash<QString, QString>;
// Registers the hash type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(PathMap)

namespace {

// {NewPaths: {source: "/t"}}, written object by object so that the source may hold a NUL.
QByteArray binaryReplyWithSource(const QString &source)
{
    // dict takes parallel lists of keys and values and returns a number for the written object,
    // which the outer dict then takes as its value.
    BinaryPlistWriter writer;
    const int paths = writer.dict({writer.utf16(source)}, {writer.ascii("/t")});
    return writer.bytes(writer.dict({writer.ascii("NewPaths")}, {paths}));
}

// Binary reply holding NewPaths, plus an Error key only when the error text is non-empty.
QByteArray binaryPropertyList(const QVariantMap &newPaths, const QString &error)
{
    QVariantMap reply{{QStringLiteral("NewPaths"), newPaths}};
    if (!error.isEmpty())
        reply.insert(QStringLiteral("Error"), error);
    return PropertyList::binary(reply);
}

QByteArray plistXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// Unlike binaryPropertyList, an engaged but empty error is still written, which the empty error
// text row relies on.
QByteArray xmlReply(const QVariantMap &newPaths, const std::optional<QString> &error = std::nullopt)
{
    QVariantMap root{{"NewPaths", newPaths}};
    if (error)
        root.insert("Error", *error);
    return PropertyList::xml(root);
}

} // namespace

class PrivilegedTrashMoverTest : public QObject {
    Q_OBJECT

private slots:
    void parsesReplies_data();
    void parsesReplies();
    void replyWithAnErrorKeepsTheReportedMoves();
    void unreadableReplyFails_data();
    void unreadableReplyFails();
    void readsAStreamToItsEnd();
    void failedReadIsAPosixError();
    void authorizationErrors_data();
    void authorizationErrors();
    void missingToolStartsNothing();
    void realToolReplyReadsBack();

private:
    QTemporaryDir m_dir;
};

void PrivilegedTrashMoverTest::parsesReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<PathMap>("newPaths");
    const QVariantMap paths{{"/Applications/Foo.app", "/Users/u/.Trash/Foo.app"}};
    const PathMap expected{{"/Applications/Foo.app", "/Users/u/.Trash/Foo.app"}};
    // An empty reply, a root that is not a dictionary, a missing NewPaths or any non-text value
    // yields an empty map rather than a throw, while an empty or non-text Error leaves the map
    // intact.
    QTest::newRow("empty reply") << QByteArray() << PathMap();
    QTest::newRow("XML") << xmlReply(paths) << expected;
    QTest::newRow("binary") << binaryPropertyList(paths, {}) << expected;
    QTest::newRow("empty error text") << xmlReply(paths, QString()) << expected;
    QTest::newRow("error that is no text")
        << plistXml("<dict><key>NewPaths</key><dict><key>/Applications/Foo.app</key><string>/Users/u/.Trash/Foo.app"
                    "</string></dict><key>Error</key><integer>5</integer></dict>")
        << expected;
    QTest::newRow("top level not a dictionary") << plistXml("<array><string>x</string></array>") << PathMap();
    // A single integer among the values discards the whole map, not only that entry.
    QTest::newRow("paths not all texts")
        << plistXml("<dict><key>NewPaths</key><dict><key>/a</key><string>/b</string><key>/c</key><integer>1</integer>"
                    "</dict></dict>")
        << PathMap();
    QTest::newRow("no paths") << PropertyList::xml({{"Other", "x"}}) << PathMap();
}

void PrivilegedTrashMoverTest::parsesReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(PathMap, newPaths);
    QCOMPARE(PrivilegedTrashMover::parseHelperResponse(reply), newPaths);
}

void PrivilegedTrashMoverTest::replyWithAnErrorKeepsTheReportedMoves()
{
    const QList<AdministratorTrashMove> moves{
        {QUrl::fromLocalFile("/Applications/Foo.app"), QUrl::fromLocalFile("/t/.Trash/Foo.app/")},
        {QUrl::fromLocalFile("/Applications/Bar.app"), QUrl::fromLocalFile("/t/.Trash/Bar.app/")}};
    // Both encodings carry the same map and error text, so both must be read the same way.
    for (const QByteArray &reply : {xmlReply({{"/Applications/Foo.app", "/t/.Trash/Foo 4.app"}}, "Cannot move Bar"),
                                    binaryPropertyList({{"/Applications/Foo.app", "/t/.Trash/Foo 4.app"}}, "Cannot move Bar")}) {
        try {
            // Any Error text makes movesFromReply throw even though Foo moved; the error carries
            // the destination as reported, Foo 4.app, not the requested one.
            PrivilegedTrashMover::movesFromReply(moves, reply);
            QFAIL("a reply with an error text must fail");
        } catch (const AdministratorTrashExecutionError &error) {
            QCOMPARE(error.message(), QString("Cannot move Bar"));
            // Only what the reply lists: the provider judges the rest by their paths.
            QCOMPARE(error.movedURLsByOriginalURL(),
                     (QHash<QUrl, QUrl>{{moves[0].sourceURL, QUrl::fromLocalFile("/t/.Trash/Foo 4.app")}}));
        }
    }
}

void PrivilegedTrashMoverTest::unreadableReplyFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Each row must throw a PlatformError with a description: bytes that are no property list, a
    // NUL in a binary key, a million nested XML arrays, and binary arrays from nestedArrays(9, 8).
    QTest::newRow("garbage") << QByteArray("not a property list");
    QTest::newRow("U+0000 in a binary key") << binaryReplyWithSource(QStringLiteral("/a") + QChar(0));
    QTest::newRow("1,000,000 deep") << "<plist>" + QByteArray("<array>").repeated(1000000)
            + QByteArray("</array>").repeated(1000000) + "</plist>";
    QTest::newRow("binary, 8 references per level") << BinaryPlistWriter::nestedArrays(9, 8);
}

void PrivilegedTrashMoverTest::unreadableReplyFails()
{
    QFETCH(QByteArray, reply);
    try {
        PrivilegedTrashMover::parseHelperResponse(reply);
        QFAIL("garbage must not read");
    } catch (const PlatformError &error) {
        QVERIFY(!error.localizedDescription().isEmpty());
    }
}

void PrivilegedTrashMoverTest::readsAStreamToItsEnd()
{
    // A null stream reads as empty without throwing.
    QCOMPARE(PrivilegedTrashMover::readAllData(nullptr), QByteArray());
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    const QByteArray data(10000, 'x'); // more than one chunk, less than the pipe holds
    QCOMPARE(::write(ends[1], data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(ends[1]);
    // readAllData closes the stream it is given once its data is read, so the descriptor is
    // invalid afterwards.
    QCOMPARE(PrivilegedTrashMover::readAllData(::fdopen(ends[0], "r")), data);
    QCOMPARE(::fcntl(ends[0], F_GETFD), -1); // closed
}

void PrivilegedTrashMoverTest::failedReadIsAPosixError()
{
    // A directory opens read-only, but reading it fails with EISDIR, which gives a read error on a
    // valid stream.
    const int fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    try {
        PrivilegedTrashMover::readAllData(::fdopen(fd, "r"));
        QFAIL("reading a folder must fail");
    } catch (const PlatformError &error) {
        QCOMPARE(error.domain(), PlatformError::posixDomain);
        QCOMPARE(error.code(), qint64(EISDIR));
        QCOMPARE(error.localizedDescription(), QString::fromLocal8Bit(std::strerror(EISDIR)));
    }
    // The stream is closed even when reading throws.
    QCOMPARE(::fcntl(fd, F_GETFD), -1);
}

void PrivilegedTrashMoverTest::authorizationErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Canceled has its own text, a refusal takes Authorization's message, and any other status
    // such as -1 falls back to the given default; domain and code carry the status in every row.
    QTest::newRow("canceled") << int(Authorization::errCanceled) << "Administrator approval was canceled.";
    QTest::newRow("refused") << int(Authorization::errInteractionNotAllowed)
                             << *Authorization::errorMessage(Authorization::errInteractionNotAllowed);
    QTest::newRow("unknown status") << -1 << "Administrator approval failed.";
}

void PrivilegedTrashMoverTest::authorizationErrors()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    const PlatformError error =
        PrivilegedTrashMover::authorizationError(status, QStringLiteral("Administrator approval failed."));
    QCOMPARE(error.domain(), QString("NSOSStatusErrorDomain"));
    QCOMPARE(error.code(), qint64(status));
    QCOMPARE(error.localizedDescription(), message);
}

void PrivilegedTrashMoverTest::missingToolStartsNothing()
{
    const QList<AdministratorTrashMove> moves{
        {QUrl::fromLocalFile("/Applications/Foo.app"), QUrl::fromLocalFile("/t/.Trash/Foo.app/")}};
    // With no moves an empty map comes back without looking for the tool.
    QCOMPARE(PrivilegedTrashMover::runAdministratorMoves({}), (QHash<QUrl, QUrl>()));
    // file() with no content leaves a plain file without execute permission, so a missing path and
    // a non-executable file must give the same error, code 1.
    const QString notExecutable = TreeBuilder(m_dir.path() + "/missing").file("KorvaneTrashHelper");
    for (const QString &tool : {m_dir.path() + "/nowhere/KorvaneTrashHelper", notExecutable}) {
        try {
            PrivilegedTrashMover::runAdministratorMoves(moves, tool);
            QFAIL("a missing tool must fail");
        } catch (const PlatformError &error) {
            QCOMPARE(error.domain(), QString("Korvane.AdminTrashProvider"));
            QCOMPARE(error.code(), 1);
            QCOMPARE(error.localizedDescription(), QString("Korvane Trash helper is missing from the app bundle."));
        }
    }
    // The test program is not inside a bundle: the default mover finds no tool either.
    QVERIFY_THROWS_EXCEPTION(PlatformError, PrivilegedTrashMover::runAdministratorMoves(moves));
}

// The whole road through the authorization stand-in and the real tool, which refuses
// temporary folders: its error reply comes back as the execution error.
void PrivilegedTrashMoverTest::realToolReplyReadsBack()
{
    if (::geteuid() != 0)
        QSKIP("without root the stand-in would ask pkexec for approval");
    TreeBuilder tree(m_dir.path() + "/real");
    const QList<AdministratorTrashMove> moves{{QUrl::fromLocalFile(tree.folder("Applications/Foo.app")),
                                               QUrl::fromLocalFile(tree.path(".Trash/Foo.app/"))}};
    try {
        // The destination lies in the temporary tree, not a Trash, so the helper's Error text
        // reaches the caller with no moves reported.
        PrivilegedTrashMover::runAdministratorMoves(moves, KORVANE_TRASH_HELPER_PATH);
        QFAIL("the tool must refuse a destination outside the Trash");
    } catch (const AdministratorTrashExecutionError &error) {
        QVERIFY2(error.message().contains("not directly inside your Trash"), qPrintable(error.message()));
        QVERIFY(error.movedURLsByOriginalURL().isEmpty());
    }
    // The refused move leaves the source folder in place.
    QVERIFY(QFileInfo(tree.path("Applications/Foo.app")).isDir());
}

KORVANE_TEST_MAIN(PrivilegedTrashMoverTest)
#include "tst_privilegedtrashmover.moc"
