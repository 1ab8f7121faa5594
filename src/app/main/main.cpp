#include "composition/CompositionRoot.h"
#include "controller/KorvaneViewModel.h"
#include "platform/Bundle.h"
#include "platform/DesktopAppearance.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignal.h"
#include "views/ViewEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <utility>

namespace {

const QString defaultBundleIdentifier = QStringLiteral("com.korvane.Korvane");

void bringToFront(QWindow &window)
{
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace

Q_IMPORT_QML_PLUGIN(Korvane_ViewsPlugin)

// The main program. Every argument names an item opened with it; there are no options.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString identifier = Bundle::mainBundle().bundleIdentifier().value_or(defaultBundleIdentifier);

    SingleInstanceGuard guard(identifier, [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    const QList<QUrl> openedUrls = SingleInstanceGuard::openedUrls(app.arguments().mid(1), QDir::currentPath());
    switch (guard.claim(openedUrls)) {
    case SingleInstanceGuard::Role::HandedOver:
        return 0;
    case SingleInstanceGuard::Role::Failed:
        std::fprintf(stderr, "Korvane: %s\n", qPrintable(guard.errorString()));
        return 1;
    case SingleInstanceGuard::Role::Running:
        break;
    }

    // SIGTERM ends the event loop, as the Quit command does (Qt.quit(), which the engine hands
    // to the application): either way the objects below are destroyed in order.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &app, &QGuiApplication::quit);

    // Hand-overs are answered from here on, while the history is read. Until the window is
    // up, the URLs they open wait with the command line's, and an activation is left to the
    // window's first showing.
    std::unique_ptr<KorvaneViewModel> model;
    QQuickWindow *window = nullptr;
    QList<QUrl> pendingUrls = openedUrls;
    // What the main window does when it is shown and whenever the program becomes active.
    const auto refreshOnActivation = [&model] {
        model->refreshFullDiskAccessStatus();
        model->consumePendingSmartDeleteEvent();
    };
    const auto openURLs = [&model](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            model->handleDroppedURL(url);
    };
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &app, [&] {
        if (!window)
            return;
        bringToFront(*window);
        refreshOnActivation();
    });
    QObject::connect(&guard, &SingleInstanceGuard::urlsOpened, &app, [&](const QList<QUrl> &urls) {
        if (!window) {
            pendingUrls.append(urls);
            return;
        }
        bringToFront(*window);
        openURLs(urls);
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&](Qt::ApplicationState state) {
        if (window && state == Qt::ApplicationActive)
            refreshOnActivation();
    });

    DesktopAppearance appearance;
    ViewEngine::followColorScheme(appearance);
    ViewEngine::useStyle();
    QQmlApplicationEngine engine;
    ViewEngine::install(engine);
    makeKorvaneViewModel(&app, [&](std::unique_ptr<KorvaneViewModel> made) {
        model = std::move(made);
        engine.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        engine.load(ViewEngine::mainWindowURL());
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window) {
            std::fprintf(stderr, "Korvane: the main window could not be loaded\n");
            QCoreApplication::exit(1);
            return;
        }
        // The window's content probes Full Disk Access and takes a pending event when it is shown.
        window->show();
        openURLs(std::exchange(pendingUrls, {}));
    });
    return app.exec();
}
