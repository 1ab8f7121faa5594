/*
 * Exercises FileManager on real files: attribute reading, listings with and without hidden
 * entries, bounded reads, recursive walks, error codes and texts, folder creation, atomic writes
 * and moves that refuse to replace. Each test builds its entries with TreeBuilder in its own
 * subfolder of the one shared temporary directory, so tests do not see each other's files. Walk
 * tests count what the callback receives through the walk helper. Tests that need fewer privileges
 * or a lower open-file limit fork, run the walk in the child and pass the outcome back as the
 * child's exit status, read with waitpid.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/FileManager.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a walk met, by kind.
struct WalkTally {
    // unreadable counts entries the walk reports without values; the others count entries by the
    // first kind flag found set.
    int folders = 0, links = 0, files = 0, others = 0, unreadable = 0;
    qint64 fileBytes = 0;
};

// Kinds are tested in the order directory, link, regular file, so an entry flagged both as folder
// and link counts as a folder; fileSize is dereferenced for regular files, so it must be set for
// them.
WalkTally walk(const FileManager &fm, const QString &path)
{
    WalkTally tally;
    fm.walkDirectory(path, [&](const std::optional<ResourceValues> &entry) {
        if (!entry)
            ++tally.unreadable;
        else if (entry->isDirectory)
            ++tally.folders;
        else if (entry->isSymbolicLink)
            ++tally.links;
        else if (entry->isRegularFile)
            ++tally.files, tally.fileBytes += *entry->fileSize;
        else
            ++tally.others;
        // Returning true asks the walk to go on; walkStopsWhenAskedAndFailsOnNonFolders shows that
        // false ends it.
        return true;
    });
    return tally;
}

} // namespace

class FileManagerTest : public QObject {
    Q_OBJECT

private slots:
    void homeFolderComesFromHome();
    void resourceValuesOfFileFolderAndLink();
    void listingSkipsHiddenEntriesOnlyWhenAsked();
    void listingTellsKindsByName();
    void regularFileReadsWhatItHolds();
    void walkVisitsVisibleEntriesWithoutFollowingLinks();
    void walkStopsWhenAskedAndFailsOnNonFolders();
    void walkLeavesOutFoldersItCannotRead();
    void deepWalkNeedsFewDescriptors_data();
    void deepWalkNeedsFewDescriptors();
    void errorsCarryCocoaCodesAndPosixText_data();
    void errorsCarryCocoaCodesAndPosixText();
    void createDirectoryWithIntermediates();
    void atomicWriteReplacesWholeFile();
    void failedAtomicWriteLeavesOldFile();
    void moveNeverReplacesAnExistingItem();

private:
    // Shared by all tests and removed with the test object; each test works in a subfolder of its
    // own name.
    QTemporaryDir m_dir;
};

void FileManagerTest::homeFolderComesFromHome()
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/tmp/some-home/");
    // The trailing slash of HOME is dropped: "/tmp/some-home/" comes back as "/tmp/some-home".
    QCOMPARE(FileManager::defaultManager()->homeDirectoryForCurrentUser(), QStringLiteral("/tmp/some-home"));
    // Restores HOME so later tests in the same process see the real home folder.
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
    // Allocation depends on the file system's blocks, so only a lower bound is checked rather than
    // the 10 bytes written.
    QVERIFY(*fileValues.allocatedSize >= 512);
    QVERIFY(fileValues.contentModificationDate.has_value());

    QVERIFY(fm.resourceValues(folder).isDirectory);
    // resourceValues describes the link itself, not its regular-file target.
    const ResourceValues linkValues = fm.resourceValues(link);
    QVERIFY(linkValues.isSymbolicLink);
    QVERIFY(!linkValues.isRegularFile);

    // Starting at true proves that fileExists writes false for a link to a file.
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
    // Listing order is not fixed, so the result is sorted before comparing.
    all.sort();
    QCOMPARE(all, (QStringList{tree.path(".hidden"), tree.path("visible")}));

    // A name that is not UTF-8 could only be listed with replacement characters, which name
    // no entry: it is left out (and logged).
    const QByteArray invalid = QFile::encodeName(tree.root()) + "/Qt\xff";
    // The entry is created from raw bytes through open, since no QString path can name it.
    QVERIFY(::close(::open(invalid.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const QStringList listed = fm.contentsOfDirectory(tree.root(), FileManager::Listing::SkipHidden);
    FolderListing entries;
    // Both listings are taken before the unlink below, while the entry still exists.
    fm.listDirectory(tree.root(), FileManager::Listing::SkipHidden, entries);
    ::unlink(invalid.constData()); // the temporary folder's removal cannot name it either
    QCOMPARE(listed, QStringList{tree.path("visible")});
    QCOMPARE(entries.size(), 1);
    // The listing holds names relative to the folder, unlike the full paths of
    // contentsOfDirectory.
    QCOMPARE(entries.name(0), "visible");
}

// The same entries as names with their kinds, a listing refilled in place of the last one.
void FileManagerTest::listingTellsKindsByName()
{
    TreeBuilder tree(m_dir.path() + "/kinds");
    tree.file("file");
    tree.folder("folder");
    tree.link("link", tree.path("folder"));
    tree.link("dangling", tree.path("missing"));
    tree.file(".hidden");
    const FileManager &fm = *FileManager::defaultManager();
    FolderListing entries;
    fm.listDirectory(tree.path("folder"), FileManager::Listing::IncludeHidden, entries);
    QCOMPARE(entries.size(), 0);
    // The stale entry must be gone after the next listing: listDirectory refills entries rather
    // than appending to them.
    entries.append("stale", FolderListing::Kind::Other);
    fm.listDirectory(tree.root(), FileManager::Listing::SkipHidden, entries);
    QMap<QString, FolderListing::Kind> kinds;
    for (qsizetype i = 0; i < entries.size(); ++i)
        kinds.insert(entries.decodedName(i), entries.kind(i));
    // Regular files are reported as Other; links, dangling or not, as SymbolicLink without being
    // followed; the hidden file is skipped.
    QCOMPARE(kinds, (QMap<QString, FolderListing::Kind>{{"dangling", FolderListing::Kind::SymbolicLink},
                                                         {"file", FolderListing::Kind::Other},
                                                         {"folder", FolderListing::Kind::Folder},
                                                         {"link", FolderListing::Kind::SymbolicLink}}));
    fm.listDirectory(tree.root(), FileManager::Listing::IncludeHidden, entries);
    // With hidden entries included: file, folder, link, dangling and .hidden.
    QCOMPARE(entries.size(), 5);
    // A regular file and a missing path both throw, since neither is a folder to list.
    for (const QString &noFolder : {tree.path("file"), tree.path("missing")})
        QVERIFY_THROWS_EXCEPTION(PlatformError,
                                 fm.listDirectory(noFolder, FileManager::Listing::SkipHidden, entries));
}

// The size a file reports bounds the read; a file that reports none is read to its end.
void FileManagerTest::regularFileReadsWhatItHolds()
{
    TreeBuilder tree(m_dir.path() + "/regular");
    const FileManager &fm = *FileManager::defaultManager();
    const QByteArray content(100000, 'c');
    // The second argument bounds the size: 100000 bytes fit a bound of 100000, while the same file
    // read against 99999 throws below.
    QCOMPARE(fm.contentsOfRegularFile(tree.file("full", content), 100000), content);
    QCOMPARE(fm.contentsOfRegularFile(tree.file("empty", ""), 10), QByteArray());
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.contentsOfRegularFile(tree.path("full"), 99999));
    QVERIFY(QFileInfo("/proc/self/status").size() == 0);
    // A /proc file reports size 0 yet holds text, so the read goes to its end, bounded here by 1
    // << 20 bytes.
    QVERIFY(fm.contentsOfRegularFile("/proc/self/status", 1 << 20).contains("Pid:"));
}

void FileManagerTest::walkVisitsVisibleEntriesWithoutFollowingLinks()
{
    TreeBuilder tree(m_dir.path() + "/walk");
    tree.file("a", QByteArray(10, 'a'));
    tree.file("sub/b", QByteArray(20, 'b'));
    tree.file("sub/deeper/c", QByteArray(30, 'c'));
    tree.file("Foo.app/Contents/Info.plist", QByteArray(40, 'd'));
    tree.file(".hidden", QByteArray(1000, 'h'));
    tree.file(".hiddenFolder/inside", QByteArray(1000, 'h'));
    tree.file("sub/.DS_Store", QByteArray(1000, 'h'));
    tree.link("loop", tree.root());
    tree.link("sub/file-link", tree.path("a"));
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path("fifo")).constData(), 0600), 0);

    const WalkTally tally = walk(*FileManager::defaultManager(), tree.root());
    // Visible files are a, sub/b, sub/deeper/c and Foo.app/Contents/Info.plist, 10 + 20 + 30 + 40
    // = 100 bytes; any hidden entry would add 1000, and Foo.app is entered like any folder.
    QCOMPARE(tally.files, 4);
    QCOMPARE(tally.fileBytes, 100);
    QCOMPARE(tally.folders, 4); // sub, sub/deeper, Foo.app, Foo.app/Contents
    // loop and sub/file-link are counted but not followed; following loop would walk the tree
    // again from its root.
    QCOMPARE(tally.links, 2);
    QCOMPARE(tally.others, 1);
    QCOMPARE(tally.unreadable, 0);

    // A link given as the start is followed.
    QCOMPARE(walk(*FileManager::defaultManager(), tree.link("../walk-link", tree.path("sub"))).files, 2);
}

void FileManagerTest::walkStopsWhenAskedAndFailsOnNonFolders()
{
    TreeBuilder tree(m_dir.path() + "/walk-stop");
    for (int i = 0; i < 10; ++i)
        tree.file(QStringLiteral("f%1/file").arg(i));
    const FileManager &fm = *FileManager::defaultManager();
    int visits = 0;
    // The callback returns false on its third call and visits stays at 3, so no call follows a
    // false.
    fm.walkDirectory(tree.root(), [&](const std::optional<ResourceValues> &) { return ++visits < 3; });
    QCOMPARE(visits, 3);

    // A missing path and a regular file both fail with Cocoa code 260, the code the error table
    // below gives a missing file on read.
    for (const QString &path : {tree.path("missing"), tree.path("f0/file")}) {
        try {
            fm.walkDirectory(path, [](const std::optional<ResourceValues> &) { return true; });
            QFAIL("walking what is not a folder must fail");
        } catch (const PlatformError &error) {
            QCOMPARE(error.code(), 260);
        }
    }
}

void FileManagerTest::walkLeavesOutFoldersItCannotRead()
{
    // Root ignores file modes, so the walk runs in a child without privileges.
    TreeBuilder tree(m_dir.path() + "/walk-refused");
    tree.file("readable/a", "a");
    tree.file("refused/b", "b");
    tree.file("z/c", "c");
    // Mode 0 on refused blocks listing it for anyone but root.
    QCOMPARE(::chmod(QFile::encodeName(tree.path("refused")).constData(), 0), 0);
    // Every folder from the temporary directory down gets 0755, so the unprivileged child can
    // reach and read them.
    for (const QString &folder : {m_dir.path(), tree.root(), tree.path("readable"), tree.path("z")})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Group goes before user, since after giving up root the process could no longer change
        // its group; 100 marks a failed drop, apart from any tally.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        // _exit skips atexit handlers and static destructors, so the child leaves the parent's
        // state alone; folders * 10 + files packs both counts into one status.
        const WalkTally tally = walk(*FileManager::defaultManager(), tree.root());
        ::_exit(tally.folders * 10 + tally.files);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(tree.path("refused")).constData(), 0755);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 32); // three folders visited, the refused one not entered
}

void FileManagerTest::deepWalkNeedsFewDescriptors_data()
{
    // spare is the number of descriptors the walk may open; outcome is the child's status: 0
    // complete, 1 short counts, 3 PlatformError.
    QTest::addColumn<int>("spare");
    QTest::addColumn<int>("outcome");
    QTest::newRow("40 to spare: complete") << 40 << 0;
    QTest::newRow("2 to spare: complete") << 2 << 0;
    // One spare descriptor is not enough and the walk must throw rather than return short counts;
    // two suffice for a depth of 1000.
    QTest::newRow("1 to spare: fails, never short") << 1 << 3;
}

// A chain of 1,000 folders with a file in each, walked under a lowered open-file limit.
void FileManagerTest::deepWalkNeedsFewDescriptors()
{
    QFETCH(int, spare);
    QFETCH(int, outcome);
    const QString root = m_dir.path() + "/walk-deep";
    // The tree is built for the first data row only and reused by the others.
    if (!QFileInfo::exists(root)) {
        const TreeBuilder tree(root);
        QString path;
        for (int level = 0; level < 1000; ++level)
            tree.file((path += "d/") + "f", "f");
    }

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only the standard descriptors stay open, so `spare` is exactly what the walk gets.
        const rlim_t limit = rlim_t(3 + spare);
        // Soft and hard limits are both lowered, so the walk cannot raise the soft limit back.
        const struct rlimit lowered {limit, limit};
        // ~0U as the upper bound closes every inherited descriptor from 3 up; 100 marks a failed
        // setup.
        if (::close_range(3, ~0U, 0) != 0 || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            ::_exit(100);
        try {
            // Exit 0 needs both counts at exactly 1000; a partial walk exits 1 and an exception 3.
            const WalkTally tally = walk(*FileManager::defaultManager(), root);
            ::_exit(tally.folders == 1000 && tally.files == 1000 ? 0 : 1);
        } catch (const PlatformError &) {
            ::_exit(3);
        }
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), outcome);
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
    // Same errno as the row above but a different Cocoa code: the code depends on the access kind
    // too.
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
    // Only the last path component appears in the text, quoted, with the verb passed here.
    const PlatformError error = fileError(posixCode, FileAccess(access), "opened", "/x/Foo.plist");
    QCOMPARE(error.domain(), PlatformError::cocoaDomain);
    QCOMPARE(error.code(), cocoaCode);
    QCOMPARE(error.localizedDescription(), description);
    // The POSIX error is kept as the underlying error, with its original errno.
    QVERIFY(error.underlyingError());
    QCOMPARE(error.underlyingError()->domain(), PlatformError::posixDomain);
    QCOMPARE(error.underlyingError()->code(), qint64(posixCode));
}

void FileManagerTest::createDirectoryWithIntermediates()
{
    const FileManager &fm = *FileManager::defaultManager();
    const QString deep = m_dir.path() + "/a/b/c";
    // Without intermediates, a folder whose parents are missing cannot be created.
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.createDirectory(deep, false));
    fm.createDirectory(deep, true);
    fm.createDirectory(deep, true); // existing folder is fine
    bool isDirectory = false;
    QVERIFY(fm.fileExists(deep, &isDirectory) && isDirectory);
    try {
        // Without intermediates an existing folder fails with 516, the code the error table gives
        // EEXIST.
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
    // The rename onto a non-empty folder threw, and only data.json and blocked.json remain, so no
    // temporary file is left.
    QCOMPARE(fm.contentsOfDirectory(tree.root(), FileManager::Listing::IncludeHidden).size(), 2);

    FailingFileManager failing;
    // Writes into the tree's root are refused; the write throws 513, the code the error table
    // gives a refused write, and data.json keeps "old".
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
    // Moving onto an existing file throws and leaves b's content untouched; moving to a free name
    // succeeds and removes the source.
    QVERIFY_THROWS_EXCEPTION(PlatformError, fm.moveItem(a, b));
    QCOMPARE(fm.contentsOfFile(b), QByteArray("B"));
    fm.moveItem(a, tree.path("c"));
    QCOMPARE(fm.contentsOfFile(tree.path("c")), QByteArray("A"));
    QVERIFY(!fm.fileExists(a));
}

KORVANE_TEST_MAIN(FileManagerTest)
#include "tst_filemanager.moc"
