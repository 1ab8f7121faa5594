/*
 * Tests Trash, which moves items into the .Trash folder under the home path it is given and
 * returns each item's new path. Every test function gets a fresh temporary home, so each case
 * starts with no Trash folder. TreeBuilder lays out the files, folders and links each case needs
 * under that home. The cases check that the first move creates the Trash and that clashing names
 * get the lowest free number. They also check that links are moved as links and that failures
 * raise a PlatformError while leaving the item and the Trash contents unchanged. Finally they
 * check that holds() decides containment from where paths really lead.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

// Each private slot is a QTest case; names ending in _data fill the rows for the slot of the same
// name.
class TrashTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init before every test function. Replacing m_home there destroys the previous
    // QTemporaryDir, which removes its folder by default, so no case sees another case's Trash.
    void init();
    void firstMoveCreatesTheTrash();
    void takenNamesGetTheNextFreeNumber_data();
    void takenNamesGetTheNextFreeNumber();
    void symbolicLinkIsMovedItself();
    void failuresLeaveTheItemInPlace_data();
    void failuresLeaveTheItemInPlace();
    void moveAcrossFileSystemsIsRefused();
    void trashRemovedMidBatchFailsTheRest();
    void fileManagerTrashesIntoItsHomeFolder();
    void holdsJudgesTheRealPlaces_data();
    void holdsJudgesTheRealPlaces();

private:
    // The place Trash is expected to use for m_home. Tests compare against this built path rather
    // than asking Trash, so a wrong Trash::path shows up as a failure.
    QString trashPath() const { return m_home->path() + "/.Trash"; }
    // Held by pointer so that init can swap in a new directory for each test function.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TrashTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TrashTest::firstMoveCreatesTheTrash()
{
    TreeBuilder tree(m_home->path() + "/items");
    const QString file = tree.file("Notes.txt", "notes");
    const Trash trash(m_home->path());
    QCOMPARE(trash.path(), trashPath());
    // Building a Trash object and asking its path must not create the folder; only the first move
    // does.
    QVERIFY(!QFileInfo::exists(trashPath()));

    // moveItem returns the item's new path, here just the Trash plus the plain name, because
    // nothing in the Trash clashes.
    QCOMPARE(trash.moveItem(file), trashPath() + "/Notes.txt");
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(trashPath() + "/Notes.txt"), QByteArray("notes"));

    // A folder URL's trailing slash is no part of the name.
    const QString folder = tree.folder("Support");
    tree.file("Support/inner");
    QCOMPARE(trash.moveItem(folder + "/"), trashPath() + "/Support");
    // The folder moves as a whole, so its contents arrive under the new name with it.
    QVERIFY(QFileInfo::exists(trashPath() + "/Support/inner"));
}

void TrashTest::takenNamesGetTheNextFreeNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << "Foo.plist" << QStringList{} << "Foo.plist";
    QTest::newRow("taken once") << "Foo.plist" << QStringList{"Foo.plist"} << "Foo 2.plist";
    QTest::newRow("taken twice") << "Foo.plist" << QStringList{"Foo.plist", "Foo 2.plist"} << "Foo 3.plist";
    QTest::newRow("gap is used") << "Foo.plist" << QStringList{"Foo.plist", "Foo 3.plist"} << "Foo 2.plist";
    QTest::newRow("last extension only") << "a.tar.gz" << QStringList{"a.tar.gz"} << "a.tar 2.gz";
    QTest::newRow("bundle") << "Tool.app" << QStringList{"Tool.app"} << "Tool 2.app";
    QTest::newRow("no extension") << "Caches" << QStringList{"Caches"} << "Caches 2";
    QTest::newRow("hidden name") << ".config" << QStringList{".config"} << ".config 2";
}

void TrashTest::takenNamesGetTheNextFreeNumber()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    TreeBuilder trashTree(trashPath());
    // folder("") creates the Trash folder itself, so even the row with nothing taken moves into an
    // existing Trash.
    trashTree.folder("");
    for (const QString &existing : taken)
        trashTree.file(existing, "old");
    // The item lives outside the Trash and holds "new" rather than "old", so the checks below can
    // tell it apart from the entries that were already there.
    const QString item = TreeBuilder(m_home->path() + "/items").file(name, "new");

    QCOMPARE(Trash(m_home->path()).moveItem(item), trashPath() + "/" + expected);
    // Every taken entry must still hold its old content, which shows the move did not overwrite
    // it.
    for (const QString &existing : taken)
        QCOMPARE(FileManager::defaultManager()->contentsOfFile(trashPath() + "/" + existing), QByteArray("old"));
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(trashPath() + "/" + expected), QByteArray("new"));
}

// A symbolic link is moved as the link itself. Its target stays where it was and keeps its
// content.
void TrashTest::symbolicLinkIsMovedItself()
{
    TreeBuilder tree(m_home->path() + "/items");
    const QString target = tree.file("target", "kept");
    const QString link = tree.link("link", target);
    QCOMPARE(Trash(m_home->path()).moveItem(link), trashPath() + "/link");
    // resourceValues on the moved entry must still report a symbolic link, not a copy of the file
    // it pointed to.
    QVERIFY(FileManager::defaultManager()->resourceValues(trashPath() + "/link").isSymbolicLink);
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(target), QByteArray("kept"));
}

// Each row names an item below the home folder and the PlatformError code its move must raise. An
// empty relativePath stands for a path that is not absolute; the test builds that path itself.
// Trying to trash the Trash itself is expected to raise a code that differs from the one for a
// missing item.
void TrashTest::failuresLeaveTheItemInPlace_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<qint64>("code");
    QTest::newRow("missing item") << "items/missing" << qint64(4);
    QTest::newRow("relative path") << "" << qint64(4);
    QTest::newRow("the Trash itself") << ".Trash" << qint64(512);
}

void TrashTest::failuresLeaveTheItemInPlace()
{
    QFETCH(QString, relativePath);
    QFETCH(qint64, code);
    // Seeding the Trash with one entry lets the final listing show that the failed move added
    // nothing and removed nothing.
    TreeBuilder(trashPath()).file("kept", "k");
    // The empty row becomes relative/item, which has no home prefix and so is relative.
    const QString path = relativePath.isEmpty() ? QStringLiteral("relative/item") : m_home->path() + "/" + relativePath;
    try {
        Trash(m_home->path()).moveItem(path);
        // Reached only if moveItem returns instead of throwing.
        QFAIL("the move must fail");
    } catch (const PlatformError &error) {
        // Failures carry the cocoa domain, a row-specific code, and a description saying the item
        // couldn't be moved to the Trash.
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), code);
        QVERIFY(error.localizedDescription().contains("couldn’t be moved to the Trash"));
    }
    // Hidden entries are listed too, so a stray dot file would also fail this check.
    QCOMPARE(QDir(trashPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"kept"});
}

void TrashTest::moveAcrossFileSystemsIsRefused()
{
    // /dev/shm serves as a second file system. The st_dev check below stops the test if it happens
    // to share a device with the temporary home.
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/korvane-trash-XXXXXX"));
    QVERIFY(otherVolume.isValid());
    struct stat homeInfo {}, otherInfo {};
    QCOMPARE(::stat(QFile::encodeName(m_home->path()).constData(), &homeInfo), 0);
    QCOMPARE(::stat(QFile::encodeName(otherVolume.path()).constData(), &otherInfo), 0);
    // Equal st_dev values would mean a rename could succeed, so the refusal below would prove
    // nothing.
    QVERIFY2(homeInfo.st_dev != otherInfo.st_dev, "the test needs /dev/shm on its own file system");

    const QString item = TreeBuilder(otherVolume.path()).file("Big.dat", "data");
    // The move is refused rather than done another way. The underlying error carries EXDEV, the
    // errno for a rename across devices, and the description names the item and the other volume.
    try {
        Trash(m_home->path()).moveItem(item);
        QFAIL("a move across file systems must be refused");
    } catch (const PlatformError &error) {
        QCOMPARE(error.localizedDescription(),
                 "“Big.dat” couldn’t be moved to the Trash because it is on another volume than the Trash.");
        QVERIFY(error.underlyingError());
        QCOMPARE(error.underlyingError()->code(), qint64(EXDEV));
    }
    // The item keeps its data where it was, and nothing appears in the Trash.
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(item), QByteArray("data"));
    QVERIFY(QDir(trashPath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Unlike moveItem, moveItemIntoCheckedTrash does not create a missing Trash. Once the Trash is
// deleted mid-batch, the next move fails with ENOENT as the underlying error and the item stays
// where it was.
void TrashTest::trashRemovedMidBatchFailsTheRest()
{
    TreeBuilder tree(m_home->path() + "/items");
    const QString first = tree.file("first.log");
    const QString second = tree.file("second.log");
    const Trash trash(m_home->path());
    // ensureExists has to run first, because moveItemIntoCheckedTrash expects the Trash folder to
    // be there already.
    trash.ensureExists();
    QCOMPARE(trash.moveItemIntoCheckedTrash(first), trashPath() + "/first.log");
    // Deleting the Trash between the two moves mimics it disappearing part way through a batch.
    QVERIFY(QDir(trashPath()).removeRecursively());

    try {
        trash.moveItemIntoCheckedTrash(second);
        QFAIL("the move must fail");
    } catch (const PlatformError &error) {
        QCOMPARE(error.localizedDescription(),
                 QStringLiteral("The Trash folder “%1” can’t be used: No such file or directory.").arg(trashPath()));
        QVERIFY(error.underlyingError());
        QCOMPARE(error.underlyingError()->code(), qint64(ENOENT));
    }
    QVERIFY(QFileInfo::exists(second));
    // The failed move must not have recreated the Trash.
    QVERIFY(!QFileInfo::exists(trashPath()));

    // A file in its place is no folder to move into either.
    TreeBuilder(m_home->path()).file(".Trash", "not a folder");
    QVERIFY_THROWS_EXCEPTION(PlatformError, trash.moveItemIntoCheckedTrash(second));
    QVERIFY(QFileInfo::exists(second));
    // The ordinary file sitting where the Trash should be is left untouched by the refused move.
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(trashPath()), QByteArray("not a folder"));
}

// FailingFileManager's home field supplies the folder whose .Trash trashItem moves into, as the
// first comparison shows.
void TrashTest::fileManagerTrashesIntoItsHomeFolder()
{
    FailingFileManager fileManager;
    fileManager.home = m_home->path();
    TreeBuilder tree(m_home->path() + "/items");
    const QString file = tree.file("a.txt");
    QCOMPARE(fileManager.trashItem(file), trashPath() + "/a.txt");

    const QString refused = tree.file("refused/b.txt");
    // Listing the item's folder in refusedWrites makes the move fail with a PlatformError of code
    // 513, and the file stays in place.
    fileManager.refusedWrites = {tree.path("refused")};
    try {
        fileManager.trashItem(refused);
        QFAIL("the move must be refused");
    } catch (const PlatformError &error) {
        QCOMPARE(error.code(), 513);
    }
    QVERIFY(QFileInfo::exists(refused));
}

// Each row builds the same tree and asks whether holds() counts the item as inside the Trash.
// trashIsLink makes .Trash a link to Bin instead of a real folder. Paths are judged by where they
// really lead. Dot components are resolved, so Volume/../.Trash/./Old/../Tool.app counts.
// Shortcut, a link to the Trash, leads inside, and so does a link whose target is in the Trash.
// The Trash itself does not count, nor does a link inside it pointing elsewhere, nor the sibling
// .Trash-1000 sharing its letters, nor a missing entry.
void TrashTest::holdsJudgesTheRealPlaces_data()
{
    QTest::addColumn<bool>("trashIsLink"); // the Trash is a link to the folder "Bin"
    QTest::addColumn<QString>("item");     // below the home folder
    QTest::addColumn<bool>("held");

    QTest::newRow("in the Trash") << false << ".Trash/Tool.app" << true;
    QTest::newRow("in a folder in the Trash") << false << ".Trash/Old/Tool.app" << true;
    QTest::newRow("dot components") << false << "Volume/../.Trash/./Old/../Tool.app" << true;
    QTest::newRow("through a link to the Trash") << false << "Shortcut/Tool.app" << true;
    QTest::newRow("a link to an item in the Trash") << false << "Volume/ToolLink.app" << true;
    QTest::newRow("at the target of a Trash that is a link") << true << "Bin/Tool.app" << true;
    QTest::newRow("the Trash itself") << false << ".Trash" << false;
    QTest::newRow("a link in the Trash to an item elsewhere") << false << ".Trash/Linked.app" << false;
    QTest::newRow("beside the Trash, same letters") << false << ".Trash-1000/Tool.app" << false;
    QTest::newRow("elsewhere") << false << "Volume/Tool.app" << false;
    QTest::newRow("missing") << false << ".Trash/Gone.app" << false;
}

void TrashTest::holdsJudgesTheRealPlaces()
{
    QFETCH(bool, trashIsLink);
    QFETCH(QString, item);
    QFETCH(bool, held);
    const TreeBuilder home(m_home->path());
    // With trashIsLink the real folder is Bin and .Trash becomes a link to it; otherwise .Trash is
    // the real folder.
    const QString trashFolder = home.folder(trashIsLink ? "Bin" : ".Trash");
    if (trashIsLink)
        QVERIFY(QFile::link(trashFolder, trashPath()));
    // The Tool.app bundles are created in the real folder, so they exist whichever way the Trash
    // is set up.
    home.folder((trashIsLink ? "Bin" : ".Trash") + QString("/Tool.app/Contents"));
    home.folder((trashIsLink ? "Bin" : ".Trash") + QString("/Old/Tool.app/Contents"));
    home.folder("Volume/Tool.app/Contents");
    home.folder(".Trash-1000/Tool.app/Contents");
    // Shortcut points at the Trash path; when the Trash is itself a link, this makes a chain of
    // two links.
    QVERIFY(QFile::link(trashPath(), home.path("Shortcut")));
    // Volume/ToolLink.app lives outside the Trash but points to an item inside it.
    QVERIFY(QFile::link(trashPath() + "/Tool.app", home.path("Volume/ToolLink.app")));
    // Linked.app sits in the Trash but points to Volume/Tool.app, which lies outside it.
    QVERIFY(QFile::link(home.path("Volume/Tool.app"), trashPath() + "/Linked.app"));

    // home.path turns the row's relative item into a full path, without resolving anything, before
    // holds() sees it.
    QCOMPARE(Trash(m_home->path()).holds(home.path(item)), held);
}

KORVANE_TEST_MAIN(TrashTest)
#include "tst_trash.moc"
