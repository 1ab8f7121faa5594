#include "KorvaneTestMain.h"
#include "TrashRequestRunner.h"
#include "TreeBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <plist/plist.h>

#include <map>
#include <pwd.h>
#include <unistd.h>

namespace {

using PathMap = std::map<std::string, std::string>;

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
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return parsed;
    }
    parsed.isDictionary = true;
    if (plist_t paths = plist_dict_get_item(root, "NewPaths"); paths && plist_get_node_type(paths) == PLIST_DICT) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(paths, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(paths, it, &key, &value);
            if (!key)
                break;
            char *text = nullptr;
            plist_get_string_val(value, &text);
            parsed.newPaths[key] = text ? text : "";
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

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// A sandbox root laid out like the machine: /Applications and the user's home with its
// Library and Trash.
struct Layout {
    explicit Layout(const QString &root, const QString &homePath = QStringLiteral("/home/user"))
        : tree(root), home(homePath)
    {
        tree.folder("Applications/Foo.app/Contents");
        tree.folder("Applications/Sub/Bar.app/Contents/Helpers/Inner.app");
        tree.file("Applications/Tool.App/Contents/Info.plist");
        tree.file("Applications/File.app");
        tree.link("Applications/Link.app", tree.path("Applications/Foo.app"));
        tree.folder("Outside/Sub/Bar.app");
        tree.link("Applications/Linked", tree.path("Outside/Sub"));
        tree.folder(homeRelative("Library/Caches/com.foo.bar"));
        tree.file(homeRelative("Library/Preferences/com.foo.bar.plist"), "prefs");
        tree.folder(homeRelative(".Trash"));
        tree.folder(homeRelative(".Trash/Taken.app"));
    }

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
    void trashOwnedBySomeoneElseIsRefused();
    void movesEveryPairWithOneRename();
    void stopsAtTheFirstFailedMoveAndListsWhatMoved();
    void replyIsAnXmlPropertyList();
    void realToolRefusesWithAnErrorReply_data();
    void realToolRefusesWithAnErrorReply();
    void realToolMovesInsideASandbox_data();
    void realToolMovesInsideASandbox();

private:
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

    QTest::newRow("no arguments") << QStringList{} << "\"trash\"";
    QTest::newRow("other verb") << QStringList{"move", foo, fooDestination} << "\"trash\"";
    QTest::newRow("odd argument count") << QStringList{"trash", foo, fooDestination, cache} << "needs a destination";
    QTest::newRow("relative source") << QStringList{"trash", "Applications/Foo.app", fooDestination} << "Not an absolute path";
    QTest::newRow("relative destination") << QStringList{"trash", foo, ".Trash/Foo.app"} << "Not an absolute path";
    QTest::newRow("dot-dot in source")
        << QStringList{"trash", "{root}/Applications/Sub/../Foo.app", fooDestination} << "\"..\"";
    QTest::newRow("dot-dot escaping the Trash")
        << QStringList{"trash", foo, "{home}/.Trash/../Foo.app"} << "\"..\"";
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
    QTest::newRow("same source twice")
        << QStringList{"trash", foo, fooDestination, foo + "/", "{home}/.Trash/Foo 2.app"} << "appears twice";
    QTest::newRow("valid pair before a refused one")
        << QStringList{"trash", cache, cacheDestination, "{root}/Applications/Link.app", fooDestination}
        << "Symbolic links";
}

void TrashHelperTest::refusedRequestsMoveNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorPart);
    const Layout layout(m_dir.path() + '/' + QTest::currentDataTag());
    const QStringList trashBefore = QDir(layout.path(layout.homeRelative(".Trash"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);

    const TrashReply reply = runTrashRequest(expand(arguments, layout), roots(layout));

    QVERIFY2(QString::fromStdString(reply.error).contains(errorPart), reply.error.c_str());
    QVERIFY(reply.newPaths.empty());
    QCOMPARE(QDir(layout.path(layout.homeRelative(".Trash"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             trashBefore);
    QVERIFY(exists(layout.path("Applications/Foo.app")));
    QVERIFY(exists(layout.path(layout.homeRelative("Library/Caches/com.foo.bar"))));
}

void TrashHelperTest::trashOwnedBySomeoneElseIsRefused()
{
    const Layout layout(m_dir.path() + "/owner");
    TrashHelperRoots other = roots(layout);
    other.requestingUser = ::getuid() + 1;
    const TrashReply reply = runTrashRequest(
        expand({"trash", "{root}/Applications/Foo.app", "{home}/.Trash/Foo.app"}, layout), other);
    QVERIFY2(QString::fromStdString(reply.error).contains("not owned by the user who asked"), reply.error.c_str());
    QVERIFY(exists(layout.path("Applications/Foo.app")));
}

void TrashHelperTest::movesEveryPairWithOneRename()
{
    const Layout layout(m_dir.path() + "/moves");
    const std::vector<std::string> arguments = expand(
        {"trash", "{root}/Applications/Sub/Bar.app/", "{home}/.Trash/Bar.app/",
         "{home}/Library/Preferences/com.foo.bar.plist", "{home}/.Trash/com.foo.bar.plist"},
        layout);

    const TrashReply reply = runTrashRequest(arguments, roots(layout));

    QCOMPARE(reply.error, std::string());
    QCOMPARE(reply.newPaths.size(), size_t(2));
    QCOMPARE(reply.newPaths[0], std::make_pair(arguments[1], arguments[2]));
    QCOMPARE(reply.newPaths[1], std::make_pair(arguments[3], arguments[4]));
    QVERIFY(!exists(layout.path("Applications/Sub/Bar.app")));
    QVERIFY(QFileInfo(layout.path(layout.homeRelative(".Trash/Bar.app/Contents/Helpers/Inner.app"))).isDir());
    QFile moved(layout.path(layout.homeRelative(".Trash/com.foo.bar.plist")));
    QVERIFY(moved.open(QIODevice::ReadOnly));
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

    QVERIFY(!reply.error.empty());
    QCOMPARE(reply.newPaths.size(), size_t(1));
    QCOMPARE(reply.newPaths[0].first, arguments[1]);
    QVERIFY(exists(layout.path(layout.homeRelative(".Trash/Bar.app"))));
    QVERIFY(!exists(layout.path(layout.homeRelative(".Trash/Inner.app"))));
    QVERIFY(exists(layout.path("Applications/Foo.app")));
}

void TrashHelperTest::replyIsAnXmlPropertyList()
{
    const TrashReply reply{{{"/Applications/Foo & Bar.app", "/Users/u/.Trash/Foo & Bar.app"}},
                           "Cannot move <x>: Permission denied"};
    const QByteArray xml = QByteArray::fromStdString(reply.toPropertyList());
    QVERIFY(xml.startsWith("<?xml"));
    const ParsedReply parsed = parseReply(xml);
    QVERIFY(parsed.isDictionary);
    QCOMPARE(parsed.newPaths, (PathMap{{"/Applications/Foo & Bar.app", "/Users/u/.Trash/Foo & Bar.app"}}));
    QCOMPARE(parsed.error, reply.error);

    const ParsedReply success = parseReply(QByteArray::fromStdString(TrashReply{}.toPropertyList()));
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

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!pkexecUid.isEmpty())
        environment.insert("PKEXEC_UID", pkexecUid);
    tool.setProcessEnvironment(environment);
    tool.start(KORVANE_TRASH_HELPER_PATH, expanded);
    QVERIFY(tool.waitForFinished());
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

    const struct passwd *asker = asNobody ? ::getpwnam("nobody") : ::getpwuid(::getuid());
    QVERIFY(asker && asker->pw_dir[0] == '/');
    const uid_t askerID = asker->pw_uid;
    const Layout layout(m_dir.path() + "/sandbox-" + QTest::currentDataTag(), QFile::decodeName(asker->pw_dir));
    const QString trash = layout.path(layout.homeRelative(".Trash"));
    if (::chown(QFile::encodeName(trash).constData(), trashOwnedByAsker ? askerID : askerID + 1, -1) != 0)
        QVERIFY(trashOwnedByAsker && askerID == ::getuid()); // only root may give it away

    const QString toolFolder = QFileInfo(KORVANE_TRASH_HELPER_PATH).path();
    QStringList arguments{"--bind", layout.tree.root(), "/", "--ro-bind", "/usr", "/usr",
                          "--ro-bind", "/etc", "/etc", "--ro-bind", toolFolder, toolFolder,
                          "--proc", "/proc", "--dev", "/dev"};
    for (const QString name : {"bin", "lib", "lib64", "sbin"}) {
        const QFileInfo entry('/' + name);
        if (entry.isSymLink())
            arguments << "--symlink" << entry.symLinkTarget() << '/' + name;
    }
    if (asNobody)
        arguments << "--setenv" << "PKEXEC_UID" << QString::number(askerID);
    const QString home = layout.home;
    arguments << "--" << KORVANE_TRASH_HELPER_PATH << "trash"
              << "/Applications/Foo.app" << home + "/.Trash/Foo.app"
              << home + "/Library/Caches/com.foo.bar" << home + "/.Trash/com.foo.bar";

    QProcess tool;
    tool.start(bwrap, arguments);
    QVERIFY(tool.waitForFinished());
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit, tool.readAllStandardError().constData());
    const ParsedReply reply = parseReply(tool.readAllStandardOutput());
    QVERIFY2(reply.isDictionary, tool.readAllStandardError().constData());

    if (!trashOwnedByAsker) {
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromStdString(reply.error).contains("not owned by the user who asked"));
        QVERIFY(reply.newPaths.empty());
        QVERIFY(exists(layout.path("Applications/Foo.app")));
        return;
    }
    QCOMPARE(QString::fromStdString(reply.error), QString());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(reply.newPaths, (PathMap{{"/Applications/Foo.app", local(home + "/.Trash/Foo.app")},
                                      {local(home + "/Library/Caches/com.foo.bar"), local(home + "/.Trash/com.foo.bar")}}));
    QVERIFY(!exists(layout.path("Applications/Foo.app")));
    QVERIFY(QFileInfo(trash + "/Foo.app/Contents").isDir());
    QVERIFY(QFileInfo(trash + "/com.foo.bar").isDir());
}

KORVANE_TEST_MAIN(TrashHelperTest)
#include "tst_trashhelper.moc"
