#include "SmartDeleteHelperController.h"
#include "platform/TerminationSignal.h"

#include "platform/FileManager.h"
#include "smartdelete/SmartDeleteEventStore.h"
#include "smartdelete/TrashMonitor.h"

#include <QCoreApplication>

// The Smart Delete login item: no window, no options. Runs until the system stops it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &app, &QCoreApplication::quit);

    std::unique_ptr<TrashMonitor> monitor = SmartDeleteHelperController::defaultMonitor();
    auto eventStore = std::make_unique<SmartDeleteEventStore>(FileManager::defaultManager());
    SmartDeleteHelperController controller(std::move(monitor), std::move(eventStore));
    controller.start();
    return app.exec();
}
