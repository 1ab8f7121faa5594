// The application browser over 3,000 installed applications, each with its own icon: the
// time from the inventory's arrival to the first frame, the delegates the list creates, and
// the longest stall of the main thread while the list is scrolled through and every icon
// loads. Runs offscreen with the software scene graph unless a display is set.
#include "BenchMeasure.h"
#include "ViewBench.h"

#include "controller/KorvaneViewModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int applicationCount = 3000;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Applications/App0000.app ... each with an Info.plist, an executable and the program's icon.
void generateApplications(const QString &folder)
{
    QFile icon(QStringLiteral(KORVANE_BUNDLE_DIR "/Contents/Resources/AppIcon.icns"));
    if (!icon.open(QIODevice::ReadOnly))
        qFatal("the built AppIcon.icns is missing");
    const QByteArray iconBytes = icon.readAll();
    for (int index = 0; index < applicationCount; ++index) {
        const QString name = QStringLiteral("App%1").arg(index, 4, 10, QLatin1Char('0'));
        const QString contents = folder + QLatin1Char('/') + name + QStringLiteral(".app/Contents");
        writeFile(contents + QStringLiteral("/Info.plist"),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>CFBundleIdentifier</key><string>com.bench.%1</string>"
                                 "<key>CFBundleName</key><string>%1</string>"
                                 "<key>CFBundleExecutable</key><string>%1</string>"
                                 "<key>CFBundleIconFile</key><string>AppIcon</string>"
                                 "</dict></plist>\n")
                      .arg(name)
                      .toUtf8());
        writeFile(contents + QStringLiteral("/MacOS/") + name, QByteArray(4096, 'x'));
        writeFile(contents + QStringLiteral("/Resources/AppIcon.icns"), iconBytes);
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenUnlessDisplayed();
    QTemporaryDir root;
    qputenv("HOME", QFile::encodeName(root.path() + "/home"));
    QDir().mkpath(root.path() + "/home");
    QGuiApplication app(argc, argv);

    const QString applications = root.path() + "/Applications";
    generateApplications(applications);
    std::unique_ptr<KorvaneViewModel> model = makeBenchController(root.path() + "/home", applications);
    ViewBench bench(*model);
    model->showAppBrowser();

    bench.awaitList(QStringLiteral("appList"));
    QObject::connect(model.get(), &KorvaneViewModel::isInventoryLoadingChanged, [&] {
        if (!model->isInventoryLoading())
            bench.markArrival();
    });
    model->startUp();
    QQuickItem *list = bench.waitForFirstFrame();
    const int delegatesAtFirstFrame = delegateCount(list);

    // Scroll through the whole list, a screen at a time, letting each screen's icons arrive.
    const qint64 scrollTime = bench.scrollToEnd(list);
    const int delegatesAtEnd = delegateCount(list);

    std::printf("applications                          %d\n", applicationCount);
    std::printf("inventory arrival -> first frame      %lld ms\n", static_cast<long long>(bench.arrivalToFirstFrame()));
    std::printf("delegates at the first frame          %d\n", delegatesAtFirstFrame);
    std::printf("delegates after scrolling to the end  %d\n", delegatesAtEnd);
    std::printf("scrolling through every row           %lld ms\n", static_cast<long long>(scrollTime));
    std::printf("longest main-thread stall (goal < 50) %lld ms\n", static_cast<long long>(bench.longestStall()));
    std::printf("load average                          %s\n", qPrintable(loadAverage()));
    return 0;
}
