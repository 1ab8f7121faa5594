/*
 * Launches a copy of the helper app placed inside a fake main application bundle for tests. The
 * main bundle gets an Info.plist and a stub executable that appends a line to $HOME/stub-launches
 * each time it runs. The helper's Info.plist and binary are copied into the LoginItems folder
 * inside it. The helper runs with HOME set to the given folder and its output forwarded to the
 * test's own. The function returns only once the helper holds an inotify descriptor, or it fails
 * the test after the hang bound.
 */
#include "HelperBundleCopy.h"

#include "HangBound.h"
#include "TreeBuilder.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Whether the process holds an inotify descriptor, that is, watches the Trash.
bool isWatching(qint64 pid)
{
    // Reads /proc/<pid>/fd, so this works only on Linux; the link target of an inotify descriptor
    // ends in "inotify".
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &entry : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.symLinkTarget().endsWith(QLatin1String("inotify")))
            return true;
    }
    return false;
}

} // namespace

void startHelperBundleCopy(QProcess &helper, const QString &helperBundle, const QString &folder,
                           const QString &home)
{
    const TreeBuilder tree(folder);
    const QString main = QStringLiteral("Korvane.app/Contents/");
    tree.file(main + QStringLiteral("Info.plist"),
              PropertyList::xml({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.korvane.Korvane")},
                                 {QStringLiteral("CFBundleExecutable"), QStringLiteral("Korvane")}}));
    const QString stub = tree.file(main + QStringLiteral("MacOS/Korvane"),
                                   "#!/bin/sh\necho started >> \"$HOME/stub-launches\"\n");
    // Sets read, write and execute for the owner only, replacing the mode the file was written
    // with. QVERIFY returns from this function on failure, so the steps after it are skipped.
    QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString copy = main + QStringLiteral("Library/LoginItems/KorvaneSmartDeleteHelper.app/Contents/");
    // MacOS is made before copying because QFile::copy does not create folders, and copy fails if
    // the destination already exists.
    tree.folder(copy + QStringLiteral("MacOS"));
    QVERIFY(QFile::copy(helperBundle + QStringLiteral("/Contents/Info.plist"), tree.path(copy + "Info.plist")));
    QVERIFY(QFile::copy(helperBundle + QStringLiteral("/Contents/MacOS/KorvaneSmartDeleteHelper"),
                        tree.path(copy + "MacOS/KorvaneSmartDeleteHelper")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    helper.setProcessEnvironment(environment);
    helper.setProgram(tree.path(copy + "MacOS/KorvaneSmartDeleteHelper"));
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start();
    QVERIFY(helper.waitForStarted());
    // Polls until the watch exists, so a test that changes the Trash afterwards knows the helper
    // will see it; HangBound.h makes this wait up to hangBoundMs.
    QTRY_VERIFY(isWatching(helper.processId()));
}
