/*
 * Tests the deletion-safety rules in AppSafetyPolicy and the name matching in KorvaneNameMatching,
 * using Qt Test's data-driven style. Each `_data` slot builds named rows of inputs and expected
 * results. The slot of the same name then fetches one row at a time and compares the library's
 * answer with the expectation. Two helpers turn row values into arguments: `app` builds an
 * AppRecord and `keyOf` builds an optional match key. Row names state the rule each case pins
 * down.
 */
#include "KorvaneTestMain.h"
#include "scanning/AppSafetyPolicy.h"
#include "scanning/KorvaneNameMatching.h"

#include <QDir>

namespace {

using OptionalText = std::optional<QString>;

// Builds an AppRecord with the fixed name "App" and the path converted to a file URL. Only the
// bundle identifier, source and `flaggedSystem` come from the row. Every other argument is a fixed
// empty, zero or false value, so rows differ only in the fields the system-app rule might read.
AppRecord app(const QString &path, const OptionalText &bundleIdentifier, AppSource source,
              bool flaggedSystem = false)
{
    return AppRecord(QStringLiteral("App"), QUrl::fromLocalFile(path), bundleIdentifier, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, {}, source, false,
                     flaggedSystem, false);
}

// Keeps an absent identifier absent instead of matching an empty string. Rows written as
// `OptionalText()` therefore exercise the no-identifier path. A row such as ".." exercises an
// identifier whose key normalises to nothing.
std::optional<KorvaneNameMatching::MatchKey> keyOf(const OptionalText &text)
{
    if (!text)
        return std::nullopt;
    return KorvaneNameMatching::matchKey(*text);
}

} // namespace

// These declarations let `std::optional<QString>` and the two enums be used as `QTest::addColumn`
// types and fetched with `QFETCH`.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(AppSource)
Q_DECLARE_METATYPE(CandidateCategory)

class SafetyPolicyTest : public QObject {
    Q_OBJECT

private slots:
    void blockedPrefixesInOrder();
    void protectedDeletionTargets_data();
    void protectedDeletionTargets();
    void systemApps_data();
    void systemApps();
    void manualReview_data();
    void manualReview();
    void normalization_data();
    void normalization();
    void exactOrBundleMatch_data();
    void exactOrBundleMatch();
    void fuzzyMatch_data();
    void fuzzyMatch();
    void displayName_data();
    void displayName();
};

// QStringList equality compares element by element, so this fails if the prefixes are reordered,
// not only if one is added or removed.
void SafetyPolicyTest::blockedPrefixesInOrder()
{
    QCOMPARE(AppSafetyPolicy::blockedPathPrefixes(),
             (QStringList{"/System", "/bin", "/sbin", "/usr/bin", "/usr/sbin", "/private/var/db",
                          "/Library/Apple", "/Library/SystemExtensions"}));
}

// The rows show that a prefix protects itself and everything below it, but only at whole path
// components. "/SystemX", "/binaries" and "/Library/AppleThing" are not protected, and
// "/usr/local/bin" is not under "/usr/bin". Paths are cleaned before matching:
// "/Applications/../System/x" becomes "/System/x" and is protected, while "/usr/bin/../lib/x"
// becomes "/usr/lib/x" and is not. The comparison is case-sensitive, and "/" itself is not
// protected.
void SafetyPolicyTest::protectedDeletionTargets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isProtected");
    QTest::newRow("/System itself") << "/System" << true;
    QTest::newRow("Finder") << "/System/Library/CoreServices/Finder.app" << true;
    QTest::newRow("sshd") << "/usr/sbin/sshd" << true;
    QTest::newRow("/bin/ls") << "/bin/ls" << true;
    QTest::newRow("/sbin itself") << "/sbin" << true;
    QTest::newRow("receipt") << "/private/var/db/receipts/com.foo.bar.bom" << true;
    QTest::newRow("/Library/Apple below") << "/Library/Apple/System/Library" << true;
    QTest::newRow("system extension") << "/Library/SystemExtensions/X" << true;
    QTest::newRow("trailing slash") << "/usr/bin/" << true;
    QTest::newRow("dot component") << "/usr/./bin/tool" << true;
    QTest::newRow("sibling /SystemX") << "/SystemX" << false;
    QTest::newRow("sibling /binaries") << "/binaries" << false;
    QTest::newRow("sibling /Library/AppleThing") << "/Library/AppleThing" << false;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin/tool" << false;
    QTest::newRow("application support") << "/Library/Application Support/Foo" << false;
    QTest::newRow("dot-dot leaves /usr/bin") << "/usr/bin/../lib/x" << false;
    QTest::newRow("dot-dot into /System") << "/Applications/../System/x" << true;
    QTest::newRow("case differs") << "/system/Library" << false;
    QTest::newRow("root") << "/" << false;
}

void SafetyPolicyTest::protectedDeletionTargets()
{
    QFETCH(QString, path);
    QFETCH(bool, isProtected);
    QCOMPARE(AppSafetyPolicy::isProtectedDeletionTarget(QUrl::fromLocalFile(path)), isProtected);
}

// Three rules each make an app a system app on their own: a cleaned path under /System, a
// qualifying bundle identifier, or `AppSource::system`. The identifier rows show the identifier
// check is case-sensitive and needs the dot after the vendor word, since "com.Apple.tool" and
// "com.applesauce" both fail. The record's own system flag is ignored: the row with `flagged` true
// expects false.
void SafetyPolicyTest::systemApps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<OptionalText>("bundleIdentifier");
    QTest::addColumn<AppSource>("source");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<bool>("isSystem");
    QTest::newRow("under /System, any identifier")
        << "/System/Applications/Calculator.app" << OptionalText("com.vendor.calc")
        << AppSource::directDownload << false << true;
    QTest::newRow("under /System through dot-dot")
        << "/Applications/../System/Applications/Tool.app" << OptionalText() << AppSource::unknown
        << false << true;
    QTest::newRow("identifier rule") << "/Applications/Safari.app" << OptionalText("com.apple.Safari")
                                     << AppSource::directDownload << false << true;
    QTest::newRow("identifier case differs") << "/Applications/Tool.app" << OptionalText("com.Apple.tool")
                                             << AppSource::directDownload << false << false;
    QTest::newRow("identifier without the dot") << "/Applications/Tool.app" << OptionalText("com.applesauce")
                                                << AppSource::unknown << false << false;
    QTest::newRow("system source") << "/Applications/Tool.app" << OptionalText() << AppSource::system
                                   << false << true;
    QTest::newRow("the record's flag is not consulted")
        << "/Applications/Tool.app" << OptionalText("com.vendor.tool") << AppSource::appStore << true
        << false;
    QTest::newRow("sibling /SystemX") << "/SystemX/Tool.app" << OptionalText() << AppSource::unknown
                                      << false << false;
}

void SafetyPolicyTest::systemApps()
{
    QFETCH(QString, path);
    QFETCH(OptionalText, bundleIdentifier);
    QFETCH(AppSource, source);
    QFETCH(bool, flagged);
    QFETCH(bool, isSystem);
    QCOMPARE(AppSafetyPolicy::isSystemApp(app(path, bundleIdentifier, source, flagged)), isSystem);
}

// Launch items under /Library need review, while the same kinds of files under the home folder do
// not. The home prefix still matches when given in Unicode decomposed form, so path comparison
// does not depend on normalisation form. Group containers, homebrew and shared-review candidates
// need review wherever they lie. Caches and preferences never need it, even at computer-wide
// paths.
void SafetyPolicyTest::manualReview_data()
{
    // The home folder is the process's HOME, pointed at a temporary folder by the test main.
    const QString home = QDir::cleanPath(QFile::decodeName(qgetenv("HOME")));
    QTest::addColumn<CandidateCategory>("category");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("review");
    QTest::newRow("computer-wide launch daemon")
        << CandidateCategory::launchItems << "/Library/LaunchDaemons/com.foo.daemon.plist" << true;
    QTest::newRow("privileged helper") << CandidateCategory::launchItems
                                       << "/Library/PrivilegedHelperTools/com.foo.helper" << true;
    QTest::newRow("user's own launch agent")
        << CandidateCategory::launchItems << home + "/Library/LaunchAgents/com.foo.daemon.plist" << false;
    QTest::newRow("home prefix in the decomposed form")
        << CandidateCategory::launchItems
        << home.normalized(QString::NormalizationForm_D) + "/Library/LaunchAgents/x.plist" << false;
    QTest::newRow("group containers") << CandidateCategory::groupContainers
                                      << home + "/Library/Group Containers/x" << true;
    QTest::newRow("homebrew") << CandidateCategory::homebrew << home + "/x" << true;
    QTest::newRow("shared") << CandidateCategory::sharedReview << home + "/x" << true;
    QTest::newRow("caches anywhere") << CandidateCategory::caches << "/Library/Caches/com.foo" << false;
    QTest::newRow("preferences") << CandidateCategory::preferences << "/Library/Preferences/x" << false;
}

void SafetyPolicyTest::manualReview()
{
    QFETCH(CandidateCategory, category);
    QFETCH(QString, path);
    QFETCH(bool, review);
    QCOMPARE(AppSafetyPolicy::requiresManualReview(category, QUrl::fromLocalFile(path)), review);
}

// The rows trace the steps: full lower-casing, composition, removal of ".app" occurrences in one
// pass, then dropping everything except letters, marks and digits of any script. Example:
// "x.ap.appp" loses the single ".app" it contains and becomes "x.app", which strips to "xapp". A
// second pass would have removed the new ".app" as well. "com.apple.Safari" lower-cases to
// "com.apple.safari", loses ".app" to give "comle.safari", and ends as "comlesafari". Capital
// sigma always lower-cases to "σ", including at a word end. Emoji and symbols are dropped.
void SafetyPolicyTest::normalization_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("spaces and extension") << "Foo Bar.app" << "foobar";
    QTest::newRow("punctuation") << "Foo-Bar_2" << "foobar2";
    QTest::newRow(".app anywhere") << "com.apple.Safari" << "comlesafari";
    QTest::newRow(".app after lower-casing") << "Tool.APP.Helper" << "toolhelper";
    QTest::newRow("one pass of removal") << "x.ap.appp" << "xapp";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only punctuation") << "-_. " << "";
    QTest::newRow("other scripts kept") << "Текст 漢字 ٣" << "текст漢字٣";
    QTest::newRow("full lower-casing") << "İSTANBUL" << "i\u0307stanbul";
    QTest::newRow("final sigma") << "ΟΔΥΣΣΕΑΣ" << "οδυσσεας";
    QTest::newRow("final sigma before a space") << "ΟΔΥΣΣΕΑΣ ΙΙ" << "οδυσσεαςιι";
    QTest::newRow("final sigma already lower case") << "Οδυσσεας" << "οδυσσεας";
    QTest::newRow("sigma alone is no word end") << "Σ" << "σ";
    QTest::newRow("dotted capital I") << "\u0130" << "i\u0307";
    QTest::newRow("dotless i kept") << "ılık" << "ılık";
    QTest::newRow("capital I without a locale") << "ILIK" << "ilik";
    QTest::newRow("capital sharp s") << "STRA\u1E9EE" << "straße";
    QTest::newRow("sharp s kept") << "Straße" << "straße";
    QTest::newRow("already lower case") << "foobar2" << "foobar2";
    QTest::newRow("marks kept, composed") << "Cafe\u0301" << "caf\u00e9";
    QTest::newRow("symbols removed") << "Foo™ ©Bar €" << "foobar";
    QTest::newRow("outside the basic plane") << "\U0001D400x\U0001F600" << "\U0001D400x";
}

void SafetyPolicyTest::normalization()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(KorvaneNameMatching::normalized(text), normalized);
}

// An exact match needs the candidate key to equal either the app-name key or the identifier key.
// There is no minimum length, so two keys that both normalise to empty match. Containment alone is
// not an exact match.
void SafetyPolicyTest::exactOrBundleMatch_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<OptionalText>("bundleIdentifier");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same name") << "Foo Bar" << "foo-bar" << OptionalText() << true;
    QTest::newRow("through the identifier") << "com.foo.Bar" << "Something" << OptionalText("com.foo.bar") << true;
    QTest::newRow("without the identifier") << "com.foo.Bar" << "Something" << OptionalText() << false;
    QTest::newRow("both empty after normalising") << "..." << "--" << OptionalText() << true;
    QTest::newRow("no minimum length") << "X" << "x" << OptionalText() << true;
    QTest::newRow("composed against decomposed") << "Caf\u00e9" << "Cafe\u0301" << OptionalText() << true;
    QTest::newRow("final sigma against capitals") << "Οδυσσεας" << "ΟΔΥΣΣΕΑΣ" << OptionalText() << true;
    QTest::newRow("containment is not enough") << "Foo Bar Helper" << "Foo Bar" << OptionalText("com.foo.bar")
                                               << false;
}

void SafetyPolicyTest::exactOrBundleMatch()
{
    QFETCH(QString, candidate);
    QFETCH(QString, appName);
    QFETCH(OptionalText, bundleIdentifier);
    QFETCH(bool, matches);
    QCOMPARE(KorvaneNameMatching::isExactOrBundleMatch(KorvaneNameMatching::matchKey(candidate),
                                                       KorvaneNameMatching::matchKey(appName), keyOf(bundleIdentifier)),
             matches);
}

void SafetyPolicyTest::fuzzyMatch_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<OptionalText>("bundleIdentifier");
    QTest::addColumn<bool>("matches");
    QTest::newRow("candidate contains the name") << "Notes Sync" << "Notes" << OptionalText() << true;
    QTest::newRow("name contains the candidate") << "Note" << "Notes Pro" << OptionalText() << true;
    QTest::newRow("candidate too short") << "ab" << "Abacus" << OptionalText("com.ab.abacus") << false;
    QTest::newRow("name too short, identifier untried") << "tool" << "Qt" << OptionalText("com.vendor.tool")
                                                        << false;
    QTest::newRow("exactly three characters") << "abc" << "xabcx" << OptionalText() << true;
    QTest::newRow("three characters with a mark") << "ce\u0301d" << "xxcédxx" << OptionalText() << true;
    QTest::newRow("candidate contains the identifier")
        << "com.vendor.tool.helper" << "Other" << OptionalText("com.vendor.tool") << true;
    QTest::newRow("identifier contains the candidate") << "vendortool" << "Other"
                                                       << OptionalText("com.vendor.tool") << true;
    QTest::newRow("short identifier still counts") << "xyzq" << "Other" << OptionalText("y") << true;
    QTest::newRow("empty identifier never matches") << "xyzq" << "Other" << OptionalText("..") << false;
    QTest::newRow("unrelated") << "Cache Data" << "Notes" << OptionalText("com.foo.notes") << false;
    QTest::newRow("no identifier") << "com.foo.notes2" << "Other" << OptionalText() << false;
}

void SafetyPolicyTest::fuzzyMatch()
{
    QFETCH(QString, candidate);
    QFETCH(QString, appName);
    QFETCH(OptionalText, bundleIdentifier);
    QFETCH(bool, matches);
    QCOMPARE(KorvaneNameMatching::isFuzzyMatch(KorvaneNameMatching::matchKey(candidate),
                                               KorvaneNameMatching::matchKey(appName), keyOf(bundleIdentifier)),
             matches);
}

// The display name is the last path component with only its final extension removed. A trailing
// folder separator is ignored. A name that starts with a dot, or ends with one, is kept whole.
void SafetyPolicyTest::displayName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("application") << "/Applications/Foo Bar.app" << "Foo Bar";
    QTest::newRow("folder URL") << "/Applications/Foo Bar.app/" << "Foo Bar";
    QTest::newRow("last extension only") << "/tmp/archive.tar.gz" << "archive.tar";
    QTest::newRow("no extension") << "/Library/Caches/com" << "com";
    QTest::newRow("identifier-like name") << "/Library/Preferences/com.foo.bar.plist" << "com.foo.bar";
    QTest::newRow("hidden name kept") << "/tmp/.hidden" << ".hidden";
    QTest::newRow("trailing dot is no extension") << "/Library/Application Support/Zenthrop." << "Zenthrop.";
}

void SafetyPolicyTest::displayName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(KorvaneNameMatching::appDisplayName(QUrl::fromLocalFile(path)), name);
}

KORVANE_TEST_MAIN(SafetyPolicyTest)
#include "tst_safetypolicy.moc"
