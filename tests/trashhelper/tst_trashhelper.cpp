/*
 * Tests the trash helper that moves app bundles and the asker's Library items into the asker's
 * Trash. Most cases call runTrashRequest in this process, with roots pointing into a temporary
 * Layout. They check the error text, that no pair is listed, and that the sources remain. Reply
 * encoding is checked by rendering a TrashReply as a property list and reading it back with a
 * strict XML reader and libplist. The real helper program is also run directly, and inside a
 * bubblewrap sandbox whose "/" is a Layout. As root, it is run against a child process that keeps
 * swapping the home with a link to "/", to check that only the asker's own items ever move.
 */
#include "KorvaneTestMain.h"
#include "TrashRequestRunner.h"
#include "TreeBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PathMap = std::map<std::string, std::string>;

// isDictionary stays false when the data is not a dictionary at the top; newPaths and error then
// stay empty. A missing Error key and an empty Error string both leave error empty.
struct ParsedReply {
    bool isDictionary = false;
    PathMap newPaths;
    std::string error;
};

// Reads a reply back with libplist, as the main program does.
ParsedReply parseReply(const QByteArray &data)
{
    ParsedReply parsed;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    // Data that does not parse and a top level of another type both end here, with isDictionary
    // false.
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return parsed;
    }
    parsed.isDictionary = true;
    // Only a dictionary under NewPaths is read. Each key is a source path and its string value is
    // the new path; a value without text becomes an empty path.
    if (plist_t paths = plist_dict_get_item(root, "NewPaths"); paths && plist_get_node_type(paths) == PLIST_DICT) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(paths, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(paths, it, &key, &value);
            // The iterator gives a null key after the last entry, which ends the loop.
            if (!key)
                break;
            char *text = nullptr;
            plist_get_string_val(value, &text);
            parsed.newPaths[key] = text ? text : "";
            // Keys, texts and the iterator are allocated by libplist for the caller, so each is
            // freed here with free.
            std::free(key);
            std::free(text);
        }
        std::free(it);
    }
    if (plist_t error = plist_dict_get_item(root, "Error")) {
        char *text = nullptr;
        plist_get_string_val(error, &text);
        parsed.error = text ? text : "";
        std::free(text);
    }
    plist_free(root);
    return parsed;
}

// Paths reach the helper as bytes in the file-system encoding, the same form a program gets in
// argv.
std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool exists(const QString &path)
{
    // QFileInfo::exists follows links, so a dangling link would count as missing; isSymLink also
    // counts the link itself.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

bool chownTo(const QString &path, uid_t user)
{
    // lchown changes a link itself and not its target. A group of -1 leaves the group as it is.
    return ::lchown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0;
}

// True when a strict XML reader reads `data` to its end without an error.
bool isWellFormedXml(const QByteArray &data, QString &error)
{
    // Reading to the end catches an error anywhere in the document, not only in its first element.
    // The error text is empty when there is none.
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    error = reader.errorString();
    return !reader.hasError();
}

// A child process killed and reaped when the test lets go of it.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess()
    {
        // Pids of 0 or below are skipped, because kill with 0 or -1 would signal a whole process
        // group or every process.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        // Reaping the killed child keeps it from staying a zombie for the rest of the test run.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

private:
    pid_t m_pid;
};

// The arguments that make `root` the sandbox's "/" with the system's programs and the
// tool's folder inside it. The system's links into /usr are made in `root` itself, so
// that one root serves many runs.
QStringList sandboxArguments(const QString &root)
{
    // The helper's own folder is bound read-only at the same path, so KORVANE_TRASH_HELPER_PATH
    // works unchanged inside the sandbox.
    const QString toolFolder = QFileInfo(KORVANE_TRASH_HELPER_PATH).path();
    // Where /bin, /lib, /lib64 or /sbin is a link on the machine, the same link is made in the
    // root, so its target resolves through the bound /usr. A link already in the root is left
    // alone, so later calls on the same root add nothing.
    for (const QString name : {"bin", "lib", "lib64", "sbin"}) {
        const QFileInfo entry('/' + name);
        if (entry.isSymLink() && !QFileInfo(root + '/' + name).isSymLink())
            QFile::link(entry.symLinkTarget(), root + '/' + name);
    }
    // The root is bound writable as "/". /usr, /etc and the helper's folder are then bound
    // read-only over it, and /proc and /dev are freshly mounted.
    return {"--bind", root, "/", "--ro-bind", "/usr", "/usr",
            "--ro-bind", "/etc", "/etc", "--ro-bind", toolFolder, toolFolder,
            "--proc", "/proc", "--dev", "/dev"};
}

// A sandbox root laid out like the machine: /Applications and the user's home with its
// Library and Trash.
struct Layout {
    // home is an absolute path such as /home/user. Inside the tree it drops the leading slash, so
    // the home lives at <root>/home/user.
    explicit Layout(const QString &root, const QString &homePath = QStringLiteral("/home/user"))
        : tree(root), home(homePath)
    {
        tree.folder("Applications/Foo.app/Contents");
        // Bar.app holds a nested bundle. It shows that a bundle moves whole, and that a pair
        // inside an already moved bundle then fails.
        tree.folder("Applications/Sub/Bar.app/Contents/Helpers/Inner.app");
        // A capitalised extension and a plain file named like a bundle; both must be refused as
        // bundles.
        tree.file("Applications/Tool.App/Contents/Info.plist");
        tree.file("Applications/File.app");
        // A link to a real bundle, and below a link whose target folder lies outside Applications;
        // both are reached only through a link.
        tree.link("Applications/Link.app", tree.path("Applications/Foo.app"));
        tree.folder("Outside/Sub/Bar.app");
        tree.link("Applications/Linked", tree.path("Outside/Sub"));
        tree.folder(homeRelative("Library/Caches/com.foo.bar"));
        // The preference file holds known text, so a moved copy can be checked by its content.
        tree.file(homeRelative("Library/Preferences/com.foo.bar.plist"), "prefs");
        tree.folder(homeRelative(".Trash"));
        // An occupied Trash name, for the case of an existing destination.
        tree.folder(homeRelative(".Trash/Taken.app"));
    }

    // For the home /home/user, "Library" gives "home/user/Library". An empty relative path gives
    // "home/user/", the home folder itself.
    QString homeRelative(const QString &relative) const { return home.mid(1) + '/' + relative; }
    QString path(const QString &relative) const { return tree.path(relative); }

    TreeBuilder tree;
    QString home;
};

} // namespace

class TrashHelperTest : public QObject {
    Q_OBJECT

private slots:
    void refusedRequestsMoveNothing_data();
    void refusedRequestsMoveNothing();
    void foldersNotOwnedByTheAskerAreRefused_data();
    void foldersNotOwnedByTheAskerAreRefused();
    void unsafeHomesAreRefused_data();
    void unsafeHomesAreRefused();
    void movesEveryPairWithOneRename();
    void stopsAtTheFirstFailedMoveAndListsWhatMoved();
    void replyIsAWellFormedPropertyListForAnyName_data();
    void replyIsAWellFormedPropertyListForAnyName();
    void emptyReplyHasNoError();
    void realToolRefusesWithAnErrorReply_data();
    void realToolRefusesWithAnErrorReply();
    void realToolMovesInsideASandbox_data();
    void realToolMovesInsideASandbox();
    void racingHomeSwapMovesNothingTheAskerDoesNotOwn();

private:
    // The roots use the layout's Applications folder, its home, and the test's own user as the
    // asker, so runs in this process never touch the real machine.
    TrashHelperRoots roots(const Layout &layout) const
    {
        return {local(layout.path("Applications")), local(layout.path(layout.home.mid(1))), ::getuid()};
    }
    std::vector<std::string> expand(const QStringList &arguments, const Layout &layout) const;

    QTemporaryDir m_dir;
};

// "{root}" stands for the layout's root folder and "{home}" for the home inside it.
std::vector<std::string> TrashHelperTest::expand(const QStringList &arguments, const Layout &layout) const
{
    std::vector<std::string> expanded;
    // Each argument is copied, so the replacements leave the row's list unchanged. For example,
    // "{home}/.Trash/Foo.app" becomes "<root>/home/user/.Trash/Foo.app".
    for (QString argument : arguments) {
        argument.replace("{home}", layout.path(layout.home.mid(1)));
        argument.replace("{root}", layout.tree.root());
        expanded.push_back(local(argument));
    }
    return expanded;
}

void TrashHelperTest::refusedRequestsMoveNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorPart");
    const QString foo = "{root}/Applications/Foo.app";
    const QString fooDestination = "{home}/.Trash/Foo.app";
    const QString cache = "{home}/Library/Caches/com.foo.bar";
    const QString cacheDestination = "{home}/.Trash/com.foo.bar";

    // Every row is a request the helper must refuse, together with a piece of the error text it
    // must contain.
    QTest::newRow("no arguments") << QStringList{} << "\"trash\"";
    QTest::newRow("other verb") << QStringList{"move", foo, fooDestination} << "\"trash\"";
    QTest::newRow("odd argument count") << QStringList{"trash", foo, fooDestination, cache} << "needs a destination";
    QTest::newRow("relative source") << QStringList{"trash", "Applications/Foo.app", fooDestination} << "Not an absolute path";
    QTest::newRow("relative destination") << QStringList{"trash", foo, ".Trash/Foo.app"} << "Not an absolute path";
    QTest::newRow("dot-dot in source")
        << QStringList{"trash", "{root}/Applications/Sub/../Foo.app", fooDestination} << "\"..\"";
    QTest::newRow("dot-dot escaping the Trash")
        << QStringList{"trash", foo, "{home}/.Trash/../Foo.app"} << "\"..\"";
    // A "." component is refused with the same message as "..".
    QTest::newRow("dot in destination") << QStringList{"trash", foo, "{home}/.Trash/./Foo.app"} << "\"..\"";
    QTest::newRow("symbolic link source")
        << QStringList{"trash", "{root}/Applications/Link.app", "{home}/.Trash/Link.app"} << "Symbolic links";
    QTest::newRow("source reached through a link")
        << QStringList{"trash", "{root}/Applications/Linked/Bar.app", "{home}/.Trash/Bar.app"} << "Symbolic links";
    QTest::newRow("source outside the roots")
        << QStringList{"trash", "{root}/Outside/Sub/Bar.app", "{home}/.Trash/Bar.app"} << "neither an app bundle";
    QTest::newRow("applications folder itself")
        << QStringList{"trash", "{root}/Applications", "{home}/.Trash/Applications"} << "neither an app bundle";
    QTest::newRow("extension is case-sensitive")
        << QStringList{"trash", "{root}/Applications/Tool.App", "{home}/.Trash/Tool.App"} << "neither an app bundle";
    // File.app exists, but it is a file.
    QTest::newRow("bundle that is a file")
        << QStringList{"trash", "{root}/Applications/File.app", "{home}/.Trash/File.app"} << "not an app bundle folder";
    QTest::newRow("library folder itself")
        << QStringList{"trash", "{home}/Library", "{home}/.Trash/Library"} << "neither an app bundle";
    QTest::newRow("missing source")
        << QStringList{"trash", "{root}/Applications/Gone.app", "{home}/.Trash/Gone.app"} << "does not exist";
    QTest::newRow("existing destination")
        << QStringList{"trash", foo, "{home}/.Trash/Taken.app"} << "already exists";
    QTest::newRow("destination outside a Trash") << QStringList{"trash", foo, "{home}/Foo.app"} << "not directly inside";
    QTest::newRow("destination below the Trash")
        << QStringList{"trash", foo, "{home}/.Trash/Taken.app/Foo.app"} << "not directly inside";
    QTest::newRow("destination is the Trash") << QStringList{"trash", foo, "{home}/.Trash"} << "not directly inside";
    QTest::newRow("same destination twice")
        << QStringList{"trash", foo, fooDestination, cache, fooDestination} << "appears twice";
    // "Foo.app" and "Foo.app/" name the same source, so a trailing slash does not make it a second
    // source.
    QTest::newRow("same source twice")
        << QStringList{"trash", foo, fooDestination, foo + "/", "{home}/.Trash/Foo 2.app"} << "appears twice";
    // The valid first pair must not move either, so every pair is checked before anything moves.
    QTest::newRow("valid pair before a refused one")
        << QStringList{"trash", cache, cacheDestination, "{root}/Applications/Link.app", fooDestination}
        << "Symbolic links";
}

void TrashHelperTest::refusedRequestsMoveNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorPart);
    // Each row builds its own layout under the row's tag, so an item wrongly moved in one row
    // cannot affect another.
    const Layout layout(m_dir.path() + '/' + QTest::currentDataTag());
    // The Trash listing, with hidden and system entries, must be the same afterwards, so no move
    // may be left behind even under another name.
    const QStringList trashBefore = QDir(layout.path(layout.homeRelative(".Trash"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);

    const TrashReply reply = runTrashRequest(expand(arguments, layout), roots(layout));

    QVERIFY2(QString::fromStdString(reply.error).contains(errorPart), reply.error.c_str());
    QVERIFY(reply.newPaths.empty());
    QCOMPARE(QDir(layout.path(layout.homeRelative(".Trash"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             trashBefore);
    QVERIFY(exists(layout.path("Applications/Foo.app")));
    QVERIFY(exists(layout.path(layout.homeRelative("Library/Caches/com.foo.bar"))));
}

void TrashHelperTest::foldersNotOwnedByTheAskerAreRefused_data()
{
    QTest::addColumn<QString>("keptFolder");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("errorPart");
    const QString cache = "{home}/Library/Caches/com.foo.bar";
    // An empty kept folder means the home folder itself.
    QTest::newRow("home") << "" << cache << "The home folder is not owned by the user who asked";
    QTest::newRow("Library") << "Library" << cache << "The Library folder is not owned by the user who asked";
    QTest::newRow("Trash") << ".Trash" << cache << "The Trash folder is not owned by the user who asked";
    QTest::newRow("Trash, app source")
        << ".Trash" << "{root}/Applications/Foo.app" << "The Trash folder is not owned by the user who asked";
}

// Everything of the home is given to the asker but the one folder the row keeps.
void TrashHelperTest::foldersNotOwnedByTheAskerAreRefused()
{
    QFETCH(QString, keptFolder);
    QFETCH(QString, source);
    QFETCH(QString, errorPart);
    // Giving folders to another user needs root, so without it every row is skipped.
    if (::getuid() != 0)
        QSKIP("giving folders to another user needs root");
    const Layout layout(m_dir.path() + "/owner-" + QTest::currentDataTag());
    TrashHelperRoots asker = roots(layout);
    // The asker becomes a user other than the test's. Every folder on the way is given to that
    // user except the kept one, so the refusal must name exactly that folder.
    asker.requestingUser = 65534;
    for (const QString folder : {"", "Library", "Library/Caches", "Library/Caches/com.foo.bar", ".Trash"}) {
        if (folder != keptFolder)
            QVERIFY(chownTo(layout.path(layout.homeRelative(folder)), asker.requestingUser));
    }

    const std::vector<std::string> arguments = expand({"trash", source, "{home}/.Trash/moved"}, layout);
    const TrashReply reply = runTrashRequest(arguments, asker);

    QVERIFY2(QString::fromStdString(reply.error).contains(errorPart), reply.error.c_str());
    QVERIFY(reply.newPaths.empty());
    // arguments[1] is the expanded source, and it must still be in place.
    QVERIFY(exists(QFile::decodeName(QByteArray::fromStdString(arguments[1]))));
}

void TrashHelperTest::unsafeHomesAreRefused_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("errorPart");
    // The pairs of a root-folder home stay in the fixture's home, away from the real "/".
    QTest::newRow("root folder") << "/" << "must not be the root folder";
    // A doubled slash still names the root folder.
    QTest::newRow("root folder, doubled slash") << "//" << "must not be the root folder";
    QTest::newRow("link to the home") << "{root}/home/link" << "Symbolic links are not followed";
    QTest::newRow("file") << "{root}/home/file" << "Cannot open";
}

void TrashHelperTest::unsafeHomesAreRefused()
{
    QFETCH(QString, home);
    QFETCH(QString, errorPart);
    const Layout layout(m_dir.path() + "/home-" + QTest::currentDataTag());
    // A link and a plain file are placed next to the real home/user, to serve as homes for the
    // link and file rows.
    layout.tree.link("home/link", layout.path("home/user"));
    layout.tree.file("home/file");
    TrashHelperRoots unsafe = roots(layout);
    // Only the home in the roots changes. replace edits `home` itself, so for the link and file
    // rows `home` is already a full path on the next line.
    unsafe.homeDirectory = local(home.replace("{root}", layout.tree.root()));
    // For "/" and "//" the pairs use the layout's home, so the pairs stay inside the fixture even
    // when the roots name the real root. The other rows place their pairs below the unsafe home
    // itself, for example <root>/home/link/Library/Caches/com.foo.bar.
    const QString pairHome = home.startsWith("//") || home == "/" ? "{home}" : home;

    const TrashReply reply = runTrashRequest(
        expand({"trash", pairHome + "/Library/Caches/com.foo.bar", pairHome + "/.Trash/com.foo.bar"}, layout), unsafe);

    QVERIFY2(QString::fromStdString(reply.error).contains(errorPart), reply.error.c_str());
    QVERIFY(reply.newPaths.empty());
    QVERIFY(exists(layout.path(layout.homeRelative("Library/Caches/com.foo.bar"))));
}

void TrashHelperTest::movesEveryPairWithOneRename()
{
    const Layout layout(m_dir.path() + "/moves");
    // The first pair keeps its trailing slashes, and the reply must give both paths back exactly
    // as they were passed.
    const std::vector<std::string> arguments = expand(
        {"trash", "{root}/Applications/Sub/Bar.app/", "{home}/.Trash/Bar.app/",
         "{home}/Library/Preferences/com.foo.bar.plist", "{home}/.Trash/com.foo.bar.plist"},
        layout);

    const TrashReply reply = runTrashRequest(arguments, roots(layout));

    QCOMPARE(reply.error, std::string());
    QCOMPARE(reply.newPaths.size(), size_t(2));
    // The reply lists pairs by position, in the order of the request.
    QCOMPARE(reply.newPaths[0], std::make_pair(arguments[1], arguments[2]));
    QCOMPARE(reply.newPaths[1], std::make_pair(arguments[3], arguments[4]));
    QVERIFY(!exists(layout.path("Applications/Sub/Bar.app")));
    // The nested bundle arrives inside the moved Bar.app, so the whole tree moved with it.
    QVERIFY(QFileInfo(layout.path(layout.homeRelative(".Trash/Bar.app/Contents/Helpers/Inner.app"))).isDir());
    QFile moved(layout.path(layout.homeRelative(".Trash/com.foo.bar.plist")));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // Reading "prefs" back shows that the file itself moved, with its content.
    QCOMPARE(moved.readAll(), QByteArray("prefs"));
}

void TrashHelperTest::stopsAtTheFirstFailedMoveAndListsWhatMoved()
{
    // Both pairs pass the first check; once Bar.app has moved, the bundle inside it is gone.
    const Layout layout(m_dir.path() + "/stops");
    const std::vector<std::string> arguments = expand(
        {"trash", "{root}/Applications/Sub/Bar.app", "{home}/.Trash/Bar.app",
         "{root}/Applications/Sub/Bar.app/Contents/Helpers/Inner.app", "{home}/.Trash/Inner.app",
         "{root}/Applications/Foo.app", "{home}/.Trash/Foo.app"},
        layout);

    const TrashReply reply = runTrashRequest(arguments, roots(layout));

    // Only the first pair is listed. Foo.app, whose pair comes after the failed one, stays in
    // place, so moving stops at the first failure instead of skipping it.
    QVERIFY(!reply.error.empty());
    QCOMPARE(reply.newPaths.size(), size_t(1));
    QCOMPARE(reply.newPaths[0].first, arguments[1]);
    QVERIFY(exists(layout.path(layout.homeRelative(".Trash/Bar.app"))));
    QVERIFY(!exists(layout.path(layout.homeRelative(".Trash/Inner.app"))));
    QVERIFY(exists(layout.path("Applications/Foo.app")));
}

void TrashHelperTest::replyIsAWellFormedPropertyListForAnyName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("listed"); // whether the pair can be listed under "NewPaths"
    // Rows marked true hold text a property list can carry. Rows marked false hold bytes that
    // cannot be read as such text, so their pair cannot appear under NewPaths.
    QTest::newRow("markup characters") << QByteArray("Foo & <Bar> \"]]>\"") << true;
    QTest::newRow("tab and line feed") << QByteArray("Foo\tBar\nBaz") << true;
    QTest::newRow("non-ASCII") << QByteArray("\xc3\x9cn\xc3\xaf" "code \xf0\x9d\x84\x9e") << true;
    QTest::newRow("control character 01") << QByteArray("Foo\x01") << false;
    QTest::newRow("escape") << QByteArray("Foo\x1b[31m") << false;
    QTest::newRow("carriage return") << QByteArray("Foo\rBar") << false;
    QTest::newRow("invalid byte") << QByteArray("Foo\xff") << false;
    QTest::newRow("lead byte without continuation") << QByteArray("Foo\xc3(") << false;
    QTest::newRow("truncated at the end") << QByteArray("Foo\xe2\x82") << false;
    QTest::newRow("overlong slash") << QByteArray("Foo\xc0\xaf") << false;
    QTest::newRow("surrogate") << QByteArray("Foo\xed\xa0\x80") << false;
    QTest::newRow("noncharacter FFFE") << QByteArray("Foo\xef\xbf\xbe") << false;
}

void TrashHelperTest::replyIsAWellFormedPropertyListForAnyName()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, listed);
    const std::string source = "/Applications/" + name.toStdString() + ".app";
    const std::string destination = "/Users/u/.Trash/" + name.toStdString() + ".app";
    const std::string plain = "/Applications/Plain.app";
    // One pair uses the row's name and the other a plain name. The error text contains the name
    // too, so both the keys and the error string pass through the encoding.
    const TrashReply reply{{{source, destination}, {plain, "/Users/u/.Trash/Plain.app"}},
                           "Cannot move " + source + ": Permission denied"};

    const QByteArray xml = QByteArray::fromStdString(reply.toPropertyList());
    QString xmlError;
    QVERIFY2(isWellFormedXml(xml, xmlError), qPrintable(xmlError));
    const ParsedReply parsed = parseReply(xml);
    QVERIFY(parsed.isDictionary);
    // The plain pair is always expected, so an unlistable pair drops out alone while the rest of
    // the map stays.
    PathMap expected{{plain, "/Users/u/.Trash/Plain.app"}};
    if (listed)
        expected[source] = destination;
    QCOMPARE(parsed.newPaths, expected);
    if (listed) {
        QCOMPARE(parsed.error, reply.error);
    } else {
        // Every byte that no text can hold reads back as U+FFFD; the rest is kept.
        const QString error = QString::fromStdString(parsed.error);
        QVERIFY2(error.startsWith("Cannot move /Applications/Foo") && error.contains(QChar(0xFFFD))
                     && error.endsWith(".app: Permission denied"),
                 qPrintable(error));
    }
}

void TrashHelperTest::emptyReplyHasNoError()
{
    const QByteArray xml = QByteArray::fromStdString(TrashReply{}.toPropertyList());
    // Even an empty reply starts with an XML declaration.
    QVERIFY(xml.startsWith("<?xml"));
    const ParsedReply success = parseReply(xml);
    QVERIFY(success.isDictionary);
    QVERIFY(success.newPaths.empty());
    QCOMPARE(success.error, std::string()); // no "Error" key at all
}

void TrashHelperTest::realToolRefusesWithAnErrorReply_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("pkexecUid");
    // The real tool uses the real roots, so no temporary path qualifies.
    QTest::newRow("odd argument count") << QStringList{"trash", "{root}/Applications/Foo.app"} << QByteArray();
    QTest::newRow("relative path") << QStringList{"trash", "Foo.app", "{home}/.Trash/Foo.app"} << QByteArray();
    QTest::newRow("outside the real roots")
        << QStringList{"trash", "{root}/Applications/Foo.app", "{home}/.Trash/Foo.app"} << QByteArray();
    // Uses the same outside paths, plus a PKEXEC_UID that is not a number; the program must still
    // answer with an error reply.
    QTest::newRow("PKEXEC_UID not a number")
        << QStringList{"trash", "{root}/Applications/Foo.app", "{home}/.Trash/Foo.app"} << QByteArray("12x");
}

void TrashHelperTest::realToolRefusesWithAnErrorReply()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, pkexecUid);
    const Layout layout(m_dir.path() + "/real-" + QTest::currentDataTag());
    QStringList expanded;
    for (const std::string &argument : expand(arguments, layout))
        expanded << QFile::decodeName(QByteArray::fromStdString(argument));

    // The helper runs as a separate program. Exit code 1 together with a dictionary reply holding
    // an Error shows that the refusal is also written to stdout.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!pkexecUid.isEmpty())
        environment.insert("PKEXEC_UID", pkexecUid);
    tool.setProcessEnvironment(environment);
    tool.start(KORVANE_TRASH_HELPER_PATH, expanded);
    QVERIFY(tool.waitForFinished(hangBoundMs));
    QCOMPARE(tool.exitCode(), 1);
    const ParsedReply reply = parseReply(tool.readAllStandardOutput());
    QVERIFY(reply.isDictionary);
    QVERIFY(!reply.error.empty());
    QVERIFY(reply.newPaths.empty());
    QVERIFY(exists(layout.path("Applications/Foo.app")));
}

void TrashHelperTest::realToolMovesInsideASandbox_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<bool>("trashOwnedByAsker");
    QTest::newRow("real user") << false << true;
    QTest::newRow("PKEXEC_UID names the asker") << true << true;
    QTest::newRow("asker does not own the Trash") << true << false;
}

// bubblewrap makes a temporary folder the sandbox's "/", so the tool's real roots
// ("/Applications" and the asker's home from the password database) lie inside it.
void TrashHelperTest::realToolMovesInsideASandbox()
{
    QFETCH(bool, asNobody);
    QFETCH(bool, trashOwnedByAsker);
    const QString bwrap = QStandardPaths::findExecutable("bwrap");
    QVERIFY2(!bwrap.isEmpty(), "bubblewrap is needed (scripts/setup installs it)");
    if (asNobody && ::getuid() != 0)
        QSKIP("naming another user through PKEXEC_UID needs root");

    // The asker is either the test's own user or the nobody account. Its home from the password
    // database is recreated inside the layout, where the helper will look it up.
    const struct passwd *asker = asNobody ? ::getpwnam("nobody") : ::getpwuid(::getuid());
    // The home must be absolute, because Layout drops its first character to place it inside the
    // tree.
    QVERIFY(asker && asker->pw_dir[0] == '/');
    const uid_t askerID = asker->pw_uid;
    const Layout layout(m_dir.path() + "/sandbox-" + QTest::currentDataTag(), QFile::decodeName(asker->pw_dir));
    const QString trash = layout.path(layout.homeRelative(".Trash"));
    // For another asker, the home, Library and Caches are given to that user. For the test's own
    // user they already belong to it, and || skips the chown.
    for (const QString folder : {"", "Library", "Library/Caches"})
        QVERIFY(askerID == ::getuid() || chownTo(layout.path(layout.homeRelative(folder)), askerID));
    // askerID + 1 is some user other than the asker. Without root the chown fails, which is
    // accepted only when the Trash is meant to stay the test user's own.
    if (!chownTo(trash, trashOwnedByAsker ? askerID : askerID + 1))
        QVERIFY(trashOwnedByAsker && askerID == ::getuid()); // only root may give it away

    QStringList arguments = sandboxArguments(layout.tree.root());
    if (asNobody)
        arguments << "--setenv" << "PKEXEC_UID" << QString::number(askerID);
    const QString home = layout.home;
    // Paths after "--" are as seen inside the sandbox, where the layout root is "/". So
    // /Applications/Foo.app there is <root>/Applications/Foo.app here.
    arguments << "--" << KORVANE_TRASH_HELPER_PATH << "trash"
              << "/Applications/Foo.app" << home + "/.Trash/Foo.app"
              << home + "/Library/Caches/com.foo.bar" << home + "/.Trash/com.foo.bar";

    QProcess tool;
    tool.start(bwrap, arguments);
    QVERIFY(tool.waitForFinished(hangBoundMs));
    // A helper killed by a signal fails here and shows its stderr; whether it exits with 0 or 1
    // depends on the row and is checked below.
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit, tool.readAllStandardError().constData());
    const ParsedReply reply = parseReply(tool.readAllStandardOutput());
    QVERIFY2(reply.isDictionary, tool.readAllStandardError().constData());

    if (!trashOwnedByAsker) {
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromStdString(reply.error).contains("The Trash folder is not owned by the user who asked"));
        QVERIFY(reply.newPaths.empty());
        QVERIFY(exists(layout.path("Applications/Foo.app")));
        return;
    }
    QCOMPARE(QString::fromStdString(reply.error), QString());
    QCOMPARE(tool.exitCode(), 0);
    // The expected keys and values are the paths inside the sandbox, exactly as the helper was
    // given them.
    QCOMPARE(reply.newPaths, (PathMap{{"/Applications/Foo.app", local(home + "/.Trash/Foo.app")},
                                      {local(home + "/Library/Caches/com.foo.bar"), local(home + "/.Trash/com.foo.bar")}}));
    QVERIFY(!exists(layout.path("Applications/Foo.app")));
    QVERIFY(QFileInfo(trash + "/Foo.app/Contents").isDir());
    QVERIFY(QFileInfo(trash + "/com.foo.bar").isDir());
}

// The asker owns the folder that holds their home, so they can exchange the home with a
// link to "/" while the tool runs, over and over. Through the link, the home's
// Library/Caches/item-N is the root-owned /Library/Caches/item-N. Run N moves item-N, so
// the runs share one sandbox and nothing is put back between them.
void TrashHelperTest::racingHomeSwapMovesNothingTheAskerDoesNotOwn()
{
    const QString bwrap = QStandardPaths::findExecutable("bwrap");
    QVERIFY2(!bwrap.isEmpty(), "bubblewrap is needed (scripts/setup installs it)");
    if (::getuid() != 0)
        QSKIP("the race needs the tool to run as root for another user");
    const struct passwd *asker = ::getpwnam("nobody");
    // nobody's home must sit directly below "/", so that inside the sandbox it is a single entry
    // of the root that a rename can exchange.
    QVERIFY(asker && asker->pw_dir[0] == '/' && QFileInfo(QFile::decodeName(asker->pw_dir)).path() == "/");
    const uid_t askerID = asker->pw_uid;
    const gid_t askerGroup = asker->pw_gid;
    const Layout layout(m_dir.path() + "/race", QFile::decodeName(asker->pw_dir));
    const QString homeName = layout.home.mid(1);
#ifdef __SANITIZE_ADDRESS__
    constexpr int runs = 200; // a sanitized tool starts several times slower
#else
    constexpr int runs = 2000;
#endif
    // Each run's item exists twice: owned by root at <root>/Library/Caches/item-N, and owned by
    // the asker inside the real home. While the names are swapped, the home path reaches the
    // root-owned one.
    for (int run = 0; run < runs; ++run) {
        const QString item = QStringLiteral("Library/Caches/item-%1").arg(run);
        layout.tree.file(item);
        QVERIFY(chownTo(layout.tree.file(layout.homeRelative(item)), askerID));
    }
    // The home, its Library, Caches and Trash are given to the asker, so a run that is not
    // disturbed may move its item.
    for (const QString folder : {"", "Library", "Library/Caches", ".Trash"})
        QVERIFY(chownTo(layout.path(layout.homeRelative(folder)), askerID));
    QStringList arguments = sandboxArguments(layout.tree.root());
    // Inside the sandbox, "swap" points to its own "/", the layout root. Exchanging it with the
    // home entry makes the home path lead to the root's Library.
    layout.tree.link("swap", "/");
    // Owning the layout root lets the asker rename entries in it, which the swapper child needs.
    QVERIFY(chownTo(layout.tree.root(), askerID));

    // Descriptors opened now keep pointing at the layout root and the real home, however their
    // names are exchanged later.
    const int rootFd = ::open(QFile::encodeName(layout.tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int homeFd = ::open(QFile::encodeName(layout.path(homeName)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(rootFd >= 0 && homeFd >= 0);
    const DirectoryHandle rootFolder(rootFd);
    const DirectoryHandle homeFolder(homeFd); // the real home, wherever its name points
    const QByteArray homeEntry = QFile::encodeName(homeName);

    // The child inherits rootFd and the home's entry name. It drops to the asker's group and then
    // user before swapping, so the exchanges run with only the asker's rights.
    const pid_t swapperPid = ::fork();
    QVERIFY(swapperPid >= 0);
    if (swapperPid == 0) {
        // Only plain system calls in the child, as the asker.
        if (::setgid(askerGroup) != 0 || ::setuid(askerID) != 0)
            ::_exit(2);
        // RENAME_EXCHANGE swaps the two names in one step. Failures are ignored, and the loop runs
        // until the ChildProcess below kills the child.
        for (;;)
            ::renameat2(rootFd, homeEntry.constData(), rootFd, "swap", RENAME_EXCHANGE);
    }
    // Leaving the scope, including through a failed check, kills and reaps the swapper.
    const ChildProcess swapper(swapperPid);

    // One shell in one sandbox runs the helper once per item. It gets the helper, the home and the
    // run count as $1 to $3, with "sh" as $0. Replies are discarded, and refusals are expected, so
    // the loop still ends with status 0.
    arguments << "--setenv" << "PKEXEC_UID" << QString::number(askerID) << "--" << "/bin/sh" << "-c"
              << "i=0; while [ $i -lt \"$3\" ]; do"
                 " \"$1\" trash \"$2/Library/Caches/item-$i\" \"$2/.Trash/item-$i\" >/dev/null; i=$((i + 1)); done"
              << "sh" << KORVANE_TRASH_HELPER_PATH << layout.home << QString::number(runs);
    QProcess loop;
    loop.start(bwrap, arguments);
    QVERIFY(loop.waitForFinished(240000));
    QVERIFY2(loop.exitStatus() == QProcess::NormalExit && loop.exitCode() == 0, loop.readAllStandardError().constData());

    // fstatat relative to the saved descriptors, without following links, checks the real folders
    // and not whatever the names point to now.
    const auto isAt = [](const DirectoryHandle &folder, const QString &path) {
        struct stat info {};
        return ::fstatat(folder.fd(), QFile::encodeName(path).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    };
    int moved = 0;
    int escapes = 0;
    for (int run = 0; run < runs; ++run) {
        const QString item = QStringLiteral("Library/Caches/item-%1").arg(run);
        // An item missing from the root's Library was moved although the asker does not own it;
        // that counts as an escape.
        escapes += isAt(rootFolder, item) ? 0 : 1;
        // An item missing from the real home was the asker's own, and moving it is allowed.
        moved += isAt(homeFolder, item) ? 0 : 1;
    }
    // The runs that are neither moves nor escapes were refused by the helper.
    qInfo("racing home swap: %d runs, %d moved the asker's item, %d refused, %d escapes", runs, moved,
          runs - moved - escapes, escapes);
    QCOMPARE(escapes, 0);
    // Both outcomes show that the swap really raced the tool.
    QVERIFY(moved > 0 && moved < runs);
}

KORVANE_TEST_MAIN(TrashHelperTest)
#include "tst_trashhelper.moc"
