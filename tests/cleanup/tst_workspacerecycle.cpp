/*
 * Tests WorkspaceRecycleTrashProvider, which sends all its items to a Workspace in one recycle
 * request and turns the completion's map of new URLs into Moves. ScriptedWorkspace counts requests
 * and records their URLs. It can run the real recycle or report at once without moving, and it can
 * replace the reported map or the error. The tests check that there is one request per batch and
 * none for an empty list, and that a reported location is preferred. When the map is empty, the
 * provider falls back to the item's name in the Trash. A completion error fails the whole batch
 * even after items moved.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "cleanup/WorkspaceRecycleTrashProvider.h"

#include <QDir>
#include <QTemporaryDir>

class WorkspaceRecycleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void movesEveryItemInOneRequest();
    void emptyListMakesNoRequest();
    void reportedLocationWinsOverTheTrashName();
    void goneButUnreportedFallsBackToTheTrashName();
    void completionErrorFailsTheWholeRequest();

private:
    QString trashPath() const { return QDir::homePath() + "/.Trash"; }
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<TreeBuilder> m_tree;
};

namespace {

// A workspace that reports what a test tells it to, after the real recycle has moved
// the items on its worker thread, or at once without moving anything.
class ScriptedWorkspace : public Workspace {
public:
    int requests = 0;
    QList<QUrl> lastURLs;
    bool moveForReal = true;
    // When set, this map replaces whatever the real recycle reported, even when it is empty.
    std::optional<QHash<QUrl, QUrl>> reported;
    // When set, this error replaces the real one, whether or not the real recycle failed.
    std::optional<PlatformError> error;

    void recycle(const QList<QUrl> &urls, RecycleCompletion completion) override
    {
        ++requests;
        lastURLs = urls;
        // The lambda captures completion by value, because the real recycle calls report later
        // from its worker thread.
        const auto report = [this, completion](const QHash<QUrl, QUrl> &newURLs,
                                               const std::optional<PlatformError> &realError) {
            completion(reported.value_or(newURLs), error ? error : realError);
        };
        if (moveForReal)
            Workspace::recycle(urls, report);
        else
            report({}, std::nullopt);
    }
};

} // namespace

void WorkspaceRecycleTest::init()
{
    QDir(trashPath()).removeRecursively();
    m_root = std::make_unique<QTemporaryDir>(QDir::homePath() + "/items-XXXXXX");
    m_tree = std::make_unique<TreeBuilder>(m_root->path());
}

void WorkspaceRecycleTest::movesEveryItemInOneRequest()
{
    auto workspace = std::make_shared<ScriptedWorkspace>();
    WorkspaceRecycleTrashProvider provider(workspace, FileManager::defaultManager());
    const QUrl file = QUrl::fromLocalFile(m_tree->file("a.plist"));
    const QUrl folder = QUrl::fromLocalFile(m_tree->folder("Caches") + "/");
    const WorkspaceRecycleTrashProvider::Moves moves = provider.moveToTrash(QList<QUrl>{file, folder});
    // Both items go into a single request, in the order they were given.
    QCOMPARE(workspace->requests, 1);
    QCOMPARE(workspace->lastURLs, (QList<QUrl>{file, folder}));
    QCOMPARE(moves.size(), 2);
    QCOMPARE(moves.value(file), QUrl::fromLocalFile(trashPath() + "/a.plist"));
    QCOMPARE(moves.value(folder), QUrl::fromLocalFile(trashPath() + "/Caches/"));

    // The real shared workspace, one item.
    WorkspaceRecycleTrashProvider shared(Workspace::sharedWorkspace(), FileManager::defaultManager());
    const QUrl single = QUrl::fromLocalFile(m_tree->file("single.log"));
    QCOMPARE(shared.moveToTrash(single), QUrl::fromLocalFile(trashPath() + "/single.log"));
}

void WorkspaceRecycleTest::emptyListMakesNoRequest()
{
    auto workspace = std::make_shared<ScriptedWorkspace>();
    WorkspaceRecycleTrashProvider provider(workspace, FileManager::defaultManager());
    QVERIFY(provider.moveToTrash(QList<QUrl>{}).isEmpty());
    QCOMPARE(workspace->requests, 0);
}

void WorkspaceRecycleTest::reportedLocationWinsOverTheTrashName()
{
    // The older prefs.plist occupies the plain name, so the real recycle stores the new file as
    // "prefs 2.plist". The reported URL must be returned rather than the plain name, which holds
    // the older file.
    TreeBuilder(trashPath()).file("prefs.plist", "older");
    auto workspace = std::make_shared<ScriptedWorkspace>();
    WorkspaceRecycleTrashProvider provider(workspace, FileManager::defaultManager());
    const QUrl url = QUrl::fromLocalFile(m_tree->file("prefs.plist", "newer"));
    QCOMPARE(provider.moveToTrash(url), QUrl::fromLocalFile(trashPath() + "/prefs 2.plist"));
}

void WorkspaceRecycleTest::goneButUnreportedFallsBackToTheTrashName()
{
    auto workspace = std::make_shared<ScriptedWorkspace>();
    // An empty report makes the provider look for each moved item under its own name in the Trash.
    workspace->reported = QHash<QUrl, QUrl>{};
    WorkspaceRecycleTrashProvider provider(workspace, FileManager::defaultManager());
    const QUrl found = QUrl::fromLocalFile(m_tree->file("found.plist"));
    QCOMPARE(provider.moveToTrash(QList<QUrl>{found}).value(found),
             QUrl::fromLocalFile(trashPath() + "/found.plist"));

    // Gone, unreported and not found under its name in this file manager's Trash: no entry.
    const QTemporaryDir otherHome;
    auto fileManager = std::make_shared<FailingFileManager>();
    // This manager's home has no .Trash holding lost.plist, so the fallback finds nothing even
    // though the real recycle moved the file.
    fileManager->home = otherHome.path();
    WorkspaceRecycleTrashProvider elsewhere(workspace, fileManager);
    const QUrl lost = QUrl::fromLocalFile(m_tree->file("lost.plist"));
    QVERIFY(elsewhere.moveToTrash(QList<QUrl>{lost}).isEmpty());
    QVERIFY(!QFileInfo::exists(lost.toLocalFile()));

    // Still in place: no entry, and none through the one-item operation.
    workspace->moveForReal = false;
    const QUrl left = QUrl::fromLocalFile(m_tree->file("left.plist"));
    QVERIFY(provider.moveToTrash(QList<QUrl>{left}).isEmpty());
    QCOMPARE(provider.moveToTrash(left), std::nullopt);
}

void WorkspaceRecycleTest::completionErrorFailsTheWholeRequest()
{
    auto workspace = std::make_shared<ScriptedWorkspace>();
    // The real recycle still moves both files, and then this error is reported for the batch.
    workspace->error = PlatformError(PlatformError::cocoaDomain, 513, "“b.plist” couldn’t be moved.");
    WorkspaceRecycleTrashProvider provider(workspace, FileManager::defaultManager());
    const QUrl a = QUrl::fromLocalFile(m_tree->file("a.plist"));
    const QUrl b = QUrl::fromLocalFile(m_tree->file("b.plist"));
    try {
        provider.moveToTrash(QList<QUrl>{a, b});
        QFAIL("the request must fail");
    } catch (const PlatformError &error) {
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), 513);
        QCOMPARE(error.localizedDescription(), "“b.plist” couldn’t be moved.");
    }
    QVERIFY(!QFileInfo::exists(a.toLocalFile())); // moved, yet the request failed as a whole
}

KORVANE_TEST_MAIN(WorkspaceRecycleTest)
#include "tst_workspacerecycle.moc"
