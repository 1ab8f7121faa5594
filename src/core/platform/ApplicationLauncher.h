#pragma once

#include <QUrl>

// Opens applications the way the workspace does: starts the bundle's executable
// (Contents/MacOS/<CFBundleExecutable>) detached, without arguments. The started program
// comes to the front by itself; a main program that already runs takes over the start
// and raises its window.
namespace ApplicationLauncher {

// Throws PlatformError when the folder is no bundle with an executable or the executable
// cannot be started.
void openApplication(const QUrl &appURL);

} // namespace ApplicationLauncher
