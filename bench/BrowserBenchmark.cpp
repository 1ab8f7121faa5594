// The application browser over 3,000 installed applications, each with its own icon: the
// time from the inventory's arrival to the first frame, the delegates the list creates, and
// the longest stall of the main thread while the list is scrolled through and every icon
// loads. Runs offscreen with the software scene graph unless a display is set.
#include "cleanup/AdministratorMoveTrashProvider.h"
#include "cleanup/CleanupService.h"
#include "cleanup/FinderTrashProvider.h"
#include "controller/KorvaneViewModel.h"
#include "homebrew/HomebrewService.h"
#include "homebrew/ProcessCommandRunner.h"
#include "permissions/FullDiskAccessChecker.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/FileManager.h"
#include "platform/UrlPath.h"
#include "scanning/AppInventory.h"
#include "scanning/AppScanner.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "smartdelete/SmartDeleteLoginItemService.h"
#include "store/HistoryStore.h"
#include "store/SettingsStore.h"
#include "views/ViewEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Korvane_ViewsPlugin)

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

std::unique_ptr<KorvaneViewModel> makeController(const QString &home, const QString &applications)
{
    const std::shared_ptr<FileManager> files = FileManager::defaultManager();
    return std::make_unique<KorvaneViewModel>(
        std::make_shared<AppInventory>(files, QList<QUrl>{UrlPath::folderURL(applications)}),
        std::make_shared<AppScanner>(files, UrlPath::folderURL(home), UrlPath::folderURL(home + "/SystemLibrary"),
                                     UrlPath::folderURL(home + "/receipts")),
        std::make_shared<CleanupService>(files, nullptr, std::make_shared<FinderTrashProvider>(files, 8)),
        std::make_shared<AdministratorMoveTrashProvider>(files, UrlPath::folderURL(applications),
                                                         UrlPath::folderURL(home + "/.Trash"),
                                                         QList<QUrl>{UrlPath::folderURL(home + "/Library")}),
        std::make_shared<HistoryStore>(files), std::make_shared<SettingsStore>(files),
        std::make_shared<HomebrewService>(files, std::make_shared<ProcessCommandRunner>()),
        std::make_shared<SmartDeleteLoginItemService>(QStringLiteral("com.korvane.Korvane.SmartDeleteHelper"),
                                                      QUrl::fromLocalFile(home + "/Korvane.app"), files),
        std::make_shared<SmartDeleteEventStore>(files), std::make_shared<FullDiskAccessChecker>(files),
        UrlPath::folderURL(applications), std::make_shared<DesktopFileRevealer>(),
        std::make_shared<DesktopUrlOpener>());
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QTemporaryDir root;
    qputenv("HOME", QFile::encodeName(root.path() + "/home"));
    QDir().mkpath(root.path() + "/home");
    QGuiApplication app(argc, argv);

    const QString applications = root.path() + "/Applications";
    generateApplications(applications);
    std::unique_ptr<KorvaneViewModel> model = makeController(root.path() + "/home", applications);

    ViewEngine::useStyle();
    QQmlApplicationEngine engine;
    ViewEngine::install(engine);
    engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}});
    engine.load(ViewEngine::mainWindowURL());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    model->showAppBrowser();
    window->show();

    // The main thread's pulse: the longest gap between two ticks of a 1 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    bool measuringStalls = false;
    QTimer pulse;
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (measuringStalls)
            longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    pulse.start();

    qint64 arrival = -1;
    qint64 firstFrame = -1;
    QObject::connect(model.get(), &KorvaneViewModel::isInventoryLoadingChanged, [&] {
        if (!model->isInventoryLoading() && arrival < 0)
            arrival = clock.elapsed();
    });
    QObject::connect(window, &QQuickWindow::afterRendering, [&] {
        if (arrival >= 0 && firstFrame < 0)
            firstFrame = clock.elapsed();
    });
    model->startUp();
    while (firstFrame < 0 || !findItem(window->contentItem(), QStringLiteral("appList")))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    QQuickItem *list = findItem(window->contentItem(), QStringLiteral("appList"));
    const int delegatesAtFirstFrame = int(list->property("contentItem").value<QQuickItem *>()->childItems().size());

    // Scroll through the whole list, a screen at a time, letting each screen's icons arrive.
    measuringStalls = true;
    lastTick = clock.elapsed();
    const qint64 scrollStart = clock.elapsed();
    const qreal contentHeight = list->property("contentHeight").toReal();
    for (qreal y = 0; y < contentHeight; y += list->height()) {
        list->setProperty("contentY", y);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 scrollTime = clock.elapsed() - scrollStart;
    measuringStalls = false;
    const int delegatesAtEnd = int(list->property("contentItem").value<QQuickItem *>()->childItems().size());

    std::printf("applications                          %d\n", applicationCount);
    std::printf("inventory arrival -> first frame      %lld ms\n", static_cast<long long>(firstFrame - arrival));
    std::printf("delegates at the first frame          %d\n", delegatesAtFirstFrame);
    std::printf("delegates after scrolling to the end  %d\n", delegatesAtEnd);
    std::printf("scrolling through every row           %lld ms\n", static_cast<long long>(scrollTime));
    std::printf("longest main-thread stall (goal < 50) %lld ms\n", static_cast<long long>(longestStall));
    std::printf("load average                          %s\n", loadAverage().constData());
    return 0;
}
