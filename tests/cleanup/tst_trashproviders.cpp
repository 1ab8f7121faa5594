/*
 * Tests two trash providers. FileManagerTrashProvider moves one item at a time through a file
 * manager and passes that manager's PlatformError on. FinderTrashProvider builds a Finder delete
 * script, runs it, and then matches each requested URL to the Trash entry the request created.
 * Before each test, init deletes ~/.Trash and makes a fresh temporary folder under home, so every
 * test begins with no Trash at all. SeenFileManager wraps the real manager to fake items that stay
 * in place and Trash entries that never show up in a listing. Data-driven tests pin the exact
 * script text, how duplicate names are numbered in the Trash, and the fallback error message.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "cleanup/FileManagerTrashProvider.h"
#include "cleanup/FinderTrashProvider.h"
#include "platform/AppleScript.h"

#include <QDir>
#include <QTemporaryDir>

class TrashProvidersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fileManagerProviderMovesOneItem();
    void fileManagerProviderPassesTheErrorOn();
    void finderScriptSource_data();
    void finderScriptSource();
    void finderRoundTripMovesAnOddPath();
    void finderEmptyListRunsNoScript();
    void finderEntriesFollowWhatIsLeft();
    void finderEntryIsTheNewTrashEntry_data();
    void finderEntryIsTheNewTrashEntry();
    void finderScriptErrorIsCodeTwo();
    void finderErrorMessage_data();
    void finderErrorMessage();

private:
    // Every provider result is compared against a URL under this path, so the tests rely on
    // ~/.Trash being the Trash of the default file manager.
    QString trashPath() const { return QDir::homePath() + "/.Trash"; }
    QStringList trashEntries() const
    {
        // Hidden is included so dot-files count, and NoDotAndDotDot drops "." and "..". Sorting is
        // by code unit, so "Support" comes before "a.plist" ('S' is 0x53 and 'a' is 0x61),
        // whatever order the moves happened in.
        QStringList entries = QDir(trashPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        return entries;
    }
    // Builds files inside m_root's path, and init replaces it together with m_root.
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<QTemporaryDir> m_root;
};

namespace {

// Sees items that are gone as present, and leaves some entries out of folder listings.
class SeenFileManager : public ForwardingFileManager {
public:
    // Paths listed here are reported as existing even after they moved, so the provider treats
    // them as left in place.
    QStringList stillPresent;
    // Listing entries equal to one of these strings are dropped, so the tests store full Trash
    // paths here.
    QStringList unlisted;
    bool fileExists(const QString &path, bool *isDirectory = nullptr) const override
    {
        // When the path is faked as present, the call short-circuits and isDirectory is never
        // written.
        return stillPresent.contains(path) || ForwardingFileManager::fileExists(path, isDirectory);
    }
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override
    {
        QStringList entries = ForwardingFileManager::contentsOfDirectory(path, listing);
        // The real listing is fetched first and then filtered, so real entries other than the
        // unlisted ones still reach the provider.
        entries.removeIf([this](const QString &entry) { return unlisted.contains(entry); });
        return entries;
    }
};

} // namespace

void TrashProvidersTest::init()
{
    // Deleting the whole Trash folder lets finderEmptyListRunsNoScript tell whether anything
    // created it.
    QDir(trashPath()).removeRecursively();
    // Replacing the previous QTemporaryDir removes its folder. XXXXXX becomes random characters,
    // so each test gets a new folder.
    m_root = std::make_unique<QTemporaryDir>(QDir::homePath() + "/items-XXXXXX");
    m_tree = std::make_unique<TreeBuilder>(m_root->path());
}

void TrashProvidersTest::fileManagerProviderMovesOneItem()
{
    FileManagerTrashProvider provider(FileManager::defaultManager());
    const QUrl file = QUrl::fromLocalFile(m_tree->file("a.plist"));
    // The returned URL is the item's new place in the Trash. A folder URL with a trailing slash
    // comes back with one too.
    QCOMPARE(provider.moveToTrash(file), QUrl::fromLocalFile(trashPath() + "/a.plist"));
    const QUrl folder = QUrl::fromLocalFile(m_tree->folder("Support") + "/");
    QCOMPARE(provider.moveToTrash(folder), QUrl::fromLocalFile(trashPath() + "/Support/"));
    QCOMPARE(trashEntries(), (QStringList{"Support", "a.plist"}));
}

void TrashProvidersTest::fileManagerProviderPassesTheErrorOn()
{
    auto fileManager = std::make_shared<FailingFileManager>();
    const QString file = m_tree->file("locked/a.plist");
    // Writes into "locked" are refused, so moving a.plist out of it must fail.
    fileManager->refusedWrites = {m_tree->path("locked")};
    FileManagerTrashProvider provider(fileManager);
    try {
        provider.moveToTrash(QUrl::fromLocalFile(file));
        QFAIL("the move must fail");
    } catch (const PlatformError &error) {
        // The file manager's domain, code and message come through unchanged.
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), 513);
        QCOMPARE(error.localizedDescription(), "“a.plist” couldn’t be moved to the Trash: Permission denied.");
    }
    // A failed move must leave the item where it was.
    QVERIFY(QFileInfo::exists(file));
}

void TrashProvidersTest::finderScriptSource_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<qint64>("timeout");
    QTest::addColumn<QString>("source");
    QTest::newRow("quote and backslash")
        << QList<QUrl>{QUrl::fromLocalFile(R"(/Users/me/say "hi" \ now)")} << qint64(8)
        << "with timeout of 8 seconds\n"
           "    tell application \"Finder\"\n"
           "        delete {POSIX file \"/Users/me/say \\\"hi\\\" \\\\ now\"}\n"
           "    end tell\n"
           "end timeout";
    QTest::newRow("backslash before quote is doubled once")
        << QList<QUrl>{QUrl::fromLocalFile(R"(/x\"y)")} << qint64(8)
        << "with timeout of 8 seconds\n"
           "    tell application \"Finder\"\n"
           "        delete {POSIX file \"/x\\\\\\\"y\"}\n"
           "    end tell\n"
           "end timeout";
    // Several items share one delete list, joined by ", ". The folder keeps its trailing slash, %
    // is written as is, and the timeout becomes 30.
    QTest::newRow("two items, folder and percent")
        << QList<QUrl>{QUrl::fromLocalFile("/a/Caches/"), QUrl::fromLocalFile("/b/100%.txt")} << qint64(30)
        << "with timeout of 30 seconds\n"
           "    tell application \"Finder\"\n"
           "        delete {POSIX file \"/a/Caches/\", POSIX file \"/b/100%.txt\"}\n"
           "    end tell\n"
           "end timeout";
}

void TrashProvidersTest::finderScriptSource()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(qint64, timeout);
    QFETCH(QString, source);
    // scriptSource is static, so only the text is checked here and Finder never runs.
    QCOMPARE(FinderTrashProvider::scriptSource(urls, timeout), source);
}

void TrashProvidersTest::finderRoundTripMovesAnOddPath()
{
    // The escaped path goes through a real Finder run. The contents "odd" are read back from the
    // returned location to prove it is the same file.
    const QString odd = m_tree->file(R"(say "hi" \ now.txt)", "odd");
    const QUrl url = QUrl::fromLocalFile(odd);
    FinderTrashProvider provider(FileManager::defaultManager(), 8);
    const std::optional<QUrl> location = provider.moveToTrash(url);
    QCOMPARE(location, QUrl::fromLocalFile(trashPath() + R"(/say "hi" \ now.txt)"));
    QVERIFY(!QFileInfo::exists(odd));
    QCOMPARE(FileManager::defaultManager()->contentsOfFile(location->toLocalFile()), QByteArray("odd"));
}

void TrashProvidersTest::finderEmptyListRunsNoScript()
{
    FinderTrashProvider provider(FileManager::defaultManager(), 8);
    // An empty request gives empty Moves.
    QVERIFY(provider.moveToTrash(QList<QUrl>{}).isEmpty());
    QVERIFY(!QFileInfo::exists(trashPath())); // nothing ran, so the Trash was never created
}

void TrashProvidersTest::finderEntriesFollowWhatIsLeft()
{
    const QUrl moved = QUrl::fromLocalFile(m_tree->file("moved.plist"));
    const QUrl leftInPlace = QUrl::fromLocalFile(m_tree->file("left.plist"));
    const QUrl unseen = QUrl::fromLocalFile(m_tree->file("unseen.plist"));
    // Finder leaves one item in place, and no new entry of the Trash is another's.
    auto fileManager = std::make_shared<SeenFileManager>();
    // leftInPlace never seems to leave, and unseen's Trash entry never appears in a listing.
    fileManager->stillPresent = {leftInPlace.toLocalFile()};
    fileManager->unlisted = {trashPath() + "/unseen.plist"};
    FinderTrashProvider provider(fileManager, 8);
    const FinderTrashProvider::Moves moves = provider.moveToTrash(QList<QUrl>{moved, leftInPlace, unseen});
    // Moves has a key only for items that left. leftInPlace has none, while unseen has a key whose
    // value is nullopt, meaning it moved but no entry was found.
    QCOMPARE(moves.size(), 2);
    QVERIFY(!moves.contains(leftInPlace));
    QCOMPARE(moves.value(moved), QUrl::fromLocalFile(trashPath() + "/moved.plist"));
    QVERIFY(moves.contains(unseen));
    QCOMPARE(moves.value(unseen), std::nullopt);

    // The one-item operation gives none for no entry and for an entry without location.
    const QUrl left = QUrl::fromLocalFile(m_tree->file("left-again.plist"));
    const QUrl hidden = QUrl::fromLocalFile(m_tree->file("hidden.plist"));
    fileManager->stillPresent = {left.toLocalFile()};
    fileManager->unlisted = {trashPath() + "/hidden.plist"};
    // The one-item call collapses both cases to nullopt: left has no key at all, and hidden has a
    // key without a location.
    QCOMPARE(provider.moveToTrash(left), std::nullopt);
    QCOMPARE(provider.moveToTrash(hidden), std::nullopt);
    // hidden really moved, even though no location came back.
    QVERIFY(!QFileInfo::exists(hidden.toLocalFile()));
}

void TrashProvidersTest::finderEntryIsTheNewTrashEntry_data()
{
    QTest::addColumn<QStringList>("inTrash"); // entries of the Trash before the request
    QTest::addColumn<QStringList>("items");   // files of the request, below the test's folder
    QTest::addColumn<QStringList>("entries"); // each item's Trash entry; empty for none

    // 251 'n' plus ".txt" makes 255 bytes. When that name is taken, " 2" adds two bytes, so the
    // stem is cut to 249 and "nnn… 2.txt" stays at 255.
    const QString longName = QString(251, QLatin1Char('n')) + ".txt"; // 255 bytes
    QTest::newRow("free name") << QStringList{} << QStringList{"a/Extra02.app"} << QStringList{"Extra02.app"};
    // The numbering of a taken name starts at 2. When "Extra02 2.app" is also taken, the next row
    // expects 3.
    QTest::newRow("name taken") << QStringList{"Extra02.app"} << QStringList{"a/Extra02.app"}
                                << QStringList{"Extra02 2.app"};
    QTest::newRow("name and first number taken") << QStringList{"Extra02.app", "Extra02 2.app"}
                                                 << QStringList{"a/Extra02.app"} << QStringList{"Extra02 3.app"};
    QTest::newRow("255-byte name taken") << QStringList{longName} << QStringList{"a/" + longName}
                                         << QStringList{QString(249, QLatin1Char('n')) + " 2.txt"};
    QTest::newRow("other names") << QStringList{"Extra02.app"} << QStringList{"a/Extra02.app", "b/Other.app"}
                                 << QStringList{"Extra02 2.app", "Other.app"};
    // A name alone cannot tell which of two items an entry holds.
    QTest::newRow("same names") << QStringList{} << QStringList{"a/Same", "b/Same"} << QStringList{"", ""};
    // Foo.txt is taken, so the entry "Foo 2.txt" could hold a's renamed copy or b under its own
    // name. Neither item gets a location.
    QTest::newRow("a name that is another's numbered name")
        << QStringList{"Foo.txt"} << QStringList{"a/Foo.txt", "b/Foo 2.txt"} << QStringList{"", ""};
}

// Finder's entry for each item is the Trash entry that the request left under a name the
// Trash gives that item: never an entry that was there before.
void TrashProvidersTest::finderEntryIsTheNewTrashEntry()
{
    QFETCH(QStringList, inTrash);
    QFETCH(QStringList, items);
    QFETCH(QStringList, entries);
    // Entries placed in the Trash beforehand hold "old". Each requested item holds its own
    // relative path, so reading an entry back shows which item it holds.
    TreeBuilder trash(trashPath());
    for (const QString &name : std::as_const(inTrash))
        trash.file(name, "old");
    QList<QUrl> urls;
    for (const QString &item : std::as_const(items))
        urls.append(QUrl::fromLocalFile(m_tree->file(item, item.toUtf8())));

    FinderTrashProvider provider(FileManager::defaultManager(), 8);
    const FinderTrashProvider::Moves moves = provider.moveToTrash(urls);
    // Every requested item gets a key, including those whose entry could not be decided.
    QCOMPARE(moves.size(), urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i) {
        QVERIFY(moves.contains(urls[i]));
        const std::optional<QUrl> entry = moves.value(urls[i]);
        QCOMPARE(entry.has_value(), !entries[i].isEmpty());
        if (!entry)
            continue;
        QCOMPARE(entry->toLocalFile(), trashPath() + "/" + entries[i]);
        QCOMPARE(FileManager::defaultManager()->contentsOfFile(entry->toLocalFile()), items[i].toUtf8());
    }
    // Entries that were there before the request must still hold their old contents.
    for (const QString &name : std::as_const(inTrash))
        QCOMPARE(FileManager::defaultManager()->contentsOfFile(trashPath() + "/" + name), QByteArray("old"));
}

void TrashProvidersTest::finderScriptErrorIsCodeTwo()
{
    // path() only builds the path, so nothing exists there and Finder's delete fails.
    const QUrl missing = QUrl::fromLocalFile(m_tree->path("missing.plist"));
    FinderTrashProvider provider(FileManager::defaultManager(), 8);
    try {
        provider.moveToTrash(missing);
        QFAIL("the script must fail");
    } catch (const PlatformError &error) {
        // A failing script is reported in the provider's own domain with code 2, and the message
        // is Finder's own text.
        QCOMPARE(error.domain(), "Korvane.FinderTrashProvider");
        QCOMPARE(error.code(), 2);
        QCOMPARE(error.localizedDescription(),
                 "Finder got an error: Can’t get POSIX file \"" + missing.toLocalFile() + "\".");
    }
}

void TrashProvidersTest::finderErrorMessage_data()
{
    QTest::addColumn<QVariantMap>("errorInfo");
    QTest::addColumn<QString>("message");
    const QString fallback = QStringLiteral("Finder could not move the item to Trash.");
    // A non-empty text message is used as it is, and the error number plays no part. An empty
    // message, a missing one or one that is not text falls back to the fixed sentence.
    QTest::newRow("message") << QVariantMap{{AppleScript::errorMessageKey, "Not authorized to send Apple events to Finder."},
                                            {AppleScript::errorNumberKey, -1743}}
                             << "Not authorized to send Apple events to Finder.";
    QTest::newRow("empty message") << QVariantMap{{AppleScript::errorMessageKey, ""}} << fallback;
    QTest::newRow("number only") << QVariantMap{{AppleScript::errorNumberKey, -1712}} << fallback;
    QTest::newRow("message not a text") << QVariantMap{{AppleScript::errorMessageKey, 42}} << fallback;
}

void TrashProvidersTest::finderErrorMessage()
{
    QFETCH(QVariantMap, errorInfo);
    QFETCH(QString, message);
    QCOMPARE(FinderTrashProvider::finderErrorMessage(errorInfo), message);
}

KORVANE_TEST_MAIN(TrashProvidersTest)
#include "tst_trashproviders.moc"
