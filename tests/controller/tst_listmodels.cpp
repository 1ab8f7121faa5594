/*
 * Checks the list models behind the views (candidates, orphan groups, installed apps and cleanup
 * history) through their roles and their change signals. Each test wraps a model in
 * QAbstractItemModelTester in QtTest mode, so any structural inconsistency fails the test. It
 * fills the model with replaceRows and reads values by role name through roleValue, or memberValue
 * for child rows under a group. ModelChangeLog records the signals a change emits as entries like
 * "insert 1-2", "remove 4-4", "change 0-0" or "reset", and the tests compare these lists with the
 * expected ones.
 */
#include "KorvaneTestMain.h"
#include "ModelChangeLog.h"
#include "controller/AppListModel.h"
#include "controller/CandidateListModel.h"
#include "controller/CleanupSessionListModel.h"
#include "controller/OrphanGroupListModel.h"
#include "formatting/KorvaneFormatting.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Defaults make a plain row: 10 bytes, not blocked, not under review, caches category, low
// confidence, and fixed evidence naming the path.
FileCandidate candidate(const QString &path, qint64 size = 10, bool blocked = false, bool review = false,
                        CandidateCategory category = CandidateCategory::caches,
                        Confidence confidence = Confidence::low)
{
    return FileCandidate(QUrl::fromLocalFile(path), category, confidence,
                         Evidence(QStringLiteral("Scanner"), QStringLiteral("Matches the name."), path), size,
                         std::nullopt, blocked, review);
}

// One candidate per letter, at "/x/<letter>"; an upper-case letter marks a changed size.
QList<FileCandidate> candidates(const QString &letters)
{
    QList<FileCandidate> list;
    for (const QChar letter : letters)
        list.append(candidate(QStringLiteral("/x/") + letter.toLower(), letter.isUpper() ? 99 : 10));
    return list;
}

AppRecord app(const QString &name, const std::optional<QString> &identifier, qint64 size)
{
    // Every app comes from Homebrew and lives at /Applications/<name>.app; only name, identifier
    // and size vary.
    return AppRecord(name, QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app")),
                     identifier, std::nullopt, std::nullopt, std::nullopt, std::nullopt, size, std::nullopt,
                     {}, AppSource::homebrew, false, false, false);
}

QVariant roleValue(const QAbstractItemModel &model, int row, const char *roleName)
{
    const QHash<int, QByteArray> names = model.roleNames();
    // An unknown role name gives -1 and an invalid QVariant, so a misspelled name fails the
    // comparison instead of reading some other role.
    const int role = names.key(roleName, -1);
    return role < 0 ? QVariant() : model.data(model.index(row, 0), role);
}

// The same of a member row: the row `member` below the group's row `group`.
QVariant memberValue(const QAbstractItemModel &model, int group, int member, const char *roleName)
{
    const int role = model.roleNames().key(roleName, -1);
    return role < 0 ? QVariant() : model.data(model.index(member, 0, model.index(group, 0)), role);
}

} // namespace

class ListModelsTest : public QObject {
    Q_OBJECT

private slots:
    void replacingRows_data();
    void replacingRows();
    void candidateRows();
    void candidateSelectionChangesItsRows();
    void orphanGroupRows();
    void orphanSelectionChangesItsGroups();
    void appRows();
    void historyItemRows_data();
    void historyItemRows();
};

// Each row replaces the before letters with the after letters and lists the signals expected.
// "filtered" (abcde to ad) removes e at row 4 first and then b and c at rows 1-2, so the later
// removal does not shift the earlier range. "filter lifted" inserts in ascending order because
// each range is numbered in the final list. "removed and changed" (abc to aC) removes b, then c,
// now on row 1, is changed. A change of order, or no shared rows, gives a single reset.
void ListModelsTest::replacingRows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("unchanged") << "abc" << "abc" << QStringList();
    QTest::newRow("one record changed") << "abc" << "aBc" << QStringList{"change 1-1"};
    QTest::newRow("filtered") << "abcde" << "ad" << QStringList{"remove 4-4", "remove 1-2"};
    QTest::newRow("filter lifted") << "ad" << "abcde" << QStringList{"insert 1-2", "insert 4-4"};
    QTest::newRow("inserted first") << "bc" << "abc" << QStringList{"insert 0-0"};
    QTest::newRow("removed and changed") << "abc" << "aC" << QStringList{"remove 1-1", "change 1-1"};
    QTest::newRow("filled") << "" << "ab" << QStringList{"insert 0-1"};
    QTest::newRow("emptied") << "ab" << "" << QStringList{"remove 0-1"};
    QTest::newRow("reordered") << "abc" << "acb" << QStringList{"reset"};
    QTest::newRow("wholly new") << "ab" << "cd" << QStringList{"reset"};
}

void ListModelsTest::replacingRows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, changes);

    // An empty home path; abbreviation plays no part here.
    CandidateListModel model(QString{});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first fill happens before the log is attached, so only the second replacement is
    // recorded.
    model.replaceRows(candidates(before));
    ModelChangeLog log(&model);
    model.replaceRows(candidates(after));
    QCOMPARE(log.entries, changes);
    QCOMPARE(model.rows(), candidates(after));
    // The sizeBytes role has to follow the new rows, including the 99-byte ones a change brought
    // in.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(roleValue(model, row, "sizeBytes").toLongLong(), model.rows().at(row).sizeBytes());

    // Rows found by identity after the change: each one replaced on its own row.
    log.entries.clear();
    QStringList replaced;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString path = model.rows().at(row).url().toLocalFile();
        // Rebuilding a candidate for an existing path finds that row, returns true and emits a
        // change for that one row only.
        QVERIFY(model.replaceRow(candidate(path, 77)));
        replaced.append(QStringLiteral("change %1-%1").arg(row));
    }
    QCOMPARE(log.entries, replaced);
    // A path with no row gives false.
    QVERIFY(!model.replaceRow(candidate(QStringLiteral("/x/z"), 77)));
}

void ListModelsTest::candidateRows()
{
    // With this home path, paths under it are shown starting with "~".
    CandidateListModel model(QStringLiteral("/home/ann"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.replaceRows({candidate(QStringLiteral("/home/ann/Applications/Foo.app"), 2500, false, true,
                                 CandidateCategory::preferences, Confidence::high),
                       candidate(QStringLiteral("/Library/Foo.APP"), 0, true, false),
                       candidate(QStringLiteral("/home/ann/Library/Caches/com.foo.plist"))});

    QCOMPARE(roleValue(model, 0, "name").toString(), QStringLiteral("Foo"));
    QCOMPARE(roleValue(model, 1, "name").toString(), QStringLiteral("Foo.APP")); // only "app" is cut
    QCOMPARE(roleValue(model, 2, "name").toString(), QStringLiteral("com.foo.plist"));
    QCOMPARE(roleValue(model, 0, "fileName").toString(), QStringLiteral("Foo.app"));
    QCOMPARE(roleValue(model, 0, "path").toString(), QStringLiteral("/home/ann/Applications/Foo.app"));
    QCOMPARE(roleValue(model, 0, "abbreviatedPath").toString(), QStringLiteral("~/Applications/Foo.app"));
    QCOMPARE(roleValue(model, 1, "abbreviatedPath").toString(), QStringLiteral("/Library/Foo.APP"));
    QCOMPARE(roleValue(model, 0, "sizeText").toString(), KorvaneFormatting::bytes(2500));
    // Zero bytes read "Zero KB", not a formatted 0.
    QCOMPARE(roleValue(model, 1, "sizeText").toString(), QStringLiteral("Zero KB"));
    QCOMPARE(roleValue(model, 0, "category").toString(), QStringLiteral("Preferences"));
    QCOMPARE(roleValue(model, 0, "confidence").toString(), QStringLiteral("High"));
    QCOMPARE(roleValue(model, 2, "confidence").toString(), QStringLiteral("Low"));
    QCOMPARE(roleValue(model, 0, "reason").toString(), QStringLiteral("Matches the name."));
    // Help text is three lines: category · confidence, then the reason, then the full path.
    QCOMPARE(roleValue(model, 0, "helpText").toString(),
             QStringLiteral("Preferences \u00b7 High\nMatches the name.\n/home/ann/Applications/Foo.app"));
    QCOMPARE(roleValue(model, 0, "review").toBool(), true);
    QCOMPARE(roleValue(model, 0, "blocked").toBool(), false);
    QCOMPARE(roleValue(model, 1, "blocked").toBool(), true);
    QCOMPARE(roleValue(model, 0, "selected").toBool(), false);

    // No home folder known: paths stay whole.
    CandidateListModel homeless(QString{});
    homeless.replaceRows(candidates(QStringLiteral("a")));
    QCOMPARE(roleValue(homeless, 0, "abbreviatedPath").toString(), QStringLiteral("/x/a"));
}

void ListModelsTest::candidateSelectionChangesItsRows()
{
    CandidateListModel model(QString{});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<FileCandidate> rows = candidates(QStringLiteral("abcd"));
    model.replaceRows(rows);
    model.setSelectedIDs({rows[0].id(), rows[1].id()});
    ModelChangeLog log(&model);
    // Going from {a, b} to {b, d}, only rows whose selected flag flips (a at 0 and d at 3) are
    // reported, in row order. b stays selected and gets no signal.
    model.setSelectedIDs({rows[1].id(), rows[3].id()});
    QCOMPARE(log.entries, (QStringList{"change 0-0", "change 3-3"}));
    QCOMPARE(roleValue(model, 0, "selected").toBool(), false);
    QCOMPARE(roleValue(model, 1, "selected").toBool(), true);
    QCOMPARE(roleValue(model, 3, "selected").toBool(), true);
}

void ListModelsTest::orphanGroupRows()
{
    OrphanGroupListModel model(QStringLiteral("/home/ann"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const FileCandidate blocked = candidate(QStringLiteral("/Library/Locked"), 5, true);
    const FileCandidate prefs = candidate(QStringLiteral("/home/ann/Library/Preferences/com.gone.plist"), 7);
    model.replaceRows({OrphanGroup(QStringLiteral("com.gone"), {blocked, prefs}),
                       OrphanGroup(QStringLiteral("com.locked"), {blocked}),
                       OrphanGroup(QStringLiteral("com.empty"), {})});

    QCOMPARE(roleValue(model, 0, "displayName").toString(), QStringLiteral("com.gone"));
    // The count and the total (5 + 7 = 12 bytes) include the blocked member.
    QCOMPARE(roleValue(model, 0, "countText").toString(), QStringLiteral("2 review items"));
    QCOMPARE(roleValue(model, 1, "countText").toString(), QStringLiteral("1 review item"));
    QCOMPARE(roleValue(model, 2, "countText").toString(), QStringLiteral("0 review items"));
    QCOMPARE(roleValue(model, 0, "totalBytes").toLongLong(), 12);
    QCOMPARE(roleValue(model, 0, "sizeText").toString(), KorvaneFormatting::bytes(12));
    // By these rows, a group can be selected only when it has a member that is not blocked; a
    // group with only a blocked member, or an empty one, cannot.
    QCOMPARE(roleValue(model, 0, "selectable").toBool(), true);
    QCOMPARE(roleValue(model, 1, "selectable").toBool(), false);
    QCOMPARE(roleValue(model, 2, "selectable").toBool(), false);

    // The leftovers are the group's members; they have none of their own.
    QCOMPARE(model.rowCount(model.index(0, 0)), 2);
    QCOMPARE(model.rowCount(model.index(2, 0)), 0);
    QCOMPARE(model.rowCount(model.index(1, 0, model.index(0, 0))), 0);
    QCOMPARE(memberValue(model, 0, 1, "candidateId").toString(), prefs.id());
    QCOMPARE(memberValue(model, 0, 1, "fileName").toString(), QStringLiteral("com.gone.plist"));
    QCOMPARE(memberValue(model, 0, 1, "abbreviatedPath").toString(), QStringLiteral("~/Library/Preferences/com.gone.plist"));
    // "Caches" comes from the candidate helper's default category.
    QCOMPARE(memberValue(model, 0, 1, "category").toString(), QStringLiteral("Caches"));
    QCOMPARE(memberValue(model, 0, 1, "blocked").toBool(), false);
    QCOMPARE(memberValue(model, 0, 0, "blocked").toBool(), true);
}

void ListModelsTest::orphanSelectionChangesItsGroups()
{
    OrphanGroupListModel model(QString{});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const FileCandidate blocked = candidate(QStringLiteral("/Library/Locked"), 5, true);
    const FileCandidate a = candidate(QStringLiteral("/x/a"));
    const FileCandidate b = candidate(QStringLiteral("/x/b"));
    const FileCandidate c = candidate(QStringLiteral("/x/c"));
    model.replaceRows({OrphanGroup(QStringLiteral("one"), {blocked, a}), OrphanGroup(QStringLiteral("two"), {b, c}),
                       OrphanGroup(QStringLiteral("three"), {blocked})});
    ModelChangeLog log(&model);

    // Each changed leftover's row (a member of its group's row), then a group whose box changed.
    model.setSelectedIDs({a.id(), b.id()});
    QCOMPARE(log.entries, (QStringList{"change 1-1", "change 0-0", "change 0-0"}));
    QCOMPARE(roleValue(model, 0, "selected").toBool(), true); // its blocked leftover does not count
    QCOMPARE(roleValue(model, 1, "selected").toBool(), false);
    QCOMPARE(roleValue(model, 2, "selected").toBool(), false);
    QCOMPARE(memberValue(model, 1, 0, "selected").toBool(), true);
    QCOMPARE(memberValue(model, 1, 1, "selected").toBool(), false);

    log.entries.clear();
    model.setSelectedIDs({a.id(), b.id(), c.id()});
    // Adding c changes member 1 of group 1, then group 1's own box, since all its members are now
    // selected.
    QCOMPARE(log.entries, (QStringList{"change 1-1", "change 1-1"}));
    QCOMPARE(roleValue(model, 1, "selected").toBool(), true);
}

void ListModelsTest::appRows()
{
    AppListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.replaceRows({app(QStringLiteral("Alpha"), QStringLiteral("com.alpha"), 0),
                       app(QStringLiteral("Beta"), std::nullopt, 1), app(QStringLiteral("Gamma"), QString(), -4)});

    QCOMPARE(roleValue(model, 0, "name").toString(), QStringLiteral("Alpha"));
    QCOMPARE(roleValue(model, 0, "detailText").toString(), QStringLiteral("com.alpha"));
    // Without an identifier, the detail text falls back to the bundle's path.
    QCOMPARE(roleValue(model, 1, "detailText").toString(), QStringLiteral("/Applications/Beta.app"));
    QCOMPARE(roleValue(model, 1, "path").toString(), QStringLiteral("/Applications/Beta.app"));
    // By these rows, a size of 0 or below reads "Calculating..." and a size of 1 reads "1 byte".
    QCOMPARE(roleValue(model, 0, "sizeText").toString(), QStringLiteral("Calculating..."));
    QCOMPARE(roleValue(model, 1, "sizeText").toString(), QStringLiteral("1 byte"));
    QCOMPARE(roleValue(model, 2, "sizeText").toString(), QStringLiteral("Calculating..."));
    QCOMPARE(roleValue(model, 0, "source").toString(), QStringLiteral("Homebrew"));
    QCOMPARE(roleValue(model, 0, "appId").toString(), QStringLiteral("com.alpha"));
    // No architectures read "Unknown" and no modification date reads "Never"; the second fill
    // shows both once they are set.
    QCOMPARE(roleValue(model, 0, "architecturesText").toString(), QStringLiteral("Unknown"));
    QCOMPARE(roleValue(model, 0, "modifiedText").toString(), QStringLiteral("Never"));

    const QDateTime modified(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC);
    model.replaceRows({AppRecord(QStringLiteral("Alpha"), QUrl::fromLocalFile(QStringLiteral("/Applications/Alpha.app")),
                                 QStringLiteral("com.alpha"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 0, modified, {QStringLiteral("arm64"), QStringLiteral("x86_64")},
                                 AppSource::directDownload, false, false, false)});
    QCOMPARE(roleValue(model, 0, "architecturesText").toString(), QStringLiteral("arm64, x86_64"));
    QCOMPARE(roleValue(model, 0, "modifiedText").toString(), KorvaneFormatting::shortDate(modified));
}

// Rules the rows pin down: a known Trash location gives "Trash: <path>" and wins over an error
// text. Without a location, the error text is used. An emptied item with neither gets the fixed
// container note. Other statuses with neither show nothing. messageIsTrashPath is true only for
// the Trash text. Symbol and color follow the status alone.
void ListModelsTest::historyItemRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("trashed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isTrashPath");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("color");

    const QString note = QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder.");
    QTest::newRow("moved") << int(CleanupItemStatus::movedToTrash) << "/t/a" << "" << "Trash: /t/a" << true
                           << "checkmark.circle" << "green";
    QTest::newRow("moved, location unknown") << int(CleanupItemStatus::movedToTrash) << "" << "" << "" << false
                                             << "checkmark.circle" << "green";
    QTest::newRow("emptied with a location") << int(CleanupItemStatus::emptiedToTrash) << "/t/a" << "kept"
                                             << "Trash: /t/a" << true << "checkmark.circle" << "green";
    QTest::newRow("emptied with a message") << int(CleanupItemStatus::emptiedToTrash) << "" << "kept" << "kept"
                                            << false << "checkmark.circle" << "green";
    QTest::newRow("emptied") << int(CleanupItemStatus::emptiedToTrash) << "" << "" << note << false
                             << "checkmark.circle" << "green";
    QTest::newRow("blocked") << int(CleanupItemStatus::skippedBlocked) << "" << "Protected." << "Protected." << false
                             << "lock.fill" << "red";
    QTest::newRow("missing") << int(CleanupItemStatus::skippedMissing) << "" << "" << "" << false
                             << "questionmark.circle" << "secondary";
    QTest::newRow("failed") << int(CleanupItemStatus::failed) << "" << "Denied." << "Denied." << false
                            << "xmark.octagon" << "orange";
}

void ListModelsTest::historyItemRows()
{
    QFETCH(int, status);
    QFETCH(QString, trashed);
    QFETCH(QString, error);
    QFETCH(QString, message);
    QFETCH(bool, isTrashPath);
    QFETCH(QString, symbol);
    QFETCH(QString, color);

    // Empty trashed and error columns become nullopt, which is how the rows express "no location"
    // and "no message".
    const CleanupHistoryItem item(QUuid::createUuid(), candidate(QStringLiteral("/x/a"), 30),
                                  QUrl::fromLocalFile(QStringLiteral("/x/a")),
                                  trashed.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(trashed)),
                                  CleanupItemStatus(status), error.isEmpty() ? std::nullopt : std::optional(error));
    const CleanupSession session(QUuid::createUuid(), app(QStringLiteral("Alpha"), QStringLiteral("com.alpha"), 0),
                                 QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), {item});
    CleanupSessionListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.replaceRows({session});

    QCOMPARE(roleValue(model, 0, "sessionId").toString(), session.idText());
    QCOMPARE(roleValue(model, 0, "name").toString(), QStringLiteral("Alpha"));
    QCOMPARE(roleValue(model, 0, "appPath").toString(), QStringLiteral("/Applications/Alpha.app"));
    QCOMPARE(roleValue(model, 0, "dateText").toString(), KorvaneFormatting::shortDate(session.completedAt()));
    // The session's size text is its total moved bytes, formatted.
    QCOMPARE(roleValue(model, 0, "sizeText").toString(), KorvaneFormatting::bytes(session.totalMovedBytes()));
    // The item is the session's member row.
    QCOMPARE(model.rowCount(model.index(0, 0)), 1);
    QCOMPARE(memberValue(model, 0, 0, "itemId").toString(), item.idText());
    QCOMPARE(memberValue(model, 0, 0, "path").toString(), QStringLiteral("/x/a"));
    // Status is exposed as the status's raw value text.
    QCOMPARE(memberValue(model, 0, 0, "status").toString(), rawValue(CleanupItemStatus(status)));
    QCOMPARE(memberValue(model, 0, 0, "message").toString(), message);
    QCOMPARE(memberValue(model, 0, 0, "messageIsTrashPath").toBool(), isTrashPath);
    QCOMPARE(memberValue(model, 0, 0, "symbol").toString(), symbol);
    QCOMPARE(memberValue(model, 0, 0, "symbolColor").toString(), color);
}

KORVANE_TEST_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
