/*
 * Builds a macOS-like layout for tests in two temporary folders. The home lies below $HOME and
 * holds the user Library. A separate computer root holds the global Library, the receipts folder
 * and Applications. Five TreeBuilders share these two roots. The constructor makes the standard
 * Library folders, and addLeftovers, appBundle and addHiddenEntriesAndLinks fill them with entries
 * named after an application. snapshot reads everything back with lstat into sorted lines, so a
 * test can compare snapshots taken before and after code that must leave the tree untouched.
 */
#include "LibraryFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The user Library folders that the standard layout creates empty; addHiddenEntriesAndLinks also
// puts one hidden file into each of them.
const char *const userLibraryFolders[] = {
    "Preferences",
    "Preferences/ByHost",
    "Caches",
    "Application Support",
    "Containers",
    "Application Scripts",
    "Saved Application State",
    "HTTPStorages",
    "WebKit",
    "Cookies",
    "Logs",
    "Logs/DiagnosticReports",
    "LaunchAgents",
    "Group Containers",
};

// The computer-wide Library folders, used the same way as the user list above.
const char *const globalLibraryFolders[] = {"LaunchAgents", "LaunchDaemons",
                                            "PrivilegedHelperTools"};

// Every file the fixture writes holds this many 'x' bytes, so sizes are predictable. A folder made
// with three files walks to 3 × 8192 = 24576 bytes, while its own entry is much smaller.
constexpr qsizetype fileBytes = 8192;

QByteArray bytes(qsizetype count)
{
    return QByteArray(count, 'x');
}

// Adds the trailing slash only when it is missing, so "/tmp/a" and "/tmp/a/" both give "/tmp/a/".
QString folderURLText(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Gives one snapshot line per entry. It uses lstat, so a link is described itself and not its
// target. The mode is printed in octal, so it carries the type bits as well as the permissions.
// The modification time is kept to the nanosecond, so touching a file changes its line. An entry
// that vanished or cannot be read gives "<path> unreadable" instead of failing.
QString describe(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return path + QStringLiteral(" unreadable");
    QString line = QStringLiteral("%1 mode=%2 size=%3 mtime=%4.%5")
                       .arg(path)
                       .arg(info.st_mode, 0, 8)
                       .arg(qint64(info.st_size))
                       .arg(qint64(info.st_mtim.tv_sec))
                       .arg(qint64(info.st_mtim.tv_nsec));
    // Adding the target means that pointing a link somewhere else changes the snapshot even when
    // its size stays the same.
    if (S_ISLNK(info.st_mode))
        line += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
    return line;
}

} // namespace

// Called from the member initialisers, so a temporary folder that could not be made stops the
// process before any TreeBuilder is given a path to a folder that does not exist.
QString LibraryFixture::createRoot(QTemporaryDir &dir)
{
    if (!dir.isValid()) {
        std::fprintf(stderr, "LibraryFixture: cannot create a temporary folder\n");
        std::abort();
    }
    return dir.path();
}

// Members are built in declaration order, not in the order written here. m_homeRoot and
// m_computerRoot both exist before any TreeBuilder. m_computerRoot is checked through createRoot
// only in m_globalLibrary's initialiser, and m_receipts and m_applications reuse its path after
// that check. QDir::homePath() follows $HOME, so the home root is created inside it.
LibraryFixture::LibraryFixture(bool standardFolders)
    : m_homeRoot(QDir::homePath() + QStringLiteral("/home-XXXXXX")),
      m_home(createRoot(m_homeRoot)),
      m_userLibrary(m_home.folder(QStringLiteral("Library"))),
      m_globalLibrary(TreeBuilder(createRoot(m_computerRoot)).folder(QStringLiteral("Library"))),
      m_receipts(
          TreeBuilder(m_computerRoot.path()).folder(QStringLiteral("private/var/db/receipts"))),
      m_applications(TreeBuilder(m_computerRoot.path()).folder(QStringLiteral("Applications")))
{
    // Without the standard folders, only the two roots and the home's Library, the computer's
    // Library, the receipts folder and Applications exist.
    if (!standardFolders)
        return;
    for (const char *folder : userLibraryFolders)
        m_userLibrary.folder(QString::fromLatin1(folder));
    for (const char *folder : globalLibraryFolders)
        m_globalLibrary.folder(QString::fromLatin1(folder));
}

QUrl LibraryFixture::homeURL() const
{
    return QUrl::fromLocalFile(folderURLText(homePath()));
}

QUrl LibraryFixture::globalLibraryURL() const
{
    return QUrl::fromLocalFile(folderURLText(globalLibraryPath()));
}

QUrl LibraryFixture::receiptsURL() const
{
    return QUrl::fromLocalFile(folderURLText(receiptsPath()));
}

// The folder is created even when count is 0, so this also makes empty folders. Files are named
// file-0 up to file-(count-1), and an existing file of the same name is overwritten.
QString LibraryFixture::folderWithFiles(const TreeBuilder &tree, const QString &relative, int count,
                                        qsizetype bytesEach)
{
    const QString folder = tree.folder(relative);
    for (int n = 0; n < count; ++n)
        tree.file(relative + QStringLiteral("/file-%1").arg(n), bytes(bytesEach));
    return folder;
}

// The three-argument arg fills %1 to %3 in one pass, so a "%" inside a name or identifier is not
// read as a placeholder. The executable is 8 KiB of filler bytes, not a program that can run.
QString LibraryFixture::appBundle(const QString &name, const QString &identifier,
                                  const QString &executable) const
{
    const QString bundle = name + QStringLiteral(".app");
    const QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<plist version=\"1.0\"><dict>"
                                         "<key>CFBundleIdentifier</key><string>%1</string>"
                                         "<key>CFBundleExecutable</key><string>%2</string>"
                                         "<key>CFBundleName</key><string>%3</string>"
                                         "</dict></plist>\n")
                              .arg(identifier, executable, name);
    m_applications.file(bundle + QStringLiteral("/Contents/Info.plist"), plist.toUtf8());
    m_applications.file(bundle + QStringLiteral("/Contents/MacOS/") + executable, bytes(fileBytes));
    return m_applications.path(bundle);
}

// Each folder-shaped leftover gets three 8 KiB files. For example, Caches/<identifier> walks to
// 24576 bytes, so a scan that measures only the top entry reports a different size.
void LibraryFixture::addLeftovers(const QString &identifier, const QString &name) const
{
    const TreeBuilder &user = m_userLibrary;
    const QString &id = identifier;
    user.file(QStringLiteral("Preferences/%1.plist").arg(id), bytes(fileBytes));
    user.file(QStringLiteral("Preferences/%1.plist").arg(name), bytes(fileBytes));
    user.file(QStringLiteral("Preferences/ByHost/%1.0A1B2C3D.plist").arg(id), bytes(fileBytes));
    for (const QString &folder :
         {QStringLiteral("Caches/%1").arg(id), QStringLiteral("Caches/%1").arg(name),
          QStringLiteral("Application Support/%1").arg(id),
          QStringLiteral("Application Support/%1").arg(name),
          QStringLiteral("Application Scripts/%1").arg(id),
          QStringLiteral("Saved Application State/%1.savedState").arg(id),
          QStringLiteral("HTTPStorages/%1").arg(id), QStringLiteral("WebKit/%1").arg(id),
          QStringLiteral("Logs/%1").arg(id), QStringLiteral("Logs/%1").arg(name),
          QStringLiteral("Containers/%1").arg(name),
          QStringLiteral("Group Containers/%1").arg(name)})
        folderWithFiles(user, folder, 3, fileBytes);
    // The identifier's container holds its data one level down, in Data/Library, instead of as
    // files at its top.
    folderWithFiles(user, QStringLiteral("Containers/%1/Data/Library/Caches").arg(id), 3,
                    fileBytes);
    // The pattern has %1 twice, and a single arg fills both with the identifier.
    user.file(QStringLiteral("Containers/%1/Data/Library/Preferences/%1.plist").arg(id),
              bytes(fileBytes));
    folderWithFiles(user, QStringLiteral("Group Containers/ABCDE12345.%1/Library").arg(id), 3,
                    fileBytes);
    user.file(QStringLiteral("Cookies/%1.binarycookies").arg(id), bytes(fileBytes));
    user.file(QStringLiteral("Logs/DiagnosticReports/%1_2024-01-01-120000_Mac.ips").arg(name),
              bytes(fileBytes));
    user.file(QStringLiteral("LaunchAgents/%1.plist").arg(id), bytes(fileBytes));

    m_globalLibrary.file(QStringLiteral("LaunchAgents/%1.agent.plist").arg(id), bytes(fileBytes));
    m_globalLibrary.file(QStringLiteral("LaunchDaemons/%1.daemon.plist").arg(id), bytes(fileBytes));
    m_globalLibrary.file(QStringLiteral("PrivilegedHelperTools/%1.helper").arg(id),
                         bytes(fileBytes));
    m_receipts.file(QStringLiteral("%1.bom").arg(id), bytes(fileBytes));
    m_receipts.file(QStringLiteral("%1.plist").arg(id), bytes(fileBytes));
}

// For the identifier com.foo.bar, each listed folder gets a file named ".com.foo.bar", and
// receipts gets ".com.foo.bar.bom". The ".link" entry points at Caches/<identifier>, which exists
// only if addLeftovers ran with the same identifier; otherwise it dangles as well.
void LibraryFixture::addHiddenEntriesAndLinks(const QString &identifier) const
{
    const QString hidden = QLatin1Char('.') + identifier;
    for (const char *folder : userLibraryFolders)
        m_userLibrary.file(QString::fromLatin1(folder) + QLatin1Char('/') + hidden,
                           bytes(fileBytes));
    for (const char *folder : globalLibraryFolders)
        m_globalLibrary.file(QString::fromLatin1(folder) + QLatin1Char('/') + hidden,
                             bytes(fileBytes));
    m_receipts.file(hidden + QStringLiteral(".bom"), bytes(fileBytes));
    m_userLibrary.link(QStringLiteral("Caches/%1.link").arg(identifier),
                       m_userLibrary.path(QStringLiteral("Caches/") + identifier));
    m_userLibrary.link(QStringLiteral("Caches/%1.dangling").arg(identifier),
                       m_userLibrary.path(QStringLiteral("Caches/missing-") + identifier));
}

// Walks both temporary roots with hidden and system entries, and adds a line for each root itself.
// Links to folders are listed but not descended into. Sorting removes any dependence on the order
// in which entries are visited, so two snapshots can be compared with ==.
QStringList LibraryFixture::snapshot() const
{
    QStringList lines;
    for (const QString &root : {m_homeRoot.path(), m_computerRoot.path()}) {
        lines.append(describe(root));
        QDirIterator entries(root,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            lines.append(describe(entries.next()));
    }
    lines.sort();
    return lines;
}
