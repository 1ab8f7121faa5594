/*
 * Tests that UnicodeText treats the precomposed and decomposed spellings of the same text as
 * equal, both for single strings and for sets of strings. It also checks that canonicalHash gives
 * equal texts equal hashes, as hashing containers need. A plain QString comparison tells the two
 * spellings apart, which is why these helpers exist.
 */
#include "KorvaneTestMain.h"
#include "platform/UnicodeText.h"

class UnicodeTextTest : public QObject {
    Q_OBJECT

private slots:
    void precomposedAndDecomposedAreOneText()
    {
        const QString precomposed = QString::fromUtf8("Caf\u00e9");
        const QString decomposed = QString::fromUtf8("Cafe\u0301");
        QVERIFY(precomposed != decomposed);
        QVERIFY(UnicodeText::canonicallyEqual(precomposed, decomposed));
        QCOMPARE(UnicodeText::canonicalHash(precomposed), UnicodeText::canonicalHash(decomposed));
        // Canonical equality does not fold case or drop accents, so Café and cafe still differ.
        QVERIFY(!UnicodeText::canonicallyEqual(precomposed, QStringLiteral("cafe")));
    }

    void setsCompareAsSetsOfCanonicalTexts()
    {
        const QSet<QString> a{QString::fromUtf8("Caf\u00e9"), QStringLiteral("x")};
        const QSet<QString> b{QStringLiteral("x"), QString::fromUtf8("Cafe\u0301")};
        QVERIFY(UnicodeText::canonicallyEqual(a, b));
        QCOMPARE(UnicodeText::canonicalHash(a), UnicodeText::canonicalHash(b));
        // A set that lacks the accented member is unequal, even though the one member it has
        // matches.
        QVERIFY(!UnicodeText::canonicallyEqual(a, QSet<QString>{QStringLiteral("x")}));
    }
};

KORVANE_TEST_MAIN(UnicodeTextTest)
#include "tst_unicodetext.moc"
