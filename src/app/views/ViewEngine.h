#pragma once

#include <QUrl>

class QQmlEngine;

// What an engine needs to show the views: the controls style, the module's import path and
// the image providers of symbols and icons.
namespace ViewEngine {

// Before the first engine is made.
void useStyle();
void install(QQmlEngine &engine);
// The main window, whose required property "model" takes the controller.
QUrl mainWindowURL();

} // namespace ViewEngine
