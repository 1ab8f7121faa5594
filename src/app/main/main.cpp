#include "platform/Bundle.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignal.h"

#include <QDir>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>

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

    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &app, &QGuiApplication::quit);

    QWindow window;
    window.setTitle(QStringLiteral("Korvane"));
    window.setMinimumSize(QSize(820, 560));
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &window, [&window] { bringToFront(window); });
    QObject::connect(&guard, &SingleInstanceGuard::urlsOpened, &window, [&window] { bringToFront(window); });

    // Composition root: build the controller here, on the main thread, before the event loop.
    // It takes `openedUrls` of this first start and the guard's `urlsOpened` as URLs opened with
    // the program, and the guard's `activationRequested` and the application's change to
    // Qt::ApplicationActive as the program becoming active.

    window.show();
    return app.exec();
}
