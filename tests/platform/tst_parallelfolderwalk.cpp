#include "ForwardingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/FolderWalk.h"
#include "platform/ParallelFolderWalk.h"
#include "scanning/FileSystemInspector.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The walk of FileManager on one thread, as it was before helpers: the reference.
class SingleThreadFileManager : public ForwardingFileManager {
public:
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw fileError(errno, FileAccess::Read, QStringLiteral("opened"), path);
        FolderWalk(visitor, path).run(fd);
    }
};

// One visited entry: -1 when unreadable, else its type bits, then its three sizes (-1 absent).
using Visit = std::array<qint64, 4>;

Visit visitOf(const std::optional<ResourceValues> &entry)
{
    if (!entry)
        return {-1, -1, -1, -1};
    const qint64 type = int(entry->isDirectory) | int(entry->isRegularFile) << 1 | int(entry->isSymbolicLink) << 2;
    return {type, entry->totalAllocatedSize.value_or(-1), entry->allocatedSize.value_or(-1),
            entry->fileSize.value_or(-1)};
}

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// Everything the walk handed on, and the most threads the process had meanwhile.
struct Walked {
    std::vector<Visit> visits;
    int mostThreads = 0;
};

Walked walked(const FileManager &fileManager, const QString &path)
{
    Walked result;
    fileManager.walkDirectory(path, [&](const std::optional<ResourceValues> &entry) {
        if (result.visits.size() % 100 == 0)
            result.mostThreads = std::max(result.mostThreads, threadCount());
        result.visits.push_back(visitOf(entry));
        return true;
    });
    return result;
}

// The size and the number of cancellation polls of one measure.
std::pair<qint64, int> measured(const std::shared_ptr<FileManager> &fileManager, const QString &path,
                                const SizeCalculationOptions &options)
{
    int polls = 0;
    const qint64 size = FileSystemInspector(fileManager)
                            .allocatedSize(QUrl::fromLocalFile(path), options, [&] { return ++polls < 0; });
    return {size, polls};
}

// What differs between the walk on one thread and the shared one over `root`; empty when
// nothing does. `files` is how many regular files the walk must meet.
QString differences(const QString &root, qint64 files)
{
    const auto single = std::make_shared<SingleThreadFileManager>();
    const auto shared = FileManager::defaultManager();
    const int threadsBefore = threadCount();
    const Walked reference = walked(*single, root);
    const Walked parallel = walked(*shared, root);
    const qint64 met = std::count_if(reference.visits.begin(), reference.visits.end(),
                                     [](const Visit &visit) { return visit[0] == 2; });
    if (met != files)
        return QStringLiteral("the walk met %1 regular files, not %2").arg(met).arg(files);
    if (parallel.visits != reference.visits)
        return QStringLiteral("%1 entries visited on one thread, %2 shared, or in another order")
            .arg(reference.visits.size())
            .arg(parallel.visits.size());
    if (reference.mostThreads != threadsBefore)
        return QStringLiteral("the walk on one thread started threads");
    if (std::thread::hardware_concurrency() > 1 && parallel.mostThreads <= threadsBefore)
        return QStringLiteral("no helper took part");
    for (const SizeCalculationOptions &options :
         {SizeCalculationOptions::full, SizeCalculationOptions::bounded}) {
        const auto [referenceSize, referencePolls] = measured(single, root, options);
        const auto [sharedSize, sharedPolls] = measured(shared, root, options);
        if (sharedSize != referenceSize || sharedPolls != referencePolls)
            return QStringLiteral("measured %1 bytes with %2 polls on one thread, %3 with %4 shared")
                .arg(referenceSize)
                .arg(referencePolls)
                .arg(sharedSize)
                .arg(sharedPolls);
    }
    return {};
}

// `folders` folders of `perFolder` files each, in nested groups of ten, written with plain
// calls; every seventh file holds data. Returns the number of files.
qint64 writeFiles(const QString &root, int folders, int perFolder)
{
    const QByteArray data(5000, 'd');
    for (int folder = 0; folder < folders; ++folder) {
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/group-%2/folder-%3")
                                                      .arg(root)
                                                      .arg(folder / 10)
                                                      .arg(folder));
        ::mkdir(QFile::encodeName(root).constData(), 0755);
        ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755);
        if (::mkdir(path.constData(), 0755) != 0)
            qFatal("cannot create %s", path.constData());
        for (int file = 0; file < perFolder; ++file) {
            const QByteArray name = path + "/file-" + QByteArray::number(file);
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            const size_t size = file % 7 == 0 ? size_t(file % 5000) : 0;
            if (fd < 0 || ::write(fd, data.constData(), size) != ssize_t(size) || ::close(fd) != 0)
                qFatal("cannot write %s", name.constData());
        }
    }
    return qint64(folders) * perFolder;
}

// Links, hidden entries, a FIFO and a name that is not UTF-8 among the files.
void writeOddEntries(const QString &root)
{
    const TreeBuilder tree(root);
    tree.file("group-0/.hidden", QByteArray(9000, 'h'));
    tree.file("group-1/.hidden-folder/inside", QByteArray(9000, 'h'));
    tree.link("group-0/loop", root);
    tree.link("group-2/folder-20/link-to-folder", tree.path("group-3"));
    tree.link("group-2/folder-21/link-to-file", tree.path("group-3/folder-30/file-7"));
    if (::mkfifo(QFile::encodeName(tree.path("group-4/fifo")).constData(), 0600) != 0)
        qFatal("cannot create a FIFO");
    const QByteArray invalid = QFile::encodeName(tree.path("group-5/folder-50")) + "/Qt\xff";
    const int fd = ::open(invalid.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "1234", 4) != 4 || ::close(fd) != 0)
        qFatal("cannot write a name that is not UTF-8");
}

} // namespace

class ParallelFolderWalkTest : public QObject {
    Q_OBJECT

private slots:
    void sharedWalkShowsWhatOneThreadShows_data();
    void sharedWalkShowsWhatOneThreadShows();
    void smallFolderStartsNoThread();

private:
    QTemporaryDir m_dir;
    int m_trees = 0;
};

void ParallelFolderWalkTest::sharedWalkShowsWhatOneThreadShows_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("perFolder");
    QTest::addColumn<bool>("oddEntries");
    QTest::addColumn<bool>("unreadableFolders");
    QTest::newRow("links, hidden entries, a FIFO, a name not UTF-8") << 60 << 30 << true << false;
    QTest::newRow("unreadable folders") << 60 << 30 << true << true;
    QTest::newRow("39,900 files: under the bound") << 210 << 190 << false << false;
    QTest::newRow("45,000 files: over the bound") << 225 << 200 << false << false;
}

void ParallelFolderWalkTest::sharedWalkShowsWhatOneThreadShows()
{
    QFETCH(int, folders);
    QFETCH(int, perFolder);
    QFETCH(bool, oddEntries);
    QFETCH(bool, unreadableFolders);
    const QString root = m_dir.filePath(QStringLiteral("tree-%1").arg(++m_trees));
    qint64 files = writeFiles(root, folders, perFolder);
    if (oddEntries) {
        writeOddEntries(root);
        ++files; // the name that is not UTF-8
    }
    if (!unreadableFolders) {
        const QString differing = differences(root, files);
        ::unlink((QFile::encodeName(root) + "/group-5/folder-50/Qt\xff").constData());
        QVERIFY2(differing.isEmpty(), qPrintable(differing));
        return;
    }

    // Root ignores file modes, so both walks run in a child without privileges, which meets
    // the refused folders and does not enter them.
    const QStringList refused{"group-0", "group-2/folder-25", "group-5/folder-50"};
    for (const QString &folder : refused)
        QCOMPARE(::chmod(QFile::encodeName(root + '/' + folder).constData(), 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const qint64 readable = files - 10 * perFolder - perFolder - (perFolder + 1);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        const QString differing = differences(root, readable);
        if (!differing.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(differing));
        ::_exit(differing.isEmpty() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    for (const QString &folder : refused)
        ::chmod(QFile::encodeName(root + '/' + folder).constData(), 0755);
    ::unlink((QFile::encodeName(root) + "/group-5/folder-50/Qt\xff").constData());
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void ParallelFolderWalkTest::smallFolderStartsNoThread()
{
    // Many subfolders to share, but fewer entries than sharing waits for.
    const QString root = m_dir.filePath("small");
    const int perFolder = int(ParallelFolderWalk::shareAfter) / 50 - 1;
    writeFiles(root, 49, perFolder);
    const int threadsBefore = threadCount();
    const Walked small = walked(*FileManager::defaultManager(), root);
    QVERIFY(small.visits.size() < ParallelFolderWalk::shareAfter);
    QCOMPARE(small.mostThreads, threadsBefore);
}

KORVANE_TEST_MAIN(ParallelFolderWalkTest)
#include "tst_parallelfolderwalk.moc"
