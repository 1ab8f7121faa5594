/*
 * Exercises AppInventory, which finds application bundles below a list of root folders and turns
 * each into an AppRecord. Each test builds a temporary tree with TreeBuilder and BundleBuilder and
 * makes an inventory over chosen roots through inventoryOver. It then compares installedApps,
 * record or recordWithSize against the expected names, paths and fields. Small FileManager
 * subclasses built on ForwardingFileManager record which paths are probed, refuse to list chosen
 * folders, or fake a very large folder walk without writing files. initTestCase fixes the locale
 * before any test runs, because the expected lists depend on locale-aware name ordering.
 */
#include "BundleBuilder.h"
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "TreeBuilder.h"
#include "platform/CancellationError.h"
#include "scanning/AppInventory.h"

#include <QTemporaryDir>

#include <cerrno>

namespace {

// A trailing slash in the path stays in the URL, which tests use to mark a folder.
QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Collects display names in result order, so comparisons also check the sorting.
QStringList names(const QList<AppRecord> &apps)
{
    QStringList result;
    for (const AppRecord &app : apps)
        result.append(app.name());
    return result;
}

// Collects local paths in result order; for links this is the link's own path, not its target.
QStringList paths(const QList<AppRecord> &apps)
{
    QStringList result;
    for (const AppRecord &app : apps)
        result.append(app.url().toLocalFile());
    return result;
}

// Each root gets a trailing slash so its URL names a folder, and roots keep their order because
// the order decides which duplicate wins. An empty list gives no roots at all rather than the
// default ones, as missingOrEmptyRootsGiveNothing checks; tests that only call record or
// recordWithSize use it that way.
AppInventory inventoryOver(const QStringList &roots,
                           std::shared_ptr<FileManager> fileManager = FileManager::defaultManager())
{
    QList<QUrl> urls;
    for (const QString &root : roots)
        urls.append(url(root + QLatin1Char('/')));
    return AppInventory(std::move(fileManager), urls);
}

// Cancellation predicate that never asks to stop; recordWithSize polls it while measuring.
const auto never = [] { return false; };

// Answers that nothing exists and records what it was asked.
class RecordingFileManager : public ForwardingFileManager {
public:
    // Mutable because fileExists is const; each probed path is appended in call order, so the test
    // can compare the search order of the default roots.
    mutable QStringList asked;

    bool fileExists(const QString &path, bool *) const override
    {
        asked.append(path);
        // Reporting every path as missing keeps the inventory from listing anything on the machine
        // running the test.
        return false;
    }
};

// Refuses to list the given folders (only the listing: their entries stay readable).
class UnlistableFileManager : public ForwardingFileManager {
public:
    // Matched against QDir::cleanPath of the asked path, so entries must be given without a
    // trailing slash or dot segments; subfolders of a refused folder stay listable.
    QStringList refused;

    void listDirectory(const QString &path, Listing listing, FolderListing &into) const override
    {
        // The errno and access kind make this look like a real permission failure, so the
        // inventory's own error handling is what runs.
        if (refused.contains(QDir::cleanPath(path)))
            throw fileError(EACCES, FileAccess::Read, QStringLiteral("opened"), path);
        ForwardingFileManager::listDirectory(path, listing, into);
    }
};

// Walks the bundle as a folder of `fileCount` regular files of one allocated byte each.
class ManyFilesFileManager : public ForwardingFileManager {
public:
    // Number of fake entries the walk reports; zero gives an empty walk.
    qint64 fileCount = 0;

    void walkDirectory(const QString &, const WalkVisitor &visitor) const override
    {
        ResourceValues file;
        file.isRegularFile = true;
        file.totalAllocatedSize = 1;
        // The loop body is empty because the condition does the work: it stops as soon as the
        // visitor returns false. recordWithSizeIsBounded relies on this to see the walk end early.
        for (qint64 i = 0; i < fileCount && visitor(file); ++i) {
        }
    }
};

} // namespace

class AppInventoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Names sort in the user's locale; the C locale of CI would order by code point.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The constructor without roots probes each default root with fileExists. Since none exists,
    // the list is empty and the recorded probes show the search order. The home root is built from
    // the HOME variable.
    void searchesTheDefaultRootsInOrder()
    {
        const auto fileManager = std::make_shared<RecordingFileManager>();
        const AppInventory inventory(fileManager);
        QVERIFY(inventory.installedApps().isEmpty());
        QCOMPARE(fileManager->asked,
                 QStringList({"/Applications", qEnvironmentVariable("HOME") + "/Applications",
                              "/System/Applications"}));
    }

    // Covers no roots, a missing root, a root that is a plain file and an empty folder; each must
    // yield an empty list rather than an error.
    void missingOrEmptyRootsGiveNothing()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        tree.file("plain.txt", "x");
        QVERIFY(inventoryOver({}).installedApps().isEmpty());
        QVERIFY(inventoryOver({tree.path("missing"), tree.path("plain.txt"), tree.folder("empty")})
                    .installedApps()
                    .isEmpty());
    }

    // Of the bundles built, only five are listed. Helper.app inside Top.app is skipped, and so is
    // Updater.app inside Kit.framework, which shows that a framework folder is not descended into.
    // Tool.APP is neither listed nor searched, because the .app check is case-sensitive. Dot-named
    // bundles and bundles under a dot-named folder are skipped. Plain.app is listed though it is a
    // file. The folder link LinkedFolder is not followed, while the bundle link Alias.app is
    // listed.
    void findsBundlesAtAnyDepthButNeverInsideBundles()
    {
        QTemporaryDir dir, outside;
        TreeBuilder tree(dir.path());
        BundleBuilder(tree, "Top.app").build();
        BundleBuilder(tree, "Utilities/Utility.app").build();
        BundleBuilder(tree, "a/b/c/d/Deep.app").build();
        BundleBuilder(tree, "Top.app/Contents/Library/LoginItems/Helper.app").build();
        BundleBuilder(tree, "Tool.APP/Contents/Helper.app").build();
        BundleBuilder(tree, "Kit.framework/Versions/A/Resources/Updater.app").build();
        BundleBuilder(tree, ".Hidden.app").build();
        BundleBuilder(tree, "Folder/.secret/Secret.app").build();
        tree.file("Plain.app", "not a folder");
        BundleBuilder(TreeBuilder(outside.path()), "Elsewhere/Away.app").build();
        tree.link("LinkedFolder", outside.path() + "/Elsewhere");
        tree.link("Alias.app", outside.path() + "/Elsewhere/Away.app");

        const QList<AppRecord> apps = inventoryOver({dir.path()}).installedApps();
        // A link keeps its own name: the bundle it names has no names in its Info.plist.
        QCOMPARE(names(apps), QStringList({"Alias", "Deep", "Plain", "Top", "Utility"}));
        QCOMPARE(paths(apps),
                 QStringList({tree.path("Alias.app"), tree.path("a/b/c/d/Deep.app"),
                              tree.path("Plain.app"), tree.path("Top.app"),
                              tree.path("Utilities/Utility.app")}));
    }

    // The roots are first, second, then first again. Foo is reached as first/Foo.app and through
    // second/FooAgain.app; Bar as second/Bar.app and through first/BarLink.app. first is searched
    // earlier, so its entries win: Bar is listed as BarLink under the link's own name. The
    // repeated root adds nothing.
    void listsEachBundleOnceUnderItsFirstURL()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder(tree, "first/Foo.app").identifier("com.foo.Foo").build();
        BundleBuilder(tree, "second/Bar.app").build();
        tree.link("second/FooAgain.app", tree.path("first/Foo.app"));
        tree.link("first/BarLink.app", tree.path("second/Bar.app"));

        const QList<AppRecord> apps =
            inventoryOver({tree.path("first"), tree.path("second"), tree.path("first")})
                .installedApps();
        QCOMPARE(paths(apps), QStringList({tree.path("first/BarLink.app"), tree.path("first/Foo.app")}));
        QCOMPARE(names(apps), QStringList({"BarLink", "Foo"}));
    }

    // Links above the bundles count too: a root reached through a link and the folder it
    // leads to list the same bundles.
    void linkedRootsListTheirBundlesOnce()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder(tree, "real/Sub/Foo.app").build();
        BundleBuilder(tree, "real/Bar.app").build();
        tree.link("linked", tree.path("real"));

        // linked is searched first, so both bundles keep paths through linked, and real, which
        // resolves to the same folder, adds nothing.
        const QList<AppRecord> apps = inventoryOver({tree.path("linked"), tree.path("real")}).installedApps();
        QCOMPARE(paths(apps), QStringList({tree.path("linked/Bar.app"), tree.path("linked/Sub/Foo.app")}));
    }

    // Refusing Apps/Locked drops only its bundle. Refusing the root itself gives an empty list
    // instead of an exception.
    void unreadableFoldersContributeNothing()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder(tree, "Apps/Locked/Inside.app").build();
        BundleBuilder(tree, "Apps/Open/Visible.app").build();
        const auto fileManager = std::make_shared<UnlistableFileManager>();
        fileManager->refused = {tree.path("Apps/Locked")};
        QCOMPARE(names(inventoryOver({tree.path("Apps")}, fileManager).installedApps()),
                 QStringList({"Visible"}));
        fileManager->refused = {tree.path("Apps")};
        QVERIFY(inventoryOver({tree.path("Apps")}, fileManager).installedApps().isEmpty());
    }

    void readsXmlAndBinaryInfoAlike_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("xml") << false;
        QTest::newRow("binary") << true;
    }

    // The same bundle is written once with an XML Info.plist and once with a binary one, and both
    // records must be equal. In the expected record the display name Foo wins over CFBundleName,
    // the versions are 421 and 4.2.1, and the size stays 0 because record does not measure. The
    // date is the one set on the bundle folder. The source is directDownload because the bundle
    // lies in a folder named Applications.
    void readsXmlAndBinaryInfoAlike()
    {
        QFETCH(bool, binary);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder bundle(tree, "Applications/Foo.app");
        bundle.identifier("com.foo.Foo").name("Foo Bundle").displayName("Foo").executable("FooExe")
            .versions("421", "4.2.1").value("LSMinimumSystemVersion", "13.0");
        if (binary)
            bundle.binaryInfo();
        const QString path = bundle.build();
        const QDateTime modified = SampleRecords::date("2026-04-05T06:07:08Z");
        // Set after build, so the folder's date is exactly this instant and not the time of
        // writing.
        tree.setModified("Applications/Foo.app", modified);

        // record works on an explicit URL, so no roots are needed.
        const auto record = inventoryOver({}).record(url(path));
        QVERIFY(record);
        const AppRecord expected("Foo", url(path), "com.foo.Foo", "FooExe", std::nullopt, "421",
                                 "4.2.1", 0, modified, {}, AppSource::directDownload, false, false,
                                 false);
        QCOMPARE(*record, expected);
    }

    // The name falls back from CFBundleDisplayName to CFBundleName and then to the file name
    // without .app. An empty display name still counts as present, but a value that is not text is
    // ignored. For My.Tool.app only the last extension goes, giving My.Tool.
    void fallsBackForNames_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<QString>("name");
        const QVariantMap both{{"CFBundleDisplayName", "Shown"}, {"CFBundleName", "Named"}};
        QTest::newRow("display name first") << both << true << "Shown";
        QTest::newRow("empty display name kept")
            << QVariantMap{{"CFBundleDisplayName", ""}, {"CFBundleName", "Named"}} << true << "";
        QTest::newRow("bundle name") << QVariantMap{{"CFBundleName", "Named"}} << true << "Named";
        QTest::newRow("names not texts") << QVariantMap{{"CFBundleDisplayName", true}} << true
                                         << "My.Tool";
        QTest::newRow("no Info.plist") << QVariantMap() << false << "My.Tool";
    }

    void fallsBackForNames()
    {
        QFETCH(QVariantMap, info);
        QFETCH(bool, withInfo);
        QFETCH(QString, name);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder bundle(tree, "Users/Shared/Apps/My.Tool.app");
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            bundle.value(it.key(), it.value());
        if (!withInfo)
            bundle.withoutInfo();
        const auto record = inventoryOver({}).record(url(bundle.build()));
        QVERIFY(record);
        QCOMPARE(record->name(), name);
        // Without Info.plist every optional field read from it is absent. Users/Shared/Apps is no
        // Applications folder, so the source is unknown.
        if (!withInfo) {
            QCOMPARE(record->bundleIdentifier(), std::nullopt);
            QCOMPARE(record->executableName(), std::nullopt);
            QCOMPARE(record->version(), std::nullopt);
            QCOMPARE(record->shortVersion(), std::nullopt);
            QCOMPARE(record->source(), AppSource::unknown);
        }
    }

    // Only a last component ending exactly in .app qualifies; a trailing slash is allowed,
    // capitals and further extensions are not.
    void buildsRecordsOnlyForAppExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isApp");
        QTest::newRow("app") << "Tool.app" << true;
        QTest::newRow("marked as folder") << "Tool.app/" << true;
        QTest::newRow("capitals") << "Tool.APP" << false;
        QTest::newRow("archive") << "Tool.app.zip" << false;
        QTest::newRow("no extension") << "Tool" << false;
    }

    void buildsRecordsOnlyForAppExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, isApp);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        // cleanPath drops the trailing slash so the folder is built under its plain name; the next
        // line puts the slash back into the URL only.
        const QString path = BundleBuilder(tree, QDir::cleanPath(name)).build();
        const QUrl bundleUrl = url(path + (name.endsWith('/') ? "/" : ""));
        const AppInventory inventory = inventoryOver({dir.path()});
        const auto record = inventory.record(bundleUrl);
        QCOMPARE(bool(record), isApp);
        if (record)
            QCOMPARE(record->url(), bundleUrl);
        // installedApps over the same folder agrees: one bundle when the name qualifies, none
        // otherwise.
        QCOMPARE(inventory.installedApps().size(), isApp ? 1 : 0);
        // recordWithSize applies the same name rule to a record made by SampleRecords for that
        // path.
        QCOMPARE(bool(inventory.recordWithSize(SampleRecords::app(path), never)), isApp);
    }

    // The URL's own last component decides, not its standardized form.
    void folderItselfIsNoBundleName()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        // path/. standardizes to the bundle, but its last component is "." and has no .app
        // extension, so both calls refuse it.
        const QString path = BundleBuilder(tree, "Sortie.app").build();
        const AppInventory inventory = inventoryOver({dir.path()});
        QVERIFY(!inventory.record(url(path + "/.")));
        QVERIFY(!inventory.recordWithSize(SampleRecords::app(path + "/."), never));
    }

    // Rules seen in these rows. A receipt gives appStore wherever the bundle lies. An identifier
    // starting com.apple., matched case-sensitively, gives system even with a receipt. A folder
    // named exactly Applications gives directDownload, even below a System folder that is not at
    // the start of the path. Caskroom or Cellar in the target's path gives homebrew, even with a
    // receipt, also case-sensitively. A link's own path never decides; only its target does.
    void decidesTheSource_data()
    {
        QTest::addColumn<QString>("bundle");      // where the bundle folder is written
        QTest::addColumn<QString>("listedAs");    // a link to it, when not empty
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<AppSource>("source");
        const auto direct = AppSource::directDownload;
        QTest::newRow("Applications") << "Applications/Direct.app" << "" << "" << false << direct;
        QTest::newRow("user's Applications")
            << "Users/me/Applications/Mine.app" << "" << "" << false << direct;
        QTest::newRow("App Store receipt")
            << "Applications/Store.app" << "" << "com.store.App" << true << AppSource::appStore;
        QTest::newRow("receipt outside Applications")
            << "Users/Shared/Apps/Store.app" << "" << "" << true << AppSource::appStore;
        QTest::newRow("elsewhere") << "Users/Shared/Apps/Other.app" << "" << "" << false
                                   << AppSource::unknown;
        QTest::newRow("lower-case applications")
            << "Users/me/applications/Lower.app" << "" << "" << false << AppSource::unknown;
        QTest::newRow("Apple identifier")
            << "Users/Shared/Apps/Apple.app" << "" << "com.apple.Thing" << true << AppSource::system;
        QTest::newRow("Apple identifier in other case")
            << "Users/Shared/Apps/Tool.app" << "" << "com.Apple.tool" << false << AppSource::unknown;
        QTest::newRow("System folder not at the start")
            << "System/Applications/Copy.app" << "" << "" << false << direct;
        QTest::newRow("Caskroom through a link")
            << "opt/homebrew/Caskroom/foo/1.0/Foo.app" << "Applications/Foo.app" << "" << true
            << AppSource::homebrew;
        QTest::newRow("Caskroom in place")
            << "opt/homebrew/Caskroom/bar/2.0/Bar.app" << "" << "" << false << AppSource::homebrew;
        QTest::newRow("Cellar through a link")
            << "usr/local/Cellar/baz/3/Baz.app" << "Users/Shared/Apps/Baz.app" << "" << false
            << AppSource::homebrew;
        QTest::newRow("caskroom in lower case")
            << "opt/caskroom/qux/Qux.app" << "Users/Shared/Apps/Qux.app" << "" << false
            << AppSource::unknown;
        QTest::newRow("link named Caskroom not resolved into one")
            << "Users/Shared/Apps/Plain.app" << "Caskroom/Plain.app" << "" << false
            << AppSource::unknown;
    }

    void decidesTheSource()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, listedAs);
        QFETCH(QString, identifier);
        QFETCH(bool, receipt);
        QFETCH(AppSource, source);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder builder(tree, bundle);
        if (!identifier.isEmpty())
            builder.identifier(identifier);
        if (receipt)
            builder.masReceipt();
        // tree.link returns the link's path, which becomes the URL asked for, so the record must
        // keep the link path while the source comes from the target.
        QString path = builder.build();
        if (!listedAs.isEmpty())
            path = tree.link(listedAs, path);

        const auto record = inventoryOver({}).record(url(path));
        QVERIFY(record);
        QCOMPARE(record->source(), source);
        QCOMPARE(record->isSystemApp(), source == AppSource::system);
        QCOMPARE(record->isHomebrewCask(), source == AppSource::homebrew);
        QCOMPARE(record->url(), url(path));
    }

    void applicationsBelowSystemAreSystemApps()
    {
        // Nothing below /System is read: the path alone decides.
        const auto fileManager = std::make_shared<FailingFileManager>();
        // Any read below /System fails, so a record that still arrives proves it came from the
        // path alone: the name from the file name and no uninstaller found.
        fileManager->refusedReads = {"/System"};
        const QUrl calculator = url("/System/Applications/Calculator.app");
        const auto record = inventoryOver({}, fileManager).record(calculator);
        QVERIFY(record);
        QCOMPARE(record->name(), QStringLiteral("Calculator"));
        QCOMPARE(record->source(), AppSource::system);
        QVERIFY(record->isSystemApp());
        QVERIFY(!record->hasOfficialUninstaller());
    }

    void findsOfficialUninstallers_data()
    {
        // Foo.app and Other.app share a folder; a neighbour marks both, a resource only Foo.
        QTest::addColumn<QString>("bundleName");
        QTest::addColumn<QString>("neighbour"); // created beside the bundles when not empty
        QTest::addColumn<QString>("resource");  // created in Contents/Resources of the first
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("other");
        // A neighbour counts when it sits beside the bundle, is not hidden and has "uninstall" in
        // its name in any case. Un-install, deeper files and dot-named entries do not count. The
        // bundle's own name counts for itself and, as a neighbour, for Other.app. A resource in
        // Contents/Resources marks only its own bundle.
        QTest::newRow("none") << "Foo.app" << "" << "" << false << false;
        QTest::newRow("uninstaller application")
            << "Foo.app" << "Uninstall Foo.app" << "" << true << true;
        QTest::newRow("text file in capitals")
            << "Foo.app" << "READ BEFORE UNINSTALLING.txt" << "" << true << true;
        QTest::newRow("own name") << "FooUninstaller.app" << "" << "" << true << true;
        QTest::newRow("in Resources") << "Foo.app" << "" << "Uninstaller.app" << true << false;
        QTest::newRow("hidden neighbour") << "Foo.app" << ".uninstall" << "" << false << false;
        QTest::newRow("deeper neighbour")
            << "Foo.app" << "Extras/Uninstall.txt" << "" << false << false;
        QTest::newRow("hidden resource") << "Foo.app" << "" << ".Uninstall.app" << false << false;
        QTest::newRow("word broken") << "Foo.app" << "Un-install.txt" << "" << false << false;
    }

    void findsOfficialUninstallers()
    {
        QFETCH(QString, bundleName);
        QFETCH(QString, neighbour);
        QFETCH(QString, resource);
        QFETCH(bool, first);
        QFETCH(bool, other);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder builder(tree, "Applications/" + bundleName);
        if (!resource.isEmpty())
            builder.uninstallerInResources(resource);
        const QString firstPath = builder.build();
        const QString otherPath = BundleBuilder(tree, "Applications/Other.app").build();
        if (!neighbour.isEmpty())
            tree.file("Applications/" + neighbour, "x");

        // Built with no roots; record reads each bundle on demand.
        const AppInventory inventory = inventoryOver({});
        QCOMPARE(inventory.record(url(firstPath))->hasOfficialUninstaller(), first);
        QCOMPARE(inventory.record(url(otherPath))->hasOfficialUninstaller(), other);
    }

    // Apps cannot be listed, so the neighbour Uninstall Bar.txt goes unseen and Bar reports none.
    // Foo still finds its uninstaller in Contents/Resources, which stays listable because only
    // Apps itself is refused.
    void uninstallerInResourcesCountsWhenTheFolderCannotBeListed()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString path = BundleBuilder(tree, "Apps/Foo.app").uninstallerInResources().build();
        const QString plain = BundleBuilder(tree, "Apps/Bar.app").build();
        tree.file("Apps/Uninstall Bar.txt");
        const auto fileManager = std::make_shared<UnlistableFileManager>();
        fileManager->refused = {tree.path("Apps")};
        const AppInventory inventory = inventoryOver({}, fileManager);
        QVERIFY(inventory.record(url(path))->hasOfficialUninstaller());
        QVERIFY(!inventory.record(url(plain))->hasOfficialUninstaller());
    }

    void sortsByNameKeepingDiscoveryOrderOfTies_data()
    {
        QTest::addColumn<bool>("reversedRoots");
        QTest::newRow("first root first") << false;
        QTest::newRow("second root first") << true;
    }

    // beta and Beta tie, so their order follows the order of the roots: whichever root comes first
    // lists its bundle first. Émile sorts between beta and gamma by locale rather than after zulu
    // by code point. Lower-case gamma and zulu sort among capitalised names.
    void sortsByNameKeepingDiscoveryOrderOfTies()
    {
        QFETCH(bool, reversedRoots);
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        BundleBuilder(tree, "one/gamma.app").build();
        BundleBuilder(tree, "one/B1.app").displayName("beta").build();
        BundleBuilder(tree, "one/Emile.app").name("Émile").build();
        BundleBuilder(tree, "two/Alpha.app").build();
        BundleBuilder(tree, "two/B2.app").displayName("Beta").build();
        BundleBuilder(tree, "two/zulu.app").build();
        QStringList roots{tree.path("one"), tree.path("two")};
        if (reversedRoots)
            std::reverse(roots.begin(), roots.end());

        const QList<AppRecord> apps = inventoryOver(roots).installedApps();
        QCOMPARE(names(apps), reversedRoots
                     ? QStringList({"Alpha", "Beta", "beta", "Émile", "gamma", "zulu"})
                     : QStringList({"Alpha", "beta", "Beta", "Émile", "gamma", "zulu"}));
    }

    // The date changes after record was made, and recordWithSize must show the new one, so it
    // reads the bundle again rather than reusing listed.
    void recordWithSizeMeasuresAndRereadsTheDate()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString path = BundleBuilder(tree, "Applications/Foo.app")
                                 .identifier("com.foo.Foo")
                                 .executable("Foo")
                                 .resource("big.bin", QByteArray(100000, 'x'))
                                 .build();
        const AppInventory inventory = inventoryOver({});
        const AppRecord listed = *inventory.record(url(path));
        const QDateTime later = SampleRecords::date("2026-06-01T12:00:00Z");
        tree.setModified("Applications/Foo.app", later);

        const auto sized = inventory.recordWithSize(listed, never);
        QVERIFY(sized);
        // Measured with the default manager, the bounded options and the same predicate; it must
        // exceed the 100000-byte resource, which shows the walk reached Contents/Resources.
        const qint64 expectedSize = FileSystemInspector(FileManager::defaultManager())
                                        .allocatedSize(url(path), SizeCalculationOptions::bounded, never);
        QVERIFY(expectedSize > 100000);
        // Equal to a fresh record with only the size filled in, so no other field is lost or
        // changed.
        QCOMPARE(*sized, inventory.record(url(path))->withSizeBytes(expectedSize));
        QCOMPARE(sized->lastModified(), later);
    }

    // The fake walk reports 40001 files of one byte each. The size comes out as the folder entry's
    // own allocated size plus 40000, so the bounded walk stops after 40000 files. Only
    // walkDirectory is faked, so the entry's size is read from the real folder through the default
    // manager.
    void recordWithSizeIsBounded()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString path = BundleBuilder(tree, "Applications/Huge.app").build();
        const auto fileManager = std::make_shared<ManyFilesFileManager>();
        fileManager->fileCount = 40'001;
        const AppInventory inventory = inventoryOver({}, fileManager);
        const qint64 folderEntry =
            FileManager::defaultManager()->resourceValues(path).totalAllocatedSize.value_or(0);
        QVERIFY(folderEntry > 0);
        const auto sized = inventory.recordWithSize(*inventory.record(url(path)), never);
        QVERIFY(sized);
        QCOMPARE(sized->sizeBytes(), folderEntry + 40'000);
    }

    void recordWithSizeOfVanishedBundle()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString path = BundleBuilder(tree, "Applications/Gone.app").identifier("com.gone").build();
        const AppInventory inventory = inventoryOver({});
        const AppRecord listed = *inventory.record(url(path));
        QVERIFY(listed.lastModified());
        QVERIFY(QDir(path).removeRecursively());

        // The stored 1234 is replaced: a vanished bundle gives size 0 and no date, while
        // identifier and URL come through from the record passed in.
        const auto sized = inventory.recordWithSize(listed.withSizeBytes(1234), never);
        QVERIFY(sized);
        QCOMPARE(sized->sizeBytes(), 0);
        QCOMPARE(sized->lastModified(), std::nullopt);
        QCOMPARE(sized->bundleIdentifier(), QStringLiteral("com.gone"));
        QCOMPARE(sized->url(), listed.url());
    }

    void recordWithSizeThrowsWhenCancelled()
    {
        QTemporaryDir dir;
        TreeBuilder tree(dir.path());
        const QString path = BundleBuilder(tree, "Applications/Foo.app").build();
        // 300 extra files make the walk long enough for the predicate to be polled more than once.
        for (int i = 0; i < 300; ++i)
            tree.file(QStringLiteral("Applications/Foo.app/Contents/Resources/%1").arg(i));
        const AppInventory inventory = inventoryOver({});
        const AppRecord listed = *inventory.record(url(path));
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 inventory.recordWithSize(listed, [] { return true; }));
        // The counter returns false on the first poll and true on the second, so a stop requested
        // after measuring has begun is still honoured.
        int polls = 0;
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 inventory.recordWithSize(listed, [&] { return ++polls > 1; }));
    }
};

KORVANE_TEST_MAIN(AppInventoryTest)
#include "tst_appinventory.moc"
