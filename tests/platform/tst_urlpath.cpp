/*
 * Tests the path helpers in UrlPath, which split a path into its last component, extension and
 * display name, decide whether one path lies strictly inside another, and build folder URLs.
 * Data-driven rows cover trailing slashes, leading and trailing dots, extension case, root, empty
 * and bare names.
 */
#include "KorvaneTestMain.h"
#include "platform/UrlPath.h"

class UrlPathTest : public QObject {
    Q_OBJECT

private slots:
    // displayName drops the extension only when it is exactly app. So data.plist and Editor.APP
    // keep theirs, while Editor.backup.app becomes Editor.backup. A leading dot as in .app, or a
    // trailing dot as in Editor., counts as no extension. Root, slashes only and empty paths give
    // empty strings throughout.
    void namesOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastComponent");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("withoutExtension");
        QTest::addColumn<QString>("displayName");

        QTest::newRow("nested app") << "/Applications/Tools/Editor.app" << "Editor.app" << "app" << "Editor"
                                    << "Editor";
        QTest::newRow("trailing slashes") << "/Applications/Editor.app//" << "Editor.app" << "app" << "Editor"
                                          << "Editor";
        QTest::newRow("other extension") << "/Library/Caches/data.plist" << "data.plist" << "plist" << "data"
                                         << "data.plist";
        QTest::newRow("last dot only") << "/x/Editor.backup.app" << "Editor.backup.app" << "app" << "Editor.backup"
                                       << "Editor.backup";
        QTest::newRow("no extension") << "/Library/Preferences" << "Preferences" << "" << "Preferences"
                                      << "Preferences";
        QTest::newRow("leading dot") << "/x/.app" << ".app" << "" << ".app" << ".app";
        QTest::newRow("trailing dot") << "/x/Editor." << "Editor." << "" << "Editor." << "Editor.";
        QTest::newRow("extension case kept") << "/x/Editor.APP" << "Editor.APP" << "APP" << "Editor"
                                             << "Editor.APP";
        QTest::newRow("dot in a folder only") << "/x/my.folder/Editor" << "Editor" << "" << "Editor" << "Editor";
        QTest::newRow("root") << "/" << "" << "" << "" << "";
        QTest::newRow("slashes only") << "///" << "" << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "" << "";
        QTest::newRow("bare name") << "Editor.app" << "Editor.app" << "app" << "Editor" << "Editor";
    }

    void namesOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, lastComponent);
        QFETCH(QString, extension);
        QFETCH(QString, withoutExtension);
        QFETCH(QString, displayName);

        // pathExtension and deletingPathExtension get the last component, not the whole path, so a
        // dot in a folder name such as my.folder plays no part.
        QCOMPARE(UrlPath::lastPathComponent(path), lastComponent);
        QCOMPARE(UrlPath::pathExtension(lastComponent), extension);
        QCOMPARE(UrlPath::deletingPathExtension(lastComponent), withoutExtension);
        QCOMPARE(UrlPath::displayName(path), displayName);
    }

    // Containment compares whole components and is case-sensitive. /Applications2 is not inside
    // /Applications, a folder is not inside itself, a trailing slash on the folder changes
    // nothing, and /Applications counts as inside /.
    void strictlyInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");

        QTest::newRow("child") << "/Applications/Editor.app" << "/Applications" << true;
        QTest::newRow("nested") << "/Applications/Tools/Editor.app" << "/Applications" << true;
        QTest::newRow("folder with slash") << "/Applications/Editor.app" << "/Applications/" << true;
        QTest::newRow("folder itself") << "/Applications" << "/Applications" << false;
        QTest::newRow("sibling sharing letters") << "/Applications2/Editor.app" << "/Applications" << false;
        QTest::newRow("parent") << "/" << "/Applications" << false;
        QTest::newRow("below root") << "/Applications" << "/" << true;
        QTest::newRow("case differs") << "/applications/Editor.app" << "/Applications" << false;
    }

    void strictlyInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);

        QCOMPARE(UrlPath::isStrictlyInside(path, folder), inside);
    }

    // folderURL adds a trailing slash only when one is missing, so / and /Library/ come back
    // unchanged.
    void folderURL_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("urlPath");

        QTest::newRow("plain") << "/Library" << "/Library/";
        QTest::newRow("already marked") << "/Library/" << "/Library/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("space kept") << "/Users/a b/.Trash" << "/Users/a b/.Trash/";
    }

    void folderURL()
    {
        QFETCH(QString, path);
        QFETCH(QString, urlPath);

        const QUrl url = UrlPath::folderURL(path);
        QVERIFY(url.isLocalFile());
        // Both path() and toLocalFile() show the space as is, so the URL keeps the path readable,
        // not percent-escaped.
        QCOMPARE(url.path(), urlPath);
        QCOMPARE(url.toLocalFile(), urlPath);
    }
};

KORVANE_TEST_MAIN(UrlPathTest)
#include "tst_urlpath.moc"
