/*
 * Tests the model's record types, built through the SampleRecords helpers: how app and file
 * candidates get their identity, which candidates are selected by default, how confidence levels
 * order, and which raw texts map to which cases. It then checks how canonically equivalent paths
 * compare and hash, the counts and byte totals of cleanup sessions, orphan-group totals, and
 * equality of scan results.
 */
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "model/OrphanGroup.h"
#include "model/ScanResult.h"

#include <QSet>

#include <algorithm>

using namespace SampleRecords;

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void appIdentity();
    void candidateIdentityIsStandardizedPath_data();
    void candidateIdentityIsStandardizedPath();
    void defaultSelection_data();
    void defaultSelection();
    void confidenceOrder();
    void rawValuesMatchExactly();
    void canonicallyEquivalentTextsAreOneRecord();
    void sessionCounts();
    void emptyAndMissingOnlySessions();
    void orphanGroupIdentityAndTotal();
    void resultsDifferingInTimeAreNotEqual();
};

void RecordsTest::appIdentity()
{
    // An app's identity comes from its identifier, so the same identifier at another location is
    // the same app. With no identifier the identity falls back to the path, while an empty
    // identifier is kept as the identity.
    QCOMPARE(app("/Applications/Foo.app").id(), QStringLiteral("com.foo.Foo"));
    QCOMPARE(app("/Volumes/X/Foo.app").id(), app("/Applications/Foo.app").id());
    QCOMPARE(app("/Applications/Foo.app", std::nullopt).id(), QStringLiteral("/Applications/Foo.app"));
    QCOMPARE(app("/Applications/Foo.app", QString()).id(), QString());
}

void RecordsTest::candidateIdentityIsStandardizedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("displayPath");
    // Each row's path standardizes to the same identity, while displayPath keeps the text exactly
    // as given.
    QTest::newRow("plain") << "/Users/me/Library/Caches/Foo" << "/Users/me/Library/Caches/Foo";
    QTest::newRow("trailing separator") << "/Users/me/Library/Caches/Foo/" << "/Users/me/Library/Caches/Foo/";
    QTest::newRow("dot component") << "/Users/me/Library/./Caches/Foo" << "/Users/me/Library/./Caches/Foo";
    QTest::newRow("dot-dot component") << "/Users/me/Library/Logs/../Caches/Foo" << "/Users/me/Library/Logs/../Caches/Foo";
}

void RecordsTest::candidateIdentityIsStandardizedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, displayPath);
    const FileCandidate c = candidate(path);
    QCOMPARE(c.id(), QStringLiteral("/Users/me/Library/Caches/Foo"));
    QCOMPARE(c.displayPath(), displayPath);
    // The root path keeps "/" as its identity.
    QCOMPARE(candidate("/").id(), QStringLiteral("/"));
}

void RecordsTest::defaultSelection_data()
{
    QTest::addColumn<int>("confidence");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("review");
    QTest::addColumn<bool>("selected");
    // Only a high-confidence candidate that is neither blocked nor marked for review is selected
    // by default.
    QTest::newRow("high") << int(Confidence::high) << false << false << true;
    QTest::newRow("medium") << int(Confidence::medium) << false << false << false;
    QTest::newRow("high but blocked") << int(Confidence::high) << true << false << false;
    QTest::newRow("high but review") << int(Confidence::high) << false << true << false;
}

void RecordsTest::defaultSelection()
{
    QFETCH(int, confidence);
    QFETCH(bool, blocked);
    QFETCH(bool, review);
    QFETCH(bool, selected);
    const FileCandidate c(QUrl::fromLocalFile("/x"), CandidateCategory::caches, Confidence(confidence),
                          Evidence("Scanner", "r", "v"), 1, std::nullopt, blocked, review);
    QCOMPARE(c.isSelectedByDefault(), selected);
}

void RecordsTest::confidenceOrder()
{
    // Review is the lowest level and high the highest; the ordering is strict.
    QVERIFY(Confidence::review < Confidence::low);
    QVERIFY(Confidence::low < Confidence::medium);
    QVERIFY(Confidence::medium < Confidence::high);
    QVERIFY(!(Confidence::high < Confidence::high));
    QVERIFY(Confidence::high >= Confidence::high);
    QList<Confidence> list = {Confidence::low, Confidence::high, Confidence::review, Confidence::medium};
    // Sorting with std::greater puts the highest level first.
    std::sort(list.begin(), list.end(), std::greater<>());
    QCOMPARE(list, (QList<Confidence>{Confidence::high, Confidence::medium, Confidence::low, Confidence::review}));
    QCOMPARE(allCases<Confidence>(), list); // declaration order runs from high down
}

void RecordsTest::rawValuesMatchExactly()
{
    // Raw texts match case by case: "high" is no confidence.
    QCOMPARE(fromRawValue<Confidence>("High"), Confidence::high);
    QCOMPARE(fromRawValue<Confidence>("high"), std::nullopt);
    QCOMPARE(fromRawValue<CandidateCategory>("Plug-ins"), CandidateCategory::plugins);
    QCOMPARE(fromRawValue<CandidateCategory>("plugins"), std::nullopt);
    QCOMPARE(rawValue(CandidateCategory::sharedReview), QStringLiteral("Shared/Review"));
    QCOMPARE(rawValue(AppSource::appStore), QStringLiteral("Mac App Store"));
    // The case's own name is not accepted as its raw text.
    QCOMPARE(fromRawValue<ScanWarningKind>("SystemAppBlocked"), std::nullopt);
    QCOMPARE(allCases<CandidateCategory>().size(), 14);
}

void RecordsTest::canonicallyEquivalentTextsAreOneRecord()
{
    // The same name written with a precomposed é and with e plus a combining accent.
    const QString precomposed = QString::fromUtf8("/Users/me/Library/Caches/Caf\u00e9");
    const QString decomposed = QString::fromUtf8("/Users/me/Library/Caches/Cafe\u0301");
    const FileCandidate a = candidate(precomposed);
    const FileCandidate b = candidate(decomposed);
    QVERIFY(a.id() != b.id()); // each keeps its own form for the disk
    // Comparison and hashing treat the two forms as one record, so the set keeps a single entry.
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(QSet<FileCandidate>({a, b}).size(), 1);
    QVERIFY(candidate(precomposed) != candidate(precomposed + "x"));
}

void RecordsTest::sessionCounts()
{
    // Expected counts: cleaned 2 is moved 1 plus emptied 1, and issues 3 is failed 1 plus skipped
    // 2.
    const CleanupSession s = sessionWithEveryStatus();
    QCOMPARE(s.movedCount(), 1);
    QCOMPARE(s.emptiedCount(), 1);
    QCOMPARE(s.cleanedCount(), 2);
    QCOMPARE(s.failedCount(), 1);
    QCOMPARE(s.skippedCount(), 2);
    QCOMPARE(s.issueCount(), 3);
    QVERIFY(s.hasIssues());
    QCOMPARE(s.totalMovedBytes(), 1250);
}

void RecordsTest::emptyAndMissingOnlySessions()
{
    // With no items every count and the moved-byte total are zero.
    const CleanupSession empty(QUuid::createUuid(), app(), QDateTime::currentDateTimeUtc(),
                               QDateTime::currentDateTimeUtc(), {});
    QCOMPARE(empty.cleanedCount(), 0);
    QCOMPARE(empty.issueCount(), 0);
    QVERIFY(!empty.hasIssues());
    QCOMPARE(empty.totalMovedBytes(), 0);

    const CleanupSession missing(QUuid::createUuid(), app(), QDateTime::currentDateTimeUtc(),
                                 QDateTime::currentDateTimeUtc(),
                                 {item(candidate("/a"), CleanupItemStatus::skippedMissing)});
    // A single item skipped as missing is enough to give the session issues, though nothing was
    // cleaned.
    QVERIFY(missing.hasIssues());
    QCOMPARE(missing.cleanedCount(), 0);
}

void RecordsTest::orphanGroupIdentityAndTotal()
{
    // The total sums the candidates' sizes, 100 + 0 + 4096 = 4196, and an empty group totals 0.
    const OrphanGroup group("com.gone.App", {candidate("/a", 100), candidate("/b", 0), candidate("/c", 4096)});
    QCOMPARE(group.id(), QStringLiteral("com.gone.App"));
    QCOMPARE(group.totalBytes(), 4196);
    QCOMPARE(OrphanGroup("x", {}).totalBytes(), 0);
}

void RecordsTest::resultsDifferingInTimeAreNotEqual()
{
    const QUuid id = QUuid::createUuid();
    // The same warning, with the same id, goes into every result, so only the time differs.
    const ScanWarning warning(id, ScanWarningKind::systemAppBlocked, "w");
    const ScanResult a(app(), date("2026-03-01T10:00:00Z"), {candidate("/a")}, {warning});
    const ScanResult b(app(), date("2026-03-01T10:00:00Z"), {candidate("/a")}, {warning});
    const ScanResult c(app(), date("2026-03-01T10:00:01Z"), {candidate("/a")}, {warning});
    // Results with equal contents are equal and hash alike; moving the time by one second makes
    // them differ.
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(a != c);
}

KORVANE_TEST_MAIN(RecordsTest)
#include "tst_records.moc"
