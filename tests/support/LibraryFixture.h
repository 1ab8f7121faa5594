#pragma once

#include "TreeBuilder.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A macOS-shaped home folder and computer in temporary folders: the home (with its
// Library) lies inside $HOME, so its items count as the current account's own, while the
// computer side (Library, private/var/db/receipts, Applications) lies outside it.
// Failures abort the test.
class LibraryFixture {
public:
    // `standardFolders`: create every Library folder the scanner looks at, empty.
    explicit LibraryFixture(bool standardFolders = true);

    QString homePath() const { return m_home.root(); }
    QString userLibraryPath(const QString &relative = {}) const
    {
        return m_userLibrary.path(relative);
    }
    QString globalLibraryPath(const QString &relative = {}) const
    {
        return m_globalLibrary.path(relative);
    }
    QString receiptsPath(const QString &relative = {}) const { return m_receipts.path(relative); }
    QString applicationsPath(const QString &relative = {}) const
    {
        return m_applications.path(relative);
    }

    // Folder URLs (with a trailing "/"), as the composition root passes them.
    QUrl homeURL() const;
    QUrl globalLibraryURL() const;
    QUrl receiptsURL() const;

    const TreeBuilder &home() const { return m_home; }
    const TreeBuilder &userLibrary() const { return m_userLibrary; }
    const TreeBuilder &globalLibrary() const { return m_globalLibrary; }
    const TreeBuilder &receipts() const { return m_receipts; }
    const TreeBuilder &applications() const { return m_applications; }

    // A folder holding `count` files of `bytesEach` bytes ("file-0" ...); returns its path.
    static QString folderWithFiles(const TreeBuilder &tree, const QString &relative, int count,
                                   qsizetype bytesEach);

    // Applications/<name>.app with an Info.plist and Contents/MacOS/<executable>.
    QString appBundle(const QString &name, const QString &identifier,
                      const QString &executable) const;

    // One leftover of an application at every place the leftover scan looks at by
    // identifier and by name (Bar / com.foo.bar stand for `name` / `identifier`):
    //   user Library: Preferences/com.foo.bar.plist, Preferences/Bar.plist,
    //     Preferences/ByHost/com.foo.bar.0A1B2C3D.plist, Caches/com.foo.bar/, Caches/Bar/,
    //     Application Support/com.foo.bar/, Application Support/Bar/,
    //     Containers/com.foo.bar/Data/... , Containers/Bar/, Application Scripts/com.foo.bar/,
    //     Saved Application State/com.foo.bar.savedState/, HTTPStorages/com.foo.bar/,
    //     WebKit/com.foo.bar/, Cookies/com.foo.bar.binarycookies, Logs/com.foo.bar/, Logs/Bar/,
    //     Logs/DiagnosticReports/Bar_2024-01-01-120000_Mac.ips, LaunchAgents/com.foo.bar.plist,
    //     Group Containers/ABCDE12345.com.foo.bar/..., Group Containers/Bar/;
    //   computer Library: LaunchAgents/com.foo.bar.agent.plist,
    //     LaunchDaemons/com.foo.bar.daemon.plist, PrivilegedHelperTools/com.foo.bar.helper;
    //   receipts: com.foo.bar.bom, com.foo.bar.plist.
    // Folders hold a few files of 8 KiB, so a walked size differs from a shallow one.
    void addLeftovers(const QString &identifier, const QString &name) const;

    // Hidden entries named after the identifier in every listed folder, and symbolic links
    // in Caches: "<identifier>.link" to the identifier's cache folder and
    // "<identifier>.dangling" to a missing path.
    void addHiddenEntriesAndLinks(const QString &identifier) const;

    // Every entry below the fixture's roots, hidden ones included, one line each: path,
    // type, size, modification time and link target. Equal snapshots mean nothing changed.
    QStringList snapshot() const;

private:
    static QString createRoot(QTemporaryDir &dir);

    QTemporaryDir m_homeRoot;
    QTemporaryDir m_computerRoot;
    TreeBuilder m_home;
    TreeBuilder m_userLibrary;
    TreeBuilder m_globalLibrary;
    TreeBuilder m_receipts;
    TreeBuilder m_applications;
};
