/*
 * Tests ApplicationLauncher::openApplication on app bundles built in a temporary folder. One test
 * checks that the executable named by CFBundleExecutable in Info.plist is started detached, in the
 * root folder; the table test checks which broken bundles make it throw, and the domain, code and
 * description prefix of the PlatformError thrown.
 */
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/ApplicationLauncher.h"
#include "platform/PlatformError.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>

class ApplicationLauncherTest : public QObject {
    Q_OBJECT

private slots:
    void startsTheBundleExecutableDetached();
    void refusesWhatCannotBeStarted_data();
    void refusesWhatCannotBeStarted();

private:
    // Kept for the whole run, so a detached program can still write into it after openApplication
    // returns; each row builds under its own subfolder.
    QTemporaryDir m_dir;
};

void ApplicationLauncherTest::startsTheBundleExecutableDetached()
{
    TreeBuilder tree(m_dir.path() + QStringLiteral("/opens"));
    tree.file(QStringLiteral("Tool.app/Contents/Info.plist"),
              PropertyList::xml({{QStringLiteral("CFBundleExecutable"), QStringLiteral("Tool")}}));
    const QString marker = tree.path(QStringLiteral("started"));
    // The script writes its working folder to a .part file and then renames it, so the marker
    // appears only when complete and the read below never sees a partial file.
    const QString program = tree.file(QStringLiteral("Tool.app/Contents/MacOS/Tool"),
                                      "#!/bin/sh\npwd > '" + QFile::encodeName(marker) + ".part' && mv '"
                                          + QFile::encodeName(marker) + ".part' '"
                                          + QFile::encodeName(marker) + "'\n");
    // Owner read and execute only; the same file without execute permission fails in the table
    // test.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

    // The trailing slash in the bundle URL is accepted.
    ApplicationLauncher::openApplication(QUrl::fromLocalFile(tree.path(QStringLiteral("Tool.app/"))));
    // Polls, since the program runs detached and may not have run yet when openApplication
    // returns.
    QTRY_VERIFY(QFile::exists(marker));
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll(), QByteArray("/\n")); // started in the root folder, as the platform does
}

void ApplicationLauncherTest::refusesWhatCannotBeStarted_data()
{
    QTest::addColumn<QByteArray>("plist"); // empty: none
    QTest::addColumn<QByteArray>("program"); // empty: none
    QTest::addColumn<bool>("executable");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("description");

    const QByteArray names = PropertyList::xml({{QStringLiteral("CFBundleExecutable"), QStringLiteral("Tool")}});
    const QString missing = QStringLiteral("The application “Tool” can’t be opened because its executable is missing.");
    // Four different faults, from no Info.plist to an executable without execute permission, all
    // give code 4 and the same missing-executable text.
    QTest::newRow("no Info.plist") << QByteArray() << QByteArray() << false << qint64(4) << missing;
    QTest::newRow("no executable named")
        << PropertyList::xml({{QStringLiteral("CFBundleName"), QStringLiteral("Tool")}}) << QByteArray("#!/bin/sh\n")
        << true << qint64(4) << missing;
    QTest::newRow("named executable missing") << names << QByteArray() << false << qint64(4) << missing;
    QTest::newRow("executable without execute permission")
        << names << QByteArray("#!/bin/sh\n") << false << qint64(4) << missing;
    // Only an executable file the system cannot run gives 256, and just the description's prefix
    // is fixed, since more text follows the colon.
    QTest::newRow("executable the system cannot run")
        << names << QByteArray("not a program") << true << qint64(256)
        << QStringLiteral("The application “Tool” can’t be opened: ");
}

void ApplicationLauncherTest::refusesWhatCannotBeStarted()
{
    QFETCH(QByteArray, plist);
    QFETCH(QByteArray, program);
    QFETCH(bool, executable);
    QFETCH(qint64, code);
    QFETCH(QString, description);
    // The data tag names the folder, so rows never share a bundle.
    TreeBuilder tree(m_dir.path() + QLatin1Char('/') + QTest::currentDataTag());
    // MacOS always exists, so the missing-executable rows differ only in what lies inside it.
    tree.folder(QStringLiteral("Tool.app/Contents/MacOS"));
    if (!plist.isEmpty())
        tree.file(QStringLiteral("Tool.app/Contents/Info.plist"), plist);
    if (!program.isEmpty()) {
        const QString path = tree.file(QStringLiteral("Tool.app/Contents/MacOS/Tool"), program);
        QVERIFY(QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner));
    }

    try {
        ApplicationLauncher::openApplication(QUrl::fromLocalFile(tree.path(QStringLiteral("Tool.app"))));
        // Reached only if no PlatformError was thrown.
        QFAIL("the application was opened");
    } catch (const PlatformError &error) {
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), code);
        QVERIFY2(error.localizedDescription().startsWith(description), qPrintable(error.localizedDescription()));
    }
}

KORVANE_TEST_MAIN(ApplicationLauncherTest)
#include "tst_applicationlauncher.moc"
