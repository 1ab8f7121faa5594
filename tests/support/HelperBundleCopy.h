#pragma once

#include <QProcess>
#include <QString>

// Starts the real helper program as `helper` from a copy of its bundle at `helperBundle`,
// placed inside a main bundle laid out below `folder` whose program is a stub that adds a
// line to $HOME/stub-launches at each start. The helper runs with `home` as HOME; returns
// once it watches the Trash. A failure fails the current test.
void startHelperBundleCopy(QProcess &helper, const QString &helperBundle, const QString &folder,
                           const QString &home);
