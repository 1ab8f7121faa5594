/*
 * Tests KorvaneFormatting's text for byte counts and short dates under the C locale, set once in
 * initTestCase so separators and month names do not depend on the machine.
 */
#include "KorvaneTestMain.h"
#include "formatting/KorvaneFormatting.h"

class FormattingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Rows pin a decimal scale with rounding: 1,500 bytes gives 2 KB, 999,999 gives 1 MB rather
    // than 1000 KB, and zero reads as Zero KB rather than 0 bytes.
    void bytes_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("999 bytes") << qint64(999) << "999 bytes";
        QTest::newRow("1,000 bytes") << qint64(1000) << "1 KB";
        QTest::newRow("1,500 bytes") << qint64(1500) << "2 KB";
        QTest::newRow("999,999 bytes") << qint64(999999) << "1 MB";
        QTest::newRow("1.2 MB") << qint64(1200000) << "1.2 MB";
        QTest::newRow("whole MB") << qint64(3000000) << "3 MB";
        QTest::newRow("1.23 GB") << qint64(1234567890) << "1.23 GB";
        QTest::newRow("TB") << qint64(2500000000000) << "2.5 TB";
    }

    void bytes()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(KorvaneFormatting::bytes(count), text);
    }

    void shortDate()
    {
        QCOMPARE(KorvaneFormatting::shortDate(std::nullopt), QStringLiteral("Never"));
        // The date is checked only for its year, for giving the same text twice and for differing
        // 40 days later, which leaves the exact format free.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1772357400, Qt::UTC);
        const QString text = KorvaneFormatting::shortDate(when);
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.contains("2026"), qPrintable(text));
        QCOMPARE(KorvaneFormatting::shortDate(when), text);
        QVERIFY(KorvaneFormatting::shortDate(when.addDays(40)) != text);
    }
};

KORVANE_TEST_MAIN(FormattingTest)
#include "tst_formatting.moc"
