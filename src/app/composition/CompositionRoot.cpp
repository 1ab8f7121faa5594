/*
 * Builds each service over one shared file manager, then loads the stored history on a detached
 * user-initiated background task. Back on the main thread it builds the view model with those
 * services, runs its start-up with the history and hands the model to ready. The view model is
 * created only after the history has been read, and only while context still exists.
 */
#include "composition/CompositionRoot.h"

#include "cleanup/AdministratorMoveTrashProvider.h"
#include "cleanup/CleanupService.h"
#include "cleanup/FinderTrashProvider.h"
#include "cleanup/WorkspaceRecycleTrashProvider.h"
#include "controller/BackgroundTask.h"
#include "controller/KorvaneViewModel.h"
#include "homebrew/HomebrewService.h"
#include "homebrew/ProcessCommandRunner.h"
#include "permissions/FullDiskAccessChecker.h"
#include "platform/Bundle.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/FileManager.h"
#include "platform/UrlPath.h"
#include "platform/Workspace.h"
#include "scanning/AppInventory.h"
#include "scanning/AppScanner.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "smartdelete/SmartDeleteLoginItemService.h"
#include "store/HistoryStore.h"
#include "store/JsonFile.h"
#include "store/SettingsStore.h"

namespace {

// Seconds passed as the timeout of the second trash provider given to the cleanup service.
constexpr qint64 finderScriptTimeoutSeconds = 8;
const QString smartDeleteHelperIdentifier = QStringLiteral("com.korvane.Korvane.SmartDeleteHelper");
// Given both to the administrator provider, as its applications directory, and to the view model.
const QString applicationsPath = QStringLiteral("/Applications");

} // namespace

void makeKorvaneViewModel(QObject *context, std::function<void(std::unique_ptr<KorvaneViewModel>)> ready)
{
    const std::shared_ptr<FileManager> fileManager = FileManager::defaultManager();
    const QString home = fileManager->homeDirectoryForCurrentUser();

    auto inventory = std::make_shared<AppInventory>(fileManager);
    auto scanner = std::make_shared<AppScanner>(
        fileManager, std::nullopt, UrlPath::folderURL(QStringLiteral("/Library")),
        UrlPath::folderURL(QStringLiteral("/private/var/db/receipts")),
        ProgramFiles(JsonFile::supportFolder(*fileManager), Bundle::mainBundle().bundleIdentifier()));
    auto cleanupService = std::make_shared<CleanupService>(
        fileManager, std::make_shared<WorkspaceRecycleTrashProvider>(Workspace::sharedWorkspace(), fileManager),
        std::make_shared<FinderTrashProvider>(fileManager, finderScriptTimeoutSeconds));
    // Gets the user's .Trash as its Trash folder and the user's Library as its only related item
    // root.
    auto adminTrashProvider = std::make_shared<AdministratorMoveTrashProvider>(
        fileManager, UrlPath::folderURL(applicationsPath), UrlPath::folderURL(home + QStringLiteral("/.Trash")),
        QList<QUrl>{UrlPath::folderURL(home + QStringLiteral("/Library"))});
    auto historyStore = std::make_shared<HistoryStore>(fileManager);
    auto settingsStore = std::make_shared<SettingsStore>(fileManager);
    auto homebrewService = std::make_shared<HomebrewService>(fileManager, std::make_shared<ProcessCommandRunner>());
    auto smartDeleteService = std::make_shared<SmartDeleteLoginItemService>(smartDeleteHelperIdentifier,
                                                                            Bundle::mainBundle().url(), fileManager);
    auto smartDeleteEventStore = std::make_shared<SmartDeleteEventStore>(fileManager);
    auto fullDiskAccessChecker = std::make_shared<FullDiskAccessChecker>(fileManager);

    // Captures copies of every service pointer and takes ownership of ready, so the services stay
    // alive until the main thread runs it.
    auto start = [=, ready = std::move(ready)](const QList<CleanupSession> &history) {
        auto model = std::make_unique<KorvaneViewModel>(
            inventory, scanner, cleanupService, adminTrashProvider, historyStore, settingsStore, homebrewService,
            smartDeleteService, smartDeleteEventStore, fullDiskAccessChecker, UrlPath::folderURL(applicationsPath),
            std::make_shared<DesktopFileRevealer>(), std::make_shared<DesktopUrlOpener>());
        model->startUp(history);
        ready(std::move(model));
    };
    // Only the history store and start travel to the pool thread. Context is held weakly, so it
    // may be destroyed meanwhile.
    BackgroundTask::detached(BackgroundTask::Priority::userInitiated,
                             [receiver = QPointer<QObject>(context), historyStore, start = std::move(start)](
                                 const BackgroundTask &) {
                                 QList<CleanupSession> history = historyStore->load();
                                 // Skipped entirely when context was destroyed before the main
                                 // thread gets to it: no view model is built and ready is never
                                 // called.
                                 applyOnMainThread(receiver, [start, history = std::move(history)](QObject &) {
                                     start(history);
                                 });
                             });
}
