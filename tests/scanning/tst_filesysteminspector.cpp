/*
 * Tests how FileSystemInspector turns file-system entries into sizes, dates and child lists. It
 * uses the real file manager on trees built in a temporary folder, and forwarding managers that
 * count, fake or refuse calls. Expected sizes come from lstat's block count, so they follow
 * whatever file system holds the temporary folder. Each test builds its own named subfolder of the
 * one QTemporaryDir, so tests and data rows never see each other's files. Cancellation is passed
 * as a predicate, and most calls use one that never asks to stop.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/CancellationError.h"
#include "scanning/FileSystemInspector.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Returns the bytes the entry itself occupies on disk. lstat reports a link's own blocks, not its
// target's, and st_blocks counts 512-byte units, so 3 blocks give 1536. A failed stat aborts the
// test run instead of producing a wrong expectation.
qint64 blocksOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return qint64(info.st_blocks) * 512;
}

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Cancellation predicate that never asks to stop, for the calls that take one.
const auto never = [] { return false; };

// Counts the calls that reach the file system and the regular files a walk hands on.
class CountingFileManager : public ForwardingFileManager {
public:
    // Counts every call of the three overrides, including walks that stop early. It is mutable
    // because the overrides are const.
    mutable int calls = 0;
    // Incremented before the wrapped visitor sees the entry, so a poll made while the first file
    // is handled already reads 1.
    mutable qint64 filesHandedOn = 0;

    bool fileExists(const QString &path, bool *isDirectory) const override
    {
        ++calls;
        return ForwardingFileManager::fileExists(path, isDirectory);
    }
    ResourceValues resourceValues(const QString &path) const override
    {
        ++calls;
        return ForwardingFileManager::resourceValues(path);
    }
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override
    {
        ++calls;
        // Wraps the caller's visitor and returns its answer, so a visitor that ends the walk still
        // ends it through this layer.
        ForwardingFileManager::walkDirectory(path, [&](const std::optional<ResourceValues> &entry) {
            if (entry && entry->isRegularFile)
                ++filesHandedOn;
            return visitor(entry);
        });
    }
};

// A folder whose own entry reads no size and whose walk hands on `fileCount` regular
// files, the n-th of n bytes.
class SyntheticFileManager : public ForwardingFileManager {
public:
    // Number of files the next walk hands on; 0 makes an empty folder.
    qint64 fileCount = 0;
    // Includes the file whose visitor returned false, because it is counted before the visitor is
    // asked.
    mutable qint64 handedOn = 0;

    // Reports a directory with every size zero for any path it is asked about, so the inspector
    // gets no own-entry size.
    ResourceValues resourceValues(const QString &) const override
    {
        ResourceValues values;
        values.isDirectory = true;
        values.totalAllocatedSize = values.allocatedSize = values.fileSize = 0;
        return values;
    }
    void walkDirectory(const QString &, const WalkVisitor &visitor) const override
    {
        // File n has allocatedSize n, so a walk that adds the first k files totals k(k+1)/2; for k
        // = 3 that is 1+2+3 = 6.
        for (qint64 n = 1; n <= fileCount; ++n) {
            ResourceValues file;
            file.isRegularFile = true;
            file.allocatedSize = n;
            ++handedOn;
            // Stops as soon as the visitor declines; handedOn then shows how many files the
            // inspector had to see before it declined.
            if (!visitor(file))
                return;
        }
    }
};

} // namespace

// Each slot is one Qt test; a slot ending in _data supplies rows that the slot of the same name
// reads with QFETCH.
class FileSystemInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void missingItemCountsNothing();
    void fileCountsItsOwnSize_data();
    void fileCountsItsOwnSize();
    void folderAddsVisibleRegularFiles();
    void folderWithNothingToAddCountsItsEntry_data();
    void folderWithNothingToAddCountsItsEntry();
    void folderThatCannotBeWalked();
    void boundAddsOnlyTheFirstFiles();
    void cancellationIsPolledEvery128Files();
    void metadataAndDates();
    void childURLsListVisibleEntries();
    void childURLsOfWhatCannotBeListed();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Real file manager, used wherever results are checked against lstat.
    std::shared_ptr<FileManager> m_real = FileManager::defaultManager();
};

void FileSystemInspectorTest::missingItemCountsNothing()
{
    const FileSystemInspector inspector(m_real);
    const QUrl missing = url(m_dir.path() + "/missing");
    // A missing item gives size 0 and no date through every entry point, bounded or full, rather
    // than an error.
    QCOMPARE(inspector.allocatedSize(missing, SizeCalculationOptions::full, never), 0);
    QCOMPARE(inspector.allocatedSize(missing), 0);
    QCOMPARE(inspector.shallowMetadata(missing).sizeBytes, 0);
    QVERIFY(!inspector.shallowMetadata(missing).lastModified);
    const FileSystemMetadata metadata = inspector.metadata(missing, SizeCalculationOptions::bounded, never);
    QCOMPARE(metadata.sizeBytes, 0);
    QVERIFY(!metadata.lastModified);
    QVERIFY(!inspector.lastModified(missing));
    // Even for a path that does not exist, the predicate is consulted and its true answer throws.
    // Cancellation is therefore checked before the missing item turns into a zero.
    QVERIFY_THROWS_EXCEPTION(CancellationError,
                             inspector.allocatedSize(missing, SizeCalculationOptions::full, [] { return true; }));
}

void FileSystemInspectorTest::fileCountsItsOwnSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("logicalSize"); // a size set without writing: no blocks
    // A logicalSize of -1 means no resize, and the expected size is whatever blocks the written
    // content occupies.
    QTest::newRow("ten bytes count their block") << "ten" << QByteArray(10, 'x') << qint64(-1);
    QTest::newRow("empty file counts 0") << "empty" << QByteArray() << qint64(-1);
    // Resizing an empty file to 10000 allocates no blocks, so the inspector must fall back to the
    // logical size and report 10000, not 0.
    QTest::newRow("no blocks: logical size") << "sparse" << QByteArray() << qint64(10000);
}

void FileSystemInspectorTest::fileCountsItsOwnSize()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(qint64, logicalSize);
    const TreeBuilder tree(m_dir.path() + "/files");
    const QString path = tree.file(name, content);
    qint64 expected = blocksOf(path);
    if (logicalSize >= 0) {
        QVERIFY(QFile::resize(path, logicalSize));
        // Checks the premise: if the file system allocated blocks on resize, this row would not
        // reach the fallback.
        QCOMPARE(blocksOf(path), 0);
        expected = logicalSize;
    } else if (!content.isEmpty()) {
        // Ten bytes still take at least one whole 512-byte block, so the allocated size exceeds
        // the content length.
        QVERIFY(expected >= 512);
    }
    const FileSystemInspector inspector(m_real);
    // The bounded, default-option and shallow calls must agree, since a file has nothing to walk.
    QCOMPARE(inspector.allocatedSize(url(path), SizeCalculationOptions::bounded, never), expected);
    QCOMPARE(inspector.allocatedSize(url(path)), expected);
    QCOMPARE(inspector.shallowMetadata(url(path)).sizeBytes, expected);
}

void FileSystemInspectorTest::folderAddsVisibleRegularFiles()
{
    const TreeBuilder tree(m_dir.path() + "/sum");
    // A large file outside the root, reachable only through links, shows that links are neither
    // followed nor counted.
    const QString big = tree.file("outside/big", QByteArray(100000, 'b'));
    const QString root = tree.folder("root");
    // Only visible regular files count, including those in deep subfolders and inside a package
    // folder.
    const QStringList counted{
        tree.file("root/ten", QByteArray(10, 'x')),
        tree.file("root/five-thousand", QByteArray(5000, 'y')),
        tree.file("root/sub/deeper/inner", QByteArray(9000, 'z')),
        tree.file("root/Foo.app/Contents/MacOS/Foo", QByteArray(20000, 'p')),
    };
    // Each hidden item holds 50000 bytes, so counting any of them would clearly change the total.
    tree.file("root/.hidden", QByteArray(50000, 'h'));
    tree.file("root/.cache/inside", QByteArray(50000, 'h'));
    tree.file("root/sub/.DS_Store", QByteArray(50000, 'h'));
    tree.link("root/link-to-file", big);
    tree.link("root/link-to-folder", tree.path("outside"));
    // A link back to the root would make the walk loop if it were followed.
    tree.link("root/loop", root);

    // The expected sum is the root's own entry plus each counted file; the sub, deeper and package
    // folder entries add nothing.
    qint64 expected = blocksOf(root);
    for (const QString &file : counted)
        expected += blocksOf(file);
    const FileSystemInspector inspector(m_real);
    QCOMPARE(inspector.allocatedSize(url(root), SizeCalculationOptions::full, never), expected);
    QCOMPARE(inspector.allocatedSize(url(root)), expected);
    // With only four files, the bounded metadata size equals the full sum.
    QCOMPARE(inspector.metadata(url(root), SizeCalculationOptions::bounded, never).sizeBytes, expected);

    // A bound counts regular files only, in walk order.
    const TreeBuilder equal(m_dir.path() + "/five");
    // Each file sits in its own subfolder, so the walk also meets five folder entries, which the
    // bound does not count.
    for (int i = 0; i < 5; ++i)
        equal.file(QStringLiteral("sub%1/file").arg(i), QByteArray(10, 'x'));
    const qint64 block = blocksOf(equal.path("sub0/file"));
    // The root entry plus three 10-byte files; the two later files and all subfolder entries add
    // nothing.
    QCOMPARE(inspector.allocatedSize(url(equal.root()), SizeCalculationOptions(3), never),
             blocksOf(equal.root()) + 3 * block);
}

void FileSystemInspectorTest::folderWithNothingToAddCountsItsEntry_data()
{
    QTest::addColumn<bool>("holdsLink");
    QTest::newRow("empty folder") << false;
    QTest::newRow("only a link to a large file") << true;
}

void FileSystemInspectorTest::folderWithNothingToAddCountsItsEntry()
{
    QFETCH(bool, holdsLink);
    const TreeBuilder tree(m_dir.path() + "/nothing-" + QTest::currentDataTag());
    const QString folder = tree.folder("folder");
    if (holdsLink)
        tree.link("folder/link", tree.file("big", QByteArray(100000, 'b')));
    const FileSystemInspector inspector(m_real);
    // A folder with no regular file, or with only a link to one, sizes as its own entry; the
    // 100000-byte target is not added.
    QCOMPARE(inspector.allocatedSize(url(folder)), blocksOf(folder));

    // An own entry that reads no size counts 4096.
    auto zeroEntry = std::make_shared<SyntheticFileManager>();
    // The synthetic manager ignores the path, so the real folder's blocks play no part in this
    // result.
    QCOMPARE(FileSystemInspector(zeroEntry).allocatedSize(url(folder)), 4096);
}

void FileSystemInspectorTest::folderThatCannotBeWalked()
{
    // Long names make the folder's own entry larger than one block.
    const TreeBuilder tree(m_dir.path() + "/unwalkable");
    for (int i = 0; i < 300; ++i)
        tree.file(QStringLiteral("%1-%2").arg(i).arg(QString(200, 'n')), "x");
    const qint64 ownEntry = blocksOf(tree.root());
    // Checks the premise so that the next result cannot be mistaken for the 4096 fallback.
    QVERIFY(ownEntry > 4096);

    class RefusedWalk : public ForwardingFileManager {
        void walkDirectory(const QString &path, const WalkVisitor &) const override
        {
            throw fileError(EACCES, FileAccess::Read, QStringLiteral("opened"), path);
        }
    };
    // A walk that throws is not passed on, and the folder still reports its own entry's size.
    QCOMPARE(FileSystemInspector(std::make_shared<RefusedWalk>()).allocatedSize(url(tree.root())), ownEntry);

    auto refused = std::make_shared<FailingFileManager>();
    refused->refusedReads = {tree.root()};
    // With reads of the root refused, its own entry yields no size either, so the 4096 fallback
    // applies instead of an error.
    QCOMPARE(FileSystemInspector(refused).allocatedSize(url(tree.root())), 4096);
}

void FileSystemInspectorTest::boundAddsOnlyTheFirstFiles()
{
    // 40,001 files sized 1 to 40001 bytes, under an own entry of zero size.
    auto manager = std::make_shared<SyntheticFileManager>();
    manager->fileCount = 40'001;
    const FileSystemInspector inspector(manager);
    const QUrl folder = url(m_dir.path());

    // The bounded option adds only the first 40,000 files: 40000 × 40001 / 2 = 800,020,000.
    QCOMPARE(inspector.allocatedSize(folder, SizeCalculationOptions::bounded, never),
             qint64(40'000) * 40'001 / 2);
    QCOMPARE(manager->handedOn, 40'001); // the next file ends the walk

    manager->handedOn = 0;
    // Full adds all of them: 40001 × 40002 / 2 = 800,060,001. Unlike the empty synthetic folder,
    // no 4096 is added for the zero-size entry.
    QCOMPARE(inspector.allocatedSize(folder, SizeCalculationOptions::full, never),
             qint64(40'001) * 40'002 / 2);
    // Each file was handed on once, and the walk ran to its end.
    QCOMPARE(manager->handedOn, 40'001);
}

void FileSystemInspectorTest::cancellationIsPolledEvery128Files()
{
    const TreeBuilder tree(m_dir.path() + "/cancel");
    // 300 files, enough to reach polls at three different counts.
    for (int i = 0; i < 300; ++i)
        tree.file(QString::number(i), "x");
    auto manager = std::make_shared<CountingFileManager>();
    const FileSystemInspector inspector(manager);

    // Turns true once 200 files were added; seen when the count reaches 256.
    QList<qint64> polls;
    // Each call of the predicate logs how many files had been handed on at that moment.
    const auto afterTwoHundred = [&] {
        polls.append(manager->filesHandedOn);
        return manager->filesHandedOn > 200;
    };
    // At the poll for file 129 the predicate still answers false; at 257 it exceeds 200, answers
    // true, and the call throws.
    QVERIFY_THROWS_EXCEPTION(CancellationError,
                             inspector.allocatedSize(url(tree.root()), SizeCalculationOptions::full, afterTwoHundred));
    // Before anything, then before the 1st, 129th and 257th file.
    QCOMPARE(polls, (QList<qint64>{0, 1, 129, 257}));

    // Reset so the next check sees only calls made by the cancelled metadata call.
    manager->calls = 0;
    QVERIFY_THROWS_EXCEPTION(CancellationError,
                             inspector.metadata(url(tree.root()), SizeCalculationOptions::full, [] { return true; }));
    // An immediate cancel throws before the file manager is asked anything.
    QCOMPARE(manager->calls, 0);
}

void FileSystemInspectorTest::metadataAndDates()
{
    const TreeBuilder tree(m_dir.path() + "/dates");
    // Milliseconds are included, so the comparisons show that dates keep sub-second precision.
    const QDateTime when = QDateTime::fromString("2024-03-01T10:20:30.250Z", Qt::ISODateWithMs);
    const QString file = tree.file("folder/file", QByteArray(10, 'x'));
    tree.setModified("folder/file", when);
    tree.setModified("folder", when.addDays(1));
    auto manager = std::make_shared<CountingFileManager>();
    const FileSystemInspector inspector(manager);

    QCOMPARE(inspector.lastModified(url(file)), when);
    const FileSystemMetadata fileMetadata = inspector.metadata(url(file), SizeCalculationOptions::bounded, never);
    QCOMPARE(fileMetadata.sizeBytes, blocksOf(file));
    QCOMPARE(fileMetadata.lastModified, when);

    const FileSystemMetadata shallow = inspector.shallowMetadata(url(tree.path("folder")));
    // Shallow metadata gives the folder 4096 and the folder's own date, one day after its file's,
    // without looking inside.
    QCOMPARE(shallow.sizeBytes, 4096);
    QCOMPARE(shallow.lastModified, when.addDays(1));
    QCOMPARE(manager->filesHandedOn, 0); // nothing inside was read

    auto refused = std::make_shared<FailingFileManager>();
    refused->refusedReads = {file};
    // A refused read gives no date and size 0 instead of throwing.
    QVERIFY(!FileSystemInspector(refused).lastModified(url(file)));
    QCOMPARE(FileSystemInspector(refused).allocatedSize(url(file)), 0);
}

void FileSystemInspectorTest::childURLsListVisibleEntries()
{
    const TreeBuilder tree(m_dir.path() + "/children");
    tree.file("Preferences.plist");
    tree.folder("com.foo.bar");
    tree.link("link", tree.path("com.foo.bar"));
    tree.file(".hidden");
    tree.folder(".Trash");
    const FileSystemInspector inspector(m_real);

    QList<QUrl> expected;
    // The expected list comes from the real manager's own listing with hidden entries skipped, so
    // the order compared is the platform's.
    for (const QString &path : m_real->contentsOfDirectory(tree.root(), FileManager::Listing::SkipHidden))
        expected.append(url(path));
    QCOMPARE(inspector.childURLs(url(tree.root())), expected); // the platform's order
    QStringList names;
    for (const QUrl &child : expected)
        names.append(child.fileName());
    // The default case-sensitive sort puts the capital P before the lowercase names.
    names.sort();
    // The link is listed as a child although size walks skip links; .hidden and .Trash are left
    // out.
    QCOMPARE(names, (QStringList{"Preferences.plist", "com.foo.bar", "link"}));
}

void FileSystemInspectorTest::childURLsOfWhatCannotBeListed()
{
    const TreeBuilder tree(m_dir.path() + "/unlisted");
    const QString file = tree.file("file");
    const QString folder = tree.folder("refused");
    tree.file("refused/inside");
    const FileSystemInspector inspector(m_real);
    // A plain file and a missing path both yield no children rather than an error.
    QVERIFY(inspector.childURLs(url(file)).isEmpty());
    QVERIFY(inspector.childURLs(url(tree.path("missing"))).isEmpty());
    // The readable folder lists its one file, which shows that the empty result below comes from
    // the refusal.
    QCOMPARE(inspector.childURLs(url(folder)).size(), 1);

    auto refused = std::make_shared<FailingFileManager>();
    refused->refusedReads = {folder};
    // A refused listing gives an empty list, not an exception.
    QVERIFY(FileSystemInspector(refused).childURLs(url(folder)).isEmpty());
}

// The included moc output supplies the meta-object code that Q_OBJECT needs for a class defined in
// a .cpp file.
KORVANE_TEST_MAIN(FileSystemInspectorTest)
#include "tst_filesysteminspector.moc"
