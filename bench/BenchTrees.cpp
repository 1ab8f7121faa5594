/*
 * Builds the benchmark trees on disk with POSIX calls and returns how many visible regular files
 * and folders each holds. A Generator owns one seeded Mersenne Twister, and every size, count and
 * optional entry is drawn from it in call order, so the same seed and call order rebuild the same
 * tree, while reordering the calls changes it. Entries made with a null TreeCounts, and every
 * symbolic link, stay out of the counts. The side chain is built and removed level by level
 * through directory descriptors with openat-style calls. A throwaway probe folder finds which
 * names the file system lists before the next level.
 */
#include "BenchTrees.h"

#include <QFile>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Called when a creating step fails: perror prints `what` with errno's text, the path follows, and
// the process ends with status 1.
[[noreturn]] void fail(const char *what, const QByteArray &path)
{
    std::perror(what);
    std::fprintf(stderr, "  at %s\n", path.constData());
    std::exit(1);
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    void folder(const QByteArray &path, TreeCounts *counts)
    {
        // mkdir fails on an existing path, so every generator needs a root that does not exist
        // yet.
        if (::mkdir(path.constData(), 0755) != 0)
            fail("mkdir", path);
        if (counts)
            ++counts->folders;
    }

    // A file of a varied size: most take one block, a few several, some none at all
    // (empty, or a size set without writing).
    void file(const QByteArray &path, TreeCounts *counts)
    {
        // O_EXCL turns an existing file into a failure rather than a rewrite.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("open", path);
        // Of the 100 values, 0-59 write 1 to 3,000 bytes, 60-62 write 4,096 to 64,095, 63-97 stay
        // empty, and 98-99 are extended by ftruncate to 1 to 100,000 bytes with nothing written.
        const unsigned kind = m_random() % 100;
        if (kind < 60)
            write(fd, 1 + m_random() % 3000, path);
        else if (kind < 63)
            write(fd, 4096 + m_random() % 60000, path);
        else if (kind < 98)
            ; // empty
        else if (::ftruncate(fd, off_t(1 + m_random() % 100000)) != 0)
            fail("ftruncate", path);
        ::close(fd);
        if (counts)
            ++counts->regularFiles;
    }

    // The target is stored as given and need not exist; a relative target resolves against the
    // link's own folder.
    void link(const QByteArray &target, const QByteArray &path)
    {
        if (::symlink(target.constData(), path.constData()) != 0)
            fail("symlink", path);
    }

    unsigned next(unsigned bound) { return m_random() % bound; }

private:
    void write(int fd, size_t size, const QByteArray &path)
    {
        // One shared buffer of 70,000 bytes covers the largest size file() draws, 64,095; a short
        // write also counts as failure.
        static const std::vector<char> data(70000, 'k');
        if (::write(fd, data.data(), size) != ssize_t(size))
            fail("write", path);
    }

    std::mt19937 m_random;
};

QByteArray child(const QByteArray &folder, const QByteArray &name)
{
    return folder + '/' + name;
}

QByteArray numbered(const char *stem, unsigned n)
{
    return QByteArray(stem) + QByteArray::number(n);
}

} // namespace

TreeCounts generateLibraryTree(const QString &root)
{
    static const char *const areas[] = {"Application Support", "Caches", "Containers", "Group Containers",
                                        "Logs", "Saved Application State", "HTTPStorages", "WebKit"};
    static const char *const subfolders[] = {"Data", "Cache", "Logs", "Index", "Blobs",
                                             "Sessions", "Old", "Thumbnails", "Shared"};
    // Counted folders come to the root, 8 areas and 8 × 150 × 10 application folders, 12,009 in
    // all. With 1 to 24 counted files per application folder (12.5 on average), that is about
    // 150,000 files.
    constexpr unsigned appsPerArea = 150;

    Generator make(20261215);
    TreeCounts counts;
    const QByteArray library = QFile::encodeName(root);
    make.folder(library, &counts);
    QByteArray lastFile;
    for (const char *area : areas) {
        const QByteArray areaPath = child(library, area);
        make.folder(areaPath, &counts);
        for (unsigned app = 0; app < appsPerArea; ++app) {
            // Ten visible folders per application: its own, three below it, six below those.
            std::vector<QByteArray> folders{child(areaPath, numbered("com.vendor.app", app))};
            // Folders 1-3 sit below folder 0, and folders 4-9 below 1, 2, 3, 1, 2, 3 (1 + i % 3
            // for i = 3..8). Every parent has a lower index, so the loop below creates it first.
            for (unsigned i = 0; i < 9; ++i)
                folders.push_back(child(folders[i < 3 ? 0 : 1 + i % 3], subfolders[i]));
            for (const QByteArray &folder : folders) {
                make.folder(folder, &counts);
                // At least one file is made, so lastFile always names a file of this folder when
                // latest.db is linked to it.
                const unsigned files = make.next(24) + 1;
                for (unsigned f = 0; f < files; ++f) {
                    lastFile = child(folder, numbered("item-", f) + ".db");
                    make.file(lastFile, &counts);
                }
                if (make.next(10) < 3)
                    make.file(child(folder, ".DS_Store"), nullptr);
                if (make.next(10) == 0)
                    make.link(lastFile, child(folder, "latest.db"));
            }
            // Applications 0, 10, ..., 140 get a hidden .cache of 20 entries: 15 per area, none
            // counted.
            if (app % 10 == 0) {
                const QByteArray hidden = child(folders[0], ".cache");
                make.folder(hidden, nullptr);
                for (unsigned f = 0; f < 20; ++f)
                    make.file(child(hidden, numbered("entry-", f)), nullptr);
            }
            // Applications 0, 20, ..., 140 get Current, pointing at their own area folder, an
            // ancestor of the link.
            if (app % 20 == 0)
                make.link(areaPath, child(folders[0], "Current")); // a loop if followed
        }
    }
    return counts;
}

TreeCounts generateBundleTree(const QString &root)
{
    // The counts come to 565 folders (bundle, Contents, MacOS, Resources, 260 lproj, Frameworks,
    // 15 per framework) and 40,002 files (Info.plist, Big, 26,000 strings, 700 per framework).
    Generator make(1215);
    TreeCounts counts;
    const QByteArray bundle = QFile::encodeName(root);
    const QByteArray contents = child(bundle, "Contents");
    make.folder(bundle, &counts);
    make.folder(contents, &counts);
    make.file(child(contents, "Info.plist"), &counts);
    make.folder(child(contents, "MacOS"), &counts);
    make.file(child(contents, "MacOS/Big"), &counts);

    const QByteArray resources = child(contents, "Resources");
    make.folder(resources, &counts);
    for (unsigned l = 0; l < 260; ++l) {
        const QByteArray lproj = child(resources, numbered("locale", l) + ".lproj");
        make.folder(lproj, &counts);
        for (unsigned f = 0; f < 100; ++f)
            make.file(child(lproj, numbered("Strings", f) + ".strings"), &counts);
    }

    const QByteArray frameworks = child(contents, "Frameworks");
    make.folder(frameworks, &counts);
    for (unsigned k = 0; k < 20; ++k) {
        const QByteArray framework = child(frameworks, numbered("Kit", k) + ".framework");
        const QByteArray versionA = child(framework, "Versions/A");
        make.folder(framework, &counts);
        make.folder(child(framework, "Versions"), &counts);
        make.folder(versionA, &counts);
        // The links are made before A's Headers and Resources exist, which symlink allows, and
        // they are not counted.
        make.link("A", child(framework, "Versions/Current"));
        make.link("Versions/Current/Resources", child(framework, "Resources"));
        make.link("Versions/Current/Headers", child(framework, "Headers"));
        make.folder(child(versionA, "Headers"), &counts);
        for (unsigned h = 0; h < 200; ++h)
            make.file(child(versionA, numbered("Headers/Header", h) + ".h"), &counts);
        make.folder(child(versionA, "Resources"), &counts);
        for (unsigned r = 0; r < 10; ++r) {
            const QByteArray folder = child(versionA, numbered("Resources/Part", r));
            make.folder(folder, &counts);
            for (unsigned f = 0; f < 50; ++f)
                make.file(child(folder, numbered("asset", f) + ".bin"), &counts);
        }
    }
    make.file(child(bundle, ".DS_Store"), nullptr);
    return counts;
}

TreeCounts generatePackagesTree(const QString &root, int count)
{
    Generator make(40000);
    TreeCounts counts;
    const QByteArray base = QFile::encodeName(root);
    make.folder(base, &counts);
    // The result is count + 1 folders and count files; a count of 0 or less leaves only the root.
    for (int n = 0; n < count; ++n) {
        const QByteArray package = child(base, numbered("package-", unsigned(n)) + ".bundle");
        make.folder(package, &counts);
        make.file(child(package, "Info.plist"), &counts);
    }
    return counts;
}

namespace {

// On any error this ends the process, and O_DIRECTORY makes a non-folder an error too. The caller
// owns and closes the returned descriptor.
int openFolder(int parent, const QByteArray &name)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("open", name);
    return fd;
}

// Where the file system lists each of `names` against the next level `nextLevel`, in a folder
// made as a chain level is: true when before it.
std::vector<bool> listedFirst(const QByteArray &probe, const std::vector<QByteArray> &names,
                              const QByteArray &nextLevel)
{
    if (::mkdir(probe.constData(), 0755) != 0)
        fail("mkdir", probe);
    // These mkdirs are unchecked, so a name that could not be made is just absent from the
    // listing.
    for (const QByteArray &name : names)
        ::mkdir(child(probe, name).constData(), 0755);
    ::mkdir(child(probe, nextLevel).constData(), 0755);
    std::vector<QByteArray> order;
    if (DIR *folder = ::opendir(probe.constData())) {
        while (const struct dirent *entry = ::readdir(folder))
            order.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    for (const QByteArray &name : names)
        ::rmdir(child(probe, name).constData());
    ::rmdir(child(probe, nextLevel).constData());
    ::rmdir(probe.constData());
    // Position in the listing. A missing name gets the index past the end, so it never counts as
    // listed before the next level.
    const auto at = [&](const QByteArray &name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    std::vector<bool> first;
    for (const QByteArray &name : names)
        first.push_back(at(name) < at(nextLevel));
    return first;
}

// The next level's name and two side folder names listed on the wanted side of it, or the
// first ones tried when the file system lists by something other than the name.
void chooseNames(const QByteArray &base, bool sidesFirst, SideChain &chain)
{
    std::vector<QByteArray> candidates;
    for (unsigned n = 0; n < 24; ++n)
        candidates.push_back(numbered("side-", n));
    for (const char *next : {"d", "n", "next", "level", "x"}) {
        const std::vector<bool> first = listedFirst(base + ".probe", candidates, next);
        chain.nextLevel = next;
        chain.sides.clear();
        // Takes the first two candidates, in number order, that are listed on the wanted side.
        for (size_t i = 0; i < candidates.size() && chain.sides.size() < 2; ++i) {
            if (first[i] == sidesFirst)
                chain.sides.push_back(candidates[i]);
        }
        if (chain.sides.size() == 2)
            return;
    }
    // The fallback pair may lie on either side; generateSideChain records the side actually seen.
    chain.nextLevel = "d";
    chain.sides = {candidates[0], candidates[1]};
}

} // namespace

SideChain generateSideChain(const QString &root, int depth, bool sidesFirst)
{
    SideChain chain;
    chain.depth = depth;
    const QByteArray base = QFile::encodeName(root);
    // Names are chosen before base exists. The probe is the sibling base + ".probe" and is removed
    // again, so the mkdir below finds no base.
    chooseNames(base, sidesFirst, chain);
    const char *const nextLevel = chain.nextLevel.constData();
    if (::mkdir(base.constData(), 0755) != 0)
        fail("mkdir", base);
    // The counts end at 1 + 3 × depth folders and depth files; for example, 25,000 levels give
    // 75,001 folders. The deepest next-level folder is made but left empty.
    chain.counts.folders = 1;
    int fd = openFolder(AT_FDCWD, base);
    for (int level = 0; level < depth; ++level) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0 || ::write(file, "level", 5) != 5)
            fail("write", "f");
        ::close(file);
        ++chain.counts.regularFiles;
        for (const QByteArray &side : chain.sides) {
            if (::mkdirat(fd, side.constData(), 0755) != 0)
                fail("mkdir", side);
        }
        if (::mkdirat(fd, nextLevel, 0755) != 0)
            fail("mkdir", nextLevel);
        chain.counts.folders += 3;
        // The next level is opened before the current descriptor closes, so at most two are open
        // at once at any depth.
        const int below = openFolder(fd, nextLevel);
        ::close(fd);
        fd = below;
    }
    ::close(fd);
    // Probes again with the names actually used, as chooseNames may have fallen back. front()
    // reads the first of the two sides.
    chain.sidesFirst = listedFirst(base + ".probe", chain.sides, chain.nextLevel).front();
    return chain;
}

void removeSideChain(const QString &root, const SideChain &chain)
{
    const QByteArray base = QFile::encodeName(root);
    const char *const nextLevel = chain.nextLevel.constData();
    // Needs the chain exactly as generateSideChain returned it: the same root, depth, next-level
    // name and sides.
    int fd = openFolder(AT_FDCWD, base);
    // Goes down to the deepest, empty folder first, because a folder can only be removed once it
    // is empty.
    for (int level = 0; level < chain.depth; ++level) {
        const int below = openFolder(fd, nextLevel);
        ::close(fd);
        fd = below;
    }
    for (int level = chain.depth - 1; level >= 0; --level) {
        // Climbs back with "..". In each parent it removes the now-empty next level, then "f" and
        // both sides, ignoring failures. After depth steps fd is base again.
        const int above = openFolder(fd, "..");
        ::close(fd);
        fd = above;
        ::unlinkat(fd, nextLevel, AT_REMOVEDIR);
        ::unlinkat(fd, "f", 0);
        for (const QByteArray &side : chain.sides)
            ::unlinkat(fd, side.constData(), AT_REMOVEDIR);
    }
    ::close(fd);
    ::rmdir(base.constData());
}
