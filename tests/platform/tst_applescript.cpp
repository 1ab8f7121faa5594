/*
 * Tests AppleScript::compile, which accepts only the exact shape of a Finder delete script with a
 * timeout and a list of POSIX file literals, and yields the timeout and the decoded paths. Table
 * tests fix accepted and rejected sources. Randomised tests with fixed seeds check that any paths
 * written by literal round-trip, and that any edited source that still compiles is exactly the
 * canonical script rebuilt from its parts. Two tests run execute against the user's real home
 * folder and Trash.
 */
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/AppleScript.h"

#include <QDir>
#include <QRandomGenerator>

class AppleScriptTest : public QObject {
    Q_OBJECT

private slots:
    void compilesTheFinderDeleteScript_data();
    void compilesTheFinderDeleteScript();
    void rejectsEveryOtherSource_data();
    void rejectsEveryOtherSource();
    void rejectsEveryProperPrefix();
    void randomPathsComeBackExactly();
    void mutatedSourcesCompileOnlyWhenWellFormed();
    void executeMovesTheItemsIntoTheTrash();
    void executeStopsAtTheFirstMissingItem();
};

namespace {

// Whitespace is part of the grammar: the indents, newlines and single spaces must match exactly,
// as the tab and carriage-return rows show.
const QString header = QStringLiteral("with timeout of 8 seconds\n    tell application \"Finder\"\n        delete {");
const QString footer = QStringLiteral("}\n    end tell\nend timeout");

QString script(const QString &items)
{
    return header + items + footer;
}

// The literal the Finder provider writes for a path.
QString literal(QString path)
{
    // Backslashes are escaped before quotes; in the other order the backslash added for a quote
    // would itself be doubled, turning a"b into a\\"b rather than a\"b.
    path.replace("\\", "\\\\");
    path.replace("\"", "\\\"");
    // Only these two characters are escaped; a newline or accent is written raw, which compile
    // accepts.
    return "POSIX file \"" + path + "\"";
}

} // namespace

void AppleScriptTest::compilesTheFinderDeleteScript_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("timeout");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("one item") << script(R"(POSIX file "/Users/me/a b")") << qint64(8) << QStringList{"/Users/me/a b"};
    QTest::newRow("quote and backslash")
        << script(R"(POSIX file "/tmp/say \"hi\" \\ now")") << qint64(8) << QStringList{R"(/tmp/say "hi" \ now)"};
    // x\\\"y in the source decodes to x\"y: the first pair is an escaped backslash, the second an
    // escaped quote.
    QTest::newRow("escaped backslash before quote")
        << script(R"(POSIX file "/tmp/x\\\"y")") << qint64(8) << QStringList{R"(/tmp/x\"y)"};
    // The comma inside the second string is data, not a separator.
    QTest::newRow("two items") << script(R"(POSIX file "/a", POSIX file "/b, c")") << qint64(8)
                               << QStringList{"/a", "/b, c"};
    QTest::newRow("newline and accents in a path")
        << script("POSIX file \"/tmp/line\nbreak/Café\"") << qint64(8) << QStringList{"/tmp/line\nbreak/Café"};
    QTest::newRow("other timeout")
        << QString(script(R"(POSIX file "/a")")).replace("of 8 seconds", "of 120 seconds") << qint64(120)
        << QStringList{"/a"};
    // A negative timeout is parsed, not rejected, and returned as written.
    QTest::newRow("negative timeout")
        << QString(script(R"(POSIX file "/a")")).replace("of 8 seconds", "of -5 seconds") << qint64(-5)
        << QStringList{"/a"};
}

void AppleScriptTest::compilesTheFinderDeleteScript()
{
    QFETCH(QString, source);
    QFETCH(qint64, timeout);
    QFETCH(QStringList, files);
    const std::optional<AppleScript> compiled = AppleScript::compile(source);
    QVERIFY(compiled);
    QCOMPARE(compiled->timeoutSeconds(), timeout);
    QCOMPARE(compiled->posixFiles(), files);
}

void AppleScriptTest::rejectsEveryOtherSource_data()
{
    QTest::addColumn<QString>("source");
    const QString valid = script(R"(POSIX file "/a")");
    QTest::newRow("empty") << QString();
    QTest::newRow("other command") << QString(valid).replace("delete", "open");
    QTest::newRow("other application") << QString(valid).replace("\"Finder\"", "\"Terminal\"");
    QTest::newRow("do shell script") << QStringLiteral("do shell script \"rm -rf /\"");
    // Nothing may follow the closing end timeout, not even a newline.
    QTest::newRow("trailing newline") << valid + "\n";
    QTest::newRow("trailing command") << valid + "\ndo shell script \"x\"";
    QTest::newRow("unterminated string") << header + R"(POSIX file "/a)";
    QTest::newRow("unknown escape") << script(R"(POSIX file "/a\nb")");
    QTest::newRow("bare string") << script(R"("/a")");
    // The list needs at least one item and no trailing separator.
    QTest::newRow("trailing comma") << script(R"(POSIX file "/a", )");
    QTest::newRow("empty list") << script("");
    QTest::newRow("no timeout number") << QString(valid).replace("of 8 seconds", "of  seconds");
    QTest::newRow("leading zero") << QString(valid).replace("of 8 seconds", "of 08 seconds");
    // A 20-digit timeout is refused rather than wrapped.
    QTest::newRow("timeout overflow") << QString(valid).replace("of 8 seconds", "of 99999999999999999999 seconds");
    QTest::newRow("tabs for spaces") << QString(valid).replace("    tell", "\ttell");
    QTest::newRow("carriage returns") << QString(valid).replace("\n", "\r\n");
}

void AppleScriptTest::rejectsEveryOtherSource()
{
    QFETCH(QString, source);
    QVERIFY(!AppleScript::compile(source));
}

void AppleScriptTest::rejectsEveryProperPrefix()
{
    const QString valid = script(R"(POSIX file "/a \"b\"", POSIX file "/c\\d")");
    // The full source must compile first, so the loop really tests prefixes of a valid script;
    // every strict prefix, down to the empty string, must then fail.
    QVERIFY(AppleScript::compile(valid));
    for (qsizetype length = 0; length < valid.size(); ++length)
        QVERIFY2(!AppleScript::compile(valid.left(length)), qPrintable(valid.left(length)));
}

// Paths drawn from the characters that matter to the literal syntax round-trip exactly.
void AppleScriptTest::randomPathsComeBackExactly()
{
    // Backslash, quote, comma, braces, space, newline, apostrophe and a non-ASCII letter are the
    // characters the literal syntax and the list separator could misread.
    const QString alphabet = QStringLiteral("\\\"/ ,{}abé\n'");
    // A fixed seed keeps the 2000 rounds the same on every run, so a failure reproduces.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 2000; ++round) {
        QStringList paths;
        QStringList literals;
        // One to three paths, each "/" plus 0 to 11 characters, since bounded(n) returns 0 up to
        // n-1.
        const int count = 1 + random.bounded(3);
        for (int i = 0; i < count; ++i) {
            QString path = "/";
            for (int length = random.bounded(12); length > 0; --length)
                path += alphabet[random.bounded(int(alphabet.size()))];
            paths.append(path);
            literals.append(literal(path));
        }
        const std::optional<AppleScript> compiled = AppleScript::compile(script(literals.join(", ")));
        QVERIFY2(compiled, qPrintable(literals.join(", ")));
        QCOMPARE(compiled->posixFiles(), paths);
    }
}

// Random edits of a valid script: whatever compiles is exactly the script its parts make.
void AppleScriptTest::mutatedSourcesCompileOnlyWhenWellFormed()
{
    const QString valid = script(R"(POSIX file "/a \"b\"", POSIX file "/c\\d")");
    // Letters of POSIX file, digits and a minus let edits form other valid paths or timeouts, not
    // only broken sources.
    const QString alphabet = QStringLiteral("\\\" ,{}aPOSIXfile\n-0123456789");
    QRandomGenerator random(121513);
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        QString source = valid;
        for (int edits = 1 + random.bounded(3); edits > 0; --edits) {
            // Positions run up to the size, so an insert can also append at the end.
            const int at = random.bounded(int(source.size()) + 1);
            const QChar c = alphabet[random.bounded(int(alphabet.size()))];
            switch (random.bounded(3)) {
            case 0: source.insert(at, c); break;
            case 1: source.remove(at, 1); break;
            default: source.replace(at, 1, c); break;
            }
        }
        const std::optional<AppleScript> result = AppleScript::compile(source);
        if (!result)
            continue;
        ++compiled;
        QStringList literals;
        for (const QString &path : result->posixFiles())
            literals.append(literal(path));
        // The rebuilt source uses literal and the fixed header and footer, so any accepted source
        // must already be in that one canonical form; another layout or escape that compiled would
        // fail the comparison.
        QString rebuilt = script(literals.join(", "));
        // Only the timeout may differ; arg prints a negative value with its minus sign, matching
        // what was parsed.
        rebuilt.replace("of 8 seconds", QStringLiteral("of %1 seconds").arg(result->timeoutSeconds()));
        QCOMPARE(rebuilt, source);
    }
    QVERIFY(compiled > 0); // edits inside the paths and the timeout keep the script valid
}

void AppleScriptTest::executeMovesTheItemsIntoTheTrash()
{
    // Runs against the real home folder, so the items end up in the user's .Trash and stay there
    // after the test.
    TreeBuilder tree(QDir::homePath() + "/items");
    const QString odd = tree.file(R"(say "hi" \ now.txt)", "odd");
    const QString folder = tree.folder("Folder");
    const std::optional<AppleScript> compiled = AppleScript::compile(script(literal(odd) + ", " + literal(folder)));
    QVERIFY(compiled);
    // execute returns no value on success and an error map otherwise.
    QVERIFY(!compiled->execute());
    QVERIFY(!QFileInfo::exists(odd));
    QVERIFY(!QFileInfo::exists(folder));
    // The odd name arrives in the Trash unchanged, so the escaped literal reached Finder intact.
    QVERIFY(QFileInfo::exists(QDir::homePath() + R"(/.Trash/say "hi" \ now.txt)"));
    QVERIFY(QFileInfo(QDir::homePath() + "/.Trash/Folder").isDir());
}

void AppleScriptTest::executeStopsAtTheFirstMissingItem()
{
    TreeBuilder tree(QDir::homePath() + "/stops");
    const QString first = tree.file("first");
    // path only names the file; nothing is created, so the middle item is missing.
    const QString missing = tree.path("missing");
    const QString last = tree.file("last");
    const std::optional<AppleScript> compiled =
        AppleScript::compile(script(QStringList{literal(first), literal(missing), literal(last)}.join(", ")));
    QVERIFY(compiled);
    const std::optional<QVariantMap> error = compiled->execute();
    QVERIFY(error);
    // The message quotes the missing path as the source wrote it, with a typographic apostrophe.
    QCOMPARE(error->value(AppleScript::errorMessageKey).toString(),
             "Finder got an error: Can’t get POSIX file \"" + missing + "\".");
    QCOMPARE(error->value(AppleScript::errorNumberKey).toInt(), -1728);
    // Items before the failure are trashed and those after are untouched, so execution is not all
    // or nothing.
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(QFileInfo::exists(last));
}

KORVANE_TEST_MAIN(AppleScriptTest)
#include "tst_applescript.moc"
