#pragma once

#include "presentation/ColorScheme.h"

#include <QUrl>

class DesktopAppearance;
class QQmlApplicationEngine;

// What an engine needs to show the views: the controls style, the application palette, the
// module's import path and the image providers of symbols and icons.
namespace ViewEngine {

// Before the first engine is made.
void useStyle();
// Hands the scheme's palette to the whole application: the views, the controls, the menus.
void useColorScheme(ColorScheme scheme);
// Uses the desktop's preferred scheme, else the one of the platform's palette, and follows
// changes of the preference while `appearance` lives. Before the application palette is
// set, so that the platform's palette is still the application's.
void followColorScheme(DesktopAppearance &appearance);
// Also hands the application palette to each window the engine makes.
void install(QQmlApplicationEngine &engine);
// The main window, whose required property "model" takes the controller.
QUrl mainWindowURL();

} // namespace ViewEngine
