#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/FileManager.h"

#include <QTemporaryDir>

class FileManagerTest : public QObject {
    Q_OBJECT

private slots:
    void homeFolderComesFromHome();
    void resourceValuesOfFileFolderAndLink();
    void listingSkipsHiddenEntriesOnlyWhenAsked();
    void errorsCarryCocoaCodesAndPosixText_data();
    void errorsCarryCocoaCodesAndPosixText();
    void createDirectoryWithIntermediates();
    void atomicWriteReplacesWholeFile();
    void failedAtomicWriteLeavesOldFile();
    void moveNeverReplacesAnExistingItem();

private:
    QTemporaryDir m_dir;
};

void FileManagerTest::homeFolderComesFromHome()
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/tmp/some-home/");
    QCOMPARE(FileManager::defaultManager()->homeDirectoryForCurrentUser(), QStringLiteral("/tmp/some-home"));
    qputenv("HOME", saved);
}

void FileManagerTest::resourceValuesOfFileFolderAndLink()
{
    TreeBuilder tree(m_dir.path() + "/values");
    const QString file = tree.file("ten.bin", QByteArray(10, 'x'));
    const QString folder = tree.folder("dir");
    const QString link = tree.link("link", file);
    const FileManager &fm = *FileManager::defaultManager();

    const ResourceValues fileValues = fm.resourceValues(file);
    QVERIFY(fileValues.isRegularFile);
    QVERIFY(!fileValues.isDirectory);
    QCOMPARE(fileValues.fileSize, 10);
    QVERIFY(*fileValues.allocatedSize >= 512);
    QVERIFY(fileValues.contentModificationDate.has_value());

    QVERIFY(fm.resourceValues(folder).isDirectory);
    const ResourceValues linkValues = fm.resourceValues(link);
    QVERIFY(linkValues.isSymbolicLink);
    QVERIFY(!linkValues.isRegularFile);

    bool isDirectory = true;
    QVERIFY(fm.fileExists(link, &isDirectory)); // links are followed
    QVERIFY(!isDirectory);
    QVERIFY(!fm.fileExists(tree.path("missing")));
}

void FileManagerTest::listingSkipsHiddenEntriesOnlyWhenAsked()
{
    TreeBuilder tree(m_dir.path() + "/listing");
    tree.file("visible");
    tree.file(".hidden");
    const FileManager &fm = *FileManager::defaultManager();
    QCOMPARE(fm.contentsOfDirectory(tree.root(), FileManager::Listing::SkipHidden),
             QStringList{tree.path("visible")});
    QStringList all = fm.contentsOfDirectory(tree.root(), FileManager::Listing::IncludeHidden);
    all.sort();
    QCOMPARE(all, (QStringList{tree.path(".hidden"), tree.path("visible")}));
}

void FileManagerTest::errorsCarryCocoaCodesAndPosixText_data()
{
    QTest::addColumn<int>("posixCode");
    QTest::addColumn<int>("access");
    QTest::addColumn<qint64>("cocoaCode");
    QTest::addColumn<QString>("description");
    const int read = int(FileAccess::Read), write = int(FileAccess::Write), other = int(FileAccess::Other);
    QTest::newRow("read refused") << EACCES << read << qint64(257)
                                  << "“Foo.plist” couldn’t be opened: Permission denied.";
    QTest::newRow("write refused") << EPERM << write << qint64(513)
                                   << "“Foo.plist” couldn’t be opened: Operation not permitted.";
    QTest::newRow("missing on read") << ENOENT << read << qint64(260)
                                     << "“Foo.plist” couldn’t be opened: No such file or directory.";
    QTest::newRow("missing on move") << ENOENT << other << qint64(4)
                                     << "“Foo.plist” couldn’t be opened: No such file or directory.";
    QTest::newRow("exists") << EEXIST << other << qint64(516)
                            << "“Foo.plist” couldn’t be opened: File exists.";
}

void FileManagerTest::errorsCarryCocoaCodesAndPosixText()
{
    QFETCH(int, posixCode);
    QFETCH(int, access);
    QFETCH(qint64, cocoaCode);
    QFETCH(QString, description);
    const PlatformError error = fileError(posixCode, FileAccess(access), "opened", "/x/Foo.plist");
    QCOMPARE(error.domain(), PlatformError::cocoaDomain);
    QCOMPARE(error.code(), cocoaCode);
    QCOMPARE(error.localizedDescription(), description);
    QVERIFY(error.underlyingError());
    QCOMPARE(error.underlyingError()->domain(), PlatformError::posixDomain);
    QCOMPARE(error.underlyingError()->code(), qint64(posixCode));
}

void FileManagerTest::createDirectoryWithIntermediates()
{
    const FileManager &fm = *FileManager::defaultManager();
    const QString deep = m_dir.path() + "/a/b/c";
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.createDirectory(deep, false));
    fm.createDirectory(deep, true);
    fm.createDirectory(deep, true); // existing folder is fine
    bool isDirectory = false;
    QVERIFY(fm.fileExists(deep, &isDirectory) && isDirectory);
    try {
        fm.createDirectory(deep, false);
        QFAIL("creating an existing folder without intermediates must fail");
    } catch (const PlatformError &error) {
        QCOMPARE(error.code(), 516);
    }
}

void FileManagerTest::atomicWriteReplacesWholeFile()
{
    TreeBuilder tree(m_dir.path() + "/atomic");
    const QString target = tree.file("data.json", "old");
    const FileManager &fm = *FileManager::defaultManager();
    fm.writeFileAtomically(target, "new content");
    QCOMPARE(fm.contentsOfFile(target), QByteArray("new content"));
    // No temporary file stays behind.
    QCOMPARE(fm.contentsOfDirectory(tree.root(), FileManager::Listing::IncludeHidden), QStringList{target});
}

void FileManagerTest::failedAtomicWriteLeavesOldFile()
{
    TreeBuilder tree(m_dir.path() + "/atomic-fail");
    const QString target = tree.file("data.json", "old");
    const FileManager &fm = *FileManager::defaultManager();
    // A folder in the target's place makes the final rename fail.
    const QString blocked = tree.folder("blocked.json");
    tree.file("blocked.json/inside");
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.writeFileAtomically(blocked, "new"));
    QCOMPARE(fm.contentsOfDirectory(tree.root(), FileManager::Listing::IncludeHidden).size(), 2);

    FailingFileManager failing;
    failing.refusedWrites = {tree.root()};
    try {
        failing.writeFileAtomically(target, "new");
        QFAIL("the write must be refused");
    } catch (const PlatformError &error) {
        QCOMPARE(error.code(), 513);
    }
    QCOMPARE(fm.contentsOfFile(target), QByteArray("old"));
}

void FileManagerTest::moveNeverReplacesAnExistingItem()
{
    TreeBuilder tree(m_dir.path() + "/move");
    const QString a = tree.file("a", "A");
    const QString b = tree.file("b", "B");
    const FileManager &fm = *FileManager::defaultManager();
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.moveItem(a, b));
    QCOMPARE(fm.contentsOfFile(b), QByteArray("B"));
    fm.moveItem(a, tree.path("c"));
    QCOMPARE(fm.contentsOfFile(tree.path("c")), QByteArray("A"));
    QVERIFY(!fm.fileExists(a));
}

KORVANE_TEST_MAIN(FileManagerTest)
#include "tst_filemanager.moc"
