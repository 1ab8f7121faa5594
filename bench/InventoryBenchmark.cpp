// Times AppInventory::installedApps over generated application folders, warm cache, against
// a plain libplist listing of the same roots in the same process, interleaved. Two sets:
// 800 bundles at several depths below three roots, with XML and binary Info.plist files,
// helpers nested inside bundles, App Store receipts, uninstallers and duplicate links; and
// 400 bundles with 533 entries each in Contents/Resources.
//
// Also counts the system calls per bundle of one listing with `strace -c -f` when strace is
// installed.
//
// Usage: bench_inventory            generate the bundles in a temporary folder and measure
//        bench_inventory list BASE  one listing of BASE's three roots (what strace counts)

#include "BenchMeasure.h"
#include "PlainAppListing.h"

#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "scanning/AppInventory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr int pairs = 21;

// One generated set of bundles.
struct BundleSet {
    const char *title;
    const char *folder;
    int bundles;
    int resourceEntries; // in each bundle's Contents/Resources
};

// Ends the run through main, so the temporary folder is removed.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        fail(QStringLiteral("cannot write ") + path);
}

// Empty files that fill a bundle's Resources up to `entries` entries.
void writeExtraResources(const QString &resources, int entries)
{
    for (int i = 0; i < entries; ++i) {
        const QByteArray path = QFile::encodeName(resources + QStringLiteral("/extra%1.nib").arg(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            fail(QStringLiteral("cannot write ") + QFile::decodeName(path));
        ::close(fd);
    }
}

// A bundle of a usual shape: Info.plist of a real application's size, an executable,
// resources with localisations, and for some a helper bundle or a receipt; Resources hold
// `resourceEntries` entries when that is more than the usual ones.
void writeBundle(const QString &path, int index, int resourceEntries)
{
    const QString name = QStringLiteral("App %1").arg(index);
    const QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.vendor%1.app%2").arg(index % 40).arg(index)},
        {QStringLiteral("CFBundleName"), name},
        {QStringLiteral("CFBundleDisplayName"), name},
        {QStringLiteral("CFBundleExecutable"), QStringLiteral("App")},
        {QStringLiteral("CFBundleVersion"), QString::number(1000 + index)},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.%1").arg(index)},
        {QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon")},
        {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("13.0")},
        {QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("Copyright 2026 Vendor")},
        {QStringLiteral("NSPrincipalClass"), QStringLiteral("NSApplication")},
        {QStringLiteral("CFBundleDocumentTypes"),
         QVariantList{QVariantMap{{QStringLiteral("CFBundleTypeName"), QStringLiteral("Document")},
                                  {QStringLiteral("CFBundleTypeRole"), QStringLiteral("Editor")}}}},
        {QStringLiteral("LSApplicationCategoryType"), QStringLiteral("public.app-category.utilities")},
    };
    const QByteArray xml = PropertyList::xml(info);
    writeFile(path + QStringLiteral("/Contents/Info.plist"), index % 2 ? PropertyList::binary(info) : xml);
    writeFile(path + QStringLiteral("/Contents/PkgInfo"), "APPL????");
    writeFile(path + QStringLiteral("/Contents/MacOS/App"), QByteArray(2048, 'x'));
    writeFile(path + QStringLiteral("/Contents/Resources/AppIcon.icns"), QByteArray(4096, 'i'));
    for (int i = 0; i < 6; ++i)
        writeFile(path + QStringLiteral("/Contents/Resources/resource%1.dat").arg(i), "r");
    for (const char *language : {"en", "de", "fr"})
        writeFile(path + QStringLiteral("/Contents/Resources/%1.lproj/Localizable.strings").arg(language), "s");
    if (index % 10 == 0)
        writeFile(path + QStringLiteral("/Contents/Library/LoginItems/Helper.app/Contents/Info.plist"), xml);
    if (index % 7 == 0)
        writeFile(path + QStringLiteral("/Contents/_MASReceipt/receipt"), "receipt");
    if (index % 25 == 0)
        writeFile(path + QStringLiteral("/Contents/Resources/Uninstall.app/Contents/Info.plist"), xml);
    const QString resources = path + QStringLiteral("/Contents/Resources");
    const auto present = QDir(resources).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size();
    writeExtraResources(resources, resourceEntries - int(present));
}

// The folder of the index-th bundle: top level, Utilities, or vendor folders one to four deep.
QString folderFor(const QString &root, int index)
{
    switch (index % 5) {
    case 0:
    case 1:
        return root;
    case 2:
        return root + QStringLiteral("/Utilities");
    case 3:
        return root + QStringLiteral("/Vendor %1").arg(index % 17);
    default:
        return root + QStringLiteral("/Vendor %1/Suite %2/Tools/Extra").arg(index % 13).arg(index % 3);
    }
}

QStringList rootsBelow(const QString &base)
{
    return {base + QStringLiteral("/Applications"), base + QStringLiteral("/home/Applications"),
            base + QStringLiteral("/System/Applications")};
}

QList<QUrl> rootURLs(const QString &base)
{
    QList<QUrl> urls;
    for (const QString &root : rootsBelow(base))
        urls.append(QUrl::fromLocalFile(root + QLatin1Char('/')));
    return urls;
}

void generate(const QString &base, const BundleSet &set)
{
    const QStringList roots = rootsBelow(base);
    for (int index = 0; index < set.bundles; ++index) {
        // Half in the first root, a third in the second, the rest in the third.
        const QString &root = index % 6 < 3 ? roots[0] : index % 6 < 5 ? roots[1] : roots[2];
        writeBundle(folderFor(root, index) + QStringLiteral("/App %1.app").arg(index), index, set.resourceEntries);
    }
    // Hidden entries and links that lead to bundles already listed.
    writeFile(roots[0] + QStringLiteral("/.hidden/Secret.app/Contents/Info.plist"), "x");
    writeFile(roots[1] + QStringLiteral("/Uninstall Something.txt"), "x");
    for (int i = 0; i < 40; ++i) {
        const QString target = folderFor(roots[0], i * 6) + QStringLiteral("/App %1.app").arg(i * 6);
        const QString link = roots[1] + QStringLiteral("/Link %1.app").arg(i);
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
            fail(QStringLiteral("cannot link ") + link);
    }
}

void measure(const QTemporaryDir &dir, const BundleSet &set)
{
    const QString base = dir.filePath(QLatin1String(set.folder));
    generate(base, set);
    const AppInventory inventory(FileManager::defaultManager(), rootURLs(base));
    const QStringList roots = rootsBelow(base);

    const qsizetype listed = inventory.installedApps().size(); // warms the cache
    if (listed != set.bundles)
        fail(QStringLiteral("listed %1 bundles, expected %2").arg(listed).arg(set.bundles));
    const int plainRead = plainAppListing(roots);
    QElapsedTimer timer;
    const auto timed = [&timer](const auto &work) {
        timer.start();
        work();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const QString loadBefore = loadAverage();
    const PairedTimes times = timeInterleaved(
        pairs,
        [&] {
            return timed([&] {
                if (inventory.installedApps().size() != set.bundles)
                    fail(QStringLiteral("the listing changed"));
            });
        },
        [&] { return timed([&] { plainAppListing(roots); }); });
    const QString loadAfter = loadAverage();
    const double medianMs = median(times.first);
    const double plainMs = median(times.second);
    std::printf("%s: %d bundles, %d entries in each Resources folder\n", set.title, set.bundles,
                set.resourceEntries);
    std::printf("  before: %s\n  after:  %s\n", qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("  installedApps  median %8.1f ms of %d (min %.1f, max %.1f), per bundle %.1f us\n", medianMs,
                pairs, *std::min_element(times.first.begin(), times.first.end()),
                *std::max_element(times.first.begin(), times.first.end()), medianMs * 1000.0 / set.bundles);
    std::printf("  plain libplist listing  median %8.1f ms of %d, per bundle %.1f us (%d bundles read, "
                "links included)\n",
                plainMs, pairs, plainMs * 1000.0 / plainRead, plainRead);
    std::printf("  installedApps / plain listing (same process, interleaved)  %.2f\n", medianMs / plainMs);

    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        std::printf("  system calls: strace is not installed\n");
        return;
    }
    const QString report = dir.filePath(QStringLiteral("strace.txt"));
    const qint64 calls = countSystemCalls(strace, {QStringLiteral("list"), base}, report);
    const qint64 startup = countSystemCalls(strace, {QStringLiteral("list"), dir.filePath(QStringLiteral("none"))}, report);
    if (calls < 0 || startup < 0) {
        std::printf("  system calls: strace failed\n");
        return;
    }
    std::printf("  system calls per bundle %.1f  (%lld calls, less %lld of a listing of missing "
                "roots)\n",
                double(calls - startup) / set.bundles, qlonglong(calls), qlonglong(startup));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("list")) {
        const AppInventory inventory(FileManager::defaultManager(), rootURLs(arguments.at(2)));
        std::printf("%lld\n", qlonglong(inventory.installedApps().size()));
        return 0;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_inventory [list BASE]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("generating application bundles in %s ...\n", qPrintable(dir.path()));
    std::fflush(stdout);
    try {
        measure(dir, {"usual bundles", "bundles", 800, 0});
        measure(dir, {"bundles with large Resources", "large", 400, 533});
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "bench_inventory: %s\n", error.what());
        return 1;
    }
    return 0;
}
