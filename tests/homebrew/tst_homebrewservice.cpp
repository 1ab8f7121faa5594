/*
 * Tests HomebrewService, which looks for brew at two fixed paths, runs its installed-casks query,
 * parses the JSON and matches an app record to a cask to build a zap plan. BrewFileManager decides
 * which path counts as executable and FakeCommandRunner replays queued replies; init recreates
 * both and the service shares them through shared pointers. The tests pin the lookup order, that
 * failed runs are retried while the first good output is kept for the service's life, and that
 * output given to the constructor replaces running brew. They also pin how names and bundle
 * identifiers pick a cask, and that a single malformed cask voids the whole output.
 */
#include "ForwardingFileManager.h"
#include "KorvaneTestMain.h"
#include "homebrew/HomebrewError.h"
#include "homebrew/HomebrewService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <stdexcept>

namespace {

// Candidate paths, expected to be asked in this order.
const QString optBrew = QStringLiteral("/opt/homebrew/bin/brew");
const QString localBrew = QStringLiteral("/usr/local/bin/brew");
// Caveat text the plan is expected to carry, compared in full.
const QString caveat = QStringLiteral(
    "Homebrew zap may remove preferences, caches, and shared resources defined by the cask. "
    "Review before running.");

// Reports exactly the listed paths as executable files and records what it was asked.
class BrewFileManager : public ForwardingFileManager {
public:
    QStringList executables;
    // Mutable because isExecutableFile is const; records every path asked, in order, duplicates
    // included.
    mutable QStringList asked;

    bool isExecutableFile(const QString &path) const override
    {
        asked.append(path);
        return executables.contains(path);
    }
};

// Each run takes the next reply, which returns an output or throws.
class FakeCommandRunner : public CommandRunning {
public:
    struct Call {
        QUrl executable;
        QStringList arguments;
        std::optional<double> timeout;
    };
    // Consumed front first, one per run; a run with none left throws logic_error, so an unexpected
    // extra brew run shows up as an error rather than as empty output.
    QList<std::function<QString()>> replies;
    QList<Call> calls;

    QString run(const QUrl &executableURL, const QStringList &arguments,
                std::optional<double> timeoutSeconds) override
    {
        // Recorded before the reply is taken, so a run whose reply throws still counts;
        // failedRunIsNotKeptAndIsRetried relies on that for its count of 2.
        calls.append({executableURL, arguments, timeoutSeconds});
        if (replies.isEmpty())
            throw std::logic_error("unexpected run");
        return replies.takeFirst()();
    }
};

std::function<QString()> output(const QString &text)
{
    return [text] { return text; };
}

// Brew's output holding the given casks, each a token followed by its names.
QString casksJSON(const QList<QStringList> &casks)
{
    // Each entry's first string becomes the token and the rest the names, with a fixed version; an
    // entry holding only a token gets an empty name list, and an empty entry is not allowed, since
    // first() needs one element.
    QJsonArray list;
    for (const QStringList &cask : casks) {
        list.append(QJsonObject{{"token", cask.first()},
                                {"name", QJsonArray::fromStringList(cask.mid(1))},
                                {"version", "1.0"}});
    }
    // The top level is an object with an empty formulae list beside the casks.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"formulae", QJsonArray()}, {"casks", list}}).toJson());
}

// A Homebrew-sourced record at /Applications/<name>.app; only the name and bundle identifier vary
// between tests.
AppRecord app(const QString &name, const std::optional<QString> &bundleIdentifier = std::nullopt)
{
    return AppRecord(name, QUrl::fromLocalFile("/Applications/" + name + ".app"), bundleIdentifier,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, {},
                     AppSource::homebrew, false, false, true);
}

// Reduces a plan to its token, so rows compare only which cask matched.
std::optional<QString> tokenOf(const std::optional<HomebrewZapPlan> &plan)
{
    return plan ? std::optional<QString>(plan->token()) : std::nullopt;
}

// Reads from the folder named by the HOMEBREW_TEST_DATA macro; a missing file aborts the whole run
// through qFatal rather than failing one test.
QString fixture(const QString &name)
{
    QFile file(QStringLiteral(HOMEBREW_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

class HomebrewServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void withoutBrewNoChildIsStarted();
    void brewIsRunFromTheFirstExecutableCandidate_data();
    void brewIsRunFromTheFirstExecutableCandidate();
    void failedRunIsNotKeptAndIsRetried_data();
    void failedRunIsNotKeptAndIsRetried();
    void firstSuccessfulOutputIsKeptForLife();
    void givenOutputStandsInForBrew();
    void matching_data();
    void matching();
    void unreadableOutputGivesNoPlanForAnyone_data();
    void unreadableOutputGivesNoPlanForAnyone();
    void realisticOutputIsRead_data();
    void realisticOutputIsRead();

private:
    // Each call builds a new service over the same fakes, so whatever a service keeps does not
    // carry over, while the recorded asks and calls do.
    std::unique_ptr<HomebrewService> service(std::optional<QString> json = std::nullopt) const;

    std::shared_ptr<BrewFileManager> m_files;
    std::shared_ptr<FakeCommandRunner> m_runner;
};

void HomebrewServiceTest::init()
{
    // Fresh fakes for each test; by default only the first candidate is executable.
    m_files = std::make_shared<BrewFileManager>();
    m_files->executables = {optBrew};
    m_runner = std::make_shared<FakeCommandRunner>();
}

std::unique_ptr<HomebrewService> HomebrewServiceTest::service(std::optional<QString> json) const
{
    return std::make_unique<HomebrewService>(m_files, m_runner, std::move(json));
}

void HomebrewServiceTest::withoutBrewNoChildIsStarted()
{
    // With no executable candidate there must be no plan and no run, after both paths were asked
    // in order.
    m_files->executables.clear();
    QCOMPARE(service()->zapPlan(app("Firefox"), 1.5), std::nullopt);
    QCOMPARE(m_files->asked, (QStringList{optBrew, localBrew}));
    QVERIFY(m_runner->calls.isEmpty());
}

void HomebrewServiceTest::brewIsRunFromTheFirstExecutableCandidate_data()
{
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QString>("brew");
    QTest::newRow("Apple silicon place") << QStringList{optBrew} << optBrew;
    QTest::newRow("Intel place") << QStringList{localBrew} << localBrew;
    // The order comes from the service, not from this list: with both present the first candidate
    // is used though it is listed second.
    QTest::newRow("both: Apple silicon place first") << QStringList{localBrew, optBrew} << optBrew;
}

void HomebrewServiceTest::brewIsRunFromTheFirstExecutableCandidate()
{
    QFETCH(QStringList, executables);
    QFETCH(QString, brew);
    m_files->executables = executables;
    m_runner->replies = {output(casksJSON({{"firefox", "Mozilla Firefox"}}))};
    const std::optional<HomebrewZapPlan> plan = service()->zapPlan(app("Firefox"), 1.5);
    // The plan carries the token, the full uninstall command with --cask and --zap, and the fixed
    // caveat.
    QCOMPARE(plan, HomebrewZapPlan("firefox", {"brew", "uninstall", "--cask", "--zap", "firefox"}, caveat));
    QCOMPARE(m_runner->calls.size(), 1);
    QCOMPARE(m_runner->calls[0].executable, QUrl::fromLocalFile(brew));
    // The query asks for installed casks as JSON, and the timeout given to zapPlan is passed
    // through unchanged.
    QCOMPARE(m_runner->calls[0].arguments, (QStringList{"info", "--json=v2", "--cask", "--installed"}));
    QCOMPARE(m_runner->calls[0].timeout, 1.5);
}

void HomebrewServiceTest::failedRunIsNotKeptAndIsRetried_data()
{
    QTest::addColumn<std::function<QString()>>("failure");
    // Three kinds of throw, each of which must end in no plan rather than an escaping exception.
    QTest::newRow("brew failed") << std::function<QString()>(
        [] () -> QString { throw HomebrewError::commandFailed("Error: Unknown command: info"); });
    QTest::newRow("brew timed out") << std::function<QString()>(
        [] () -> QString { throw HomebrewError::commandTimedOut(); });
    QTest::newRow("brew could not start") << std::function<QString()>([] () -> QString {
        throw PlatformError(PlatformError::cocoaDomain, 4, "“brew” couldn’t be run: No such file or directory.");
    });
}

void HomebrewServiceTest::failedRunIsNotKeptAndIsRetried()
{
    QFETCH(std::function<QString()>, failure);
    m_runner->replies = {failure, output(casksJSON({{"firefox", "Mozilla Firefox"}}))};
    const auto homebrew = service();
    // The first call meets the failure and gives nothing; the second runs brew again and uses the
    // good output, making two runs in all.
    QCOMPARE(homebrew->zapPlan(app("Firefox"), 1.5), std::nullopt);
    QCOMPARE(tokenOf(homebrew->zapPlan(app("Firefox"), 1.5)), "firefox");
    QCOMPARE(m_runner->calls.size(), 2);
}

void HomebrewServiceTest::firstSuccessfulOutputIsKeptForLife()
{
    m_runner->replies = {output(casksJSON({{"firefox", "Mozilla Firefox"}})),
                         output(casksJSON({{"firefox", "Mozilla Firefox"}, {"slack", "Slack"}}))};
    const auto homebrew = service();
    QCOMPARE(tokenOf(homebrew->zapPlan(app("Firefox"), 1.5)), "firefox");
    // Slack was installed after the first lookup: not seen until the service is made anew.
    QCOMPARE(homebrew->zapPlan(app("Slack"), 1.5), std::nullopt);
    // Even with no timeout, the kept output is used without another run.
    QCOMPARE(tokenOf(homebrew->zapPlan(app("Firefox"), std::nullopt)), "firefox");
    QCOMPARE(m_runner->calls.size(), 1);
    // A new service runs again and takes the second reply, so now the later cask is found.
    QCOMPARE(tokenOf(service()->zapPlan(app("Slack"), 1.5)), "slack");
}

void HomebrewServiceTest::givenOutputStandsInForBrew()
{
    // Given output replaces both the path lookup and the run: no path is asked and no command
    // runs.
    const auto homebrew = service(casksJSON({{"firefox", "Mozilla Firefox"}}));
    QCOMPARE(tokenOf(homebrew->zapPlan(app("Firefox"), 1.5)), "firefox");
    QCOMPARE(homebrew->zapPlan(app("Slack"), 1.5), std::nullopt);
    QVERIFY(m_runner->calls.isEmpty());
    QVERIFY(m_files->asked.isEmpty());
}

void HomebrewServiceTest::matching_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<std::optional<QString>>("token");
    const std::optional<QString> none;
    const QString firefox = casksJSON({{"firefox", "Mozilla Firefox"}});

    // Spaces in the app name match hyphens in the token.
    QTest::newRow("name with spaces against hyphenated token")
        << casksJSON({{"visual-studio-code", "Microsoft Visual Studio Code"}}) << "Visual Studio Code"
        << std::optional<QString>("com.microsoft.VSCode") << std::optional<QString>("visual-studio-code");
    // A trailing .app is stripped regardless of case before matching.
    QTest::newRow("name with .app") << firefox << "Firefox.app" << none << std::optional<QString>("firefox");
    QTest::newRow("name with upper-case .APP") << firefox << "FIREFOX.APP" << none
                                               << std::optional<QString>("firefox");
    // Casks are tried in output order and the first related one wins: foo-pro comes first and
    // relates to Foo by containment, so the exact token foo later on is never reached.
    QTest::newRow("earlier containment wins over later exact token")
        << casksJSON({{"foo-pro", "Foo Pro Suite"}, {"foo", "Foo"}}) << "Foo" << none
        << std::optional<QString>("foo-pro");
    // The first cask has a token but no names; the second is matched only because its token is
    // contained in the bundle identifier, while the app name relates to no cask.
    QTest::newRow("bundle identifier contains the token")
        << casksJSON({{"firefox"}, {"zed", "Zed"}}) << "Editor" << std::optional<QString>("dev.zed.Zed")
        << std::optional<QString>("zed");
    QTest::newRow("name contained in a cask name")
        << casksJSON({{"iterm2", "iTerm2"}}) << "iTerm" << std::optional<QString>("com.googlecode.iterm")
        << std::optional<QString>("iterm2");
    QTest::newRow("cask name contained in the app name")
        << casksJSON({{"docker", "Docker Desktop"}}) << "Docker" << none << std::optional<QString>("docker");
    // The token is returned exactly as written, not lowercased or cleaned up.
    QTest::newRow("token kept as written") << casksJSON({{"Some_Tool@beta", "Some Tool"}}) << "Some Tool"
                                           << none << std::optional<QString>("Some_Tool@beta");
    // Canonically equivalent spellings must match, so names are compared after Unicode
    // normalisation.
    QTest::newRow("canonically equivalent accents")
        << casksJSON({{"cafe-app", QString::fromUtf8("Cafe\xcc\x81 Studio")}})
        << QString::fromUtf8("Caf\xc3\xa9 Studio") << none << std::optional<QString>("cafe-app");
    // Letters outside the Latin script take part in the comparison rather than being stripped.
    QTest::newRow("letters of another script")
        << casksJSON({{"wechat", QString::fromUtf8("\xe5\xbe\xae\xe4\xbf\xa1")}})
        << QString::fromUtf8("\xe5\xbe\xae\xe4\xbf\xa1") << none << std::optional<QString>("wechat");
    QTest::newRow("no cask related") << firefox << "Notes" << std::optional<QString>("com.apple.Notes") << none;
    // An empty cask name is not treated as contained in every name, yet it equals a name that
    // normalises to empty, as the next row's name does.
    QTest::newRow("empty cask name is not contained in every name")
        << casksJSON({{"blank", ""}}) << "Safari" << none << none;
    QTest::newRow("empty cask name equals an empty normalised name")
        << casksJSON({{"blank", ""}}) << "..." << none << std::optional<QString>("blank");
    // A bundle identifier that normalises to nothing must not match every token.
    QTest::newRow("bundle identifier without letters matches nothing")
        << firefox << "Mail" << std::optional<QString>("...") << none;
    QTest::newRow("no casks") << casksJSON({}) << "Firefox" << none << none;
}

void HomebrewServiceTest::matching()
{
    QFETCH(QString, json);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(std::optional<QString>, token);
    m_runner->replies = {output(json)};
    // Each row builds a fresh service fed that row's output.
    QCOMPARE(tokenOf(service()->zapPlan(app(name, bundleID), 1.5)), token);
}

void HomebrewServiceTest::unreadableOutputGivesNoPlanForAnyone_data()
{
    QTest::addColumn<QString>("json");
    const QString good = R"({"token": "firefox", "name": ["Mozilla Firefox"]})";
    // Each row pairs a well-formed cask with one faulty second entry, so the test shows a single
    // bad entry discards the good cask too.
    const auto withSecond = [&good](const char *second) {
        return QStringLiteral(R"({"casks": [%1, %2]})").arg(good, QString::fromUtf8(second));
    };
    QTest::newRow("a cask without name") << withSecond(R"({"token": "slack"})");
    QTest::newRow("a cask without token") << withSecond(R"({"name": ["Slack"]})");
    QTest::newRow("name as a single text") << withSecond(R"({"token": "slack", "name": "Slack"})");
    QTest::newRow("name list holding a number") << withSecond(R"({"token": "slack", "name": [7]})");
    QTest::newRow("token as a number") << withSecond(R"({"token": 7, "name": ["Slack"]})");
    QTest::newRow("null name") << withSecond(R"({"token": "slack", "name": null})");
    QTest::newRow("cask that is not an object") << withSecond(R"("slack")");
    QTest::newRow("no casks key") << QStringLiteral(R"({"formulae": []})");
    QTest::newRow("casks not a list") << QStringLiteral(R"({"casks": {}})");
    QTest::newRow("top level a list") << QStringLiteral("[%1]").arg(good);
    QTest::newRow("cut short") << withSecond(R"({"token": "slack", "name": ["Sla)");
    QTest::newRow("empty output") << QString();
}

void HomebrewServiceTest::unreadableOutputGivesNoPlanForAnyone()
{
    QFETCH(QString, json);
    m_runner->replies = {output(json)};
    const auto homebrew = service();
    // Neither the well-formed cask's app nor the faulty one's gets a plan.
    QCOMPARE(homebrew->zapPlan(app("Firefox"), 1.5), std::nullopt);
    QCOMPARE(homebrew->zapPlan(app("Slack"), 1.5), std::nullopt);
}

void HomebrewServiceTest::realisticOutputIsRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::newRow("Firefox") << "Firefox" << std::optional<QString>("org.mozilla.firefox")
                             << std::optional<QString>("firefox");
    QTest::newRow("Visual Studio Code") << "Visual Studio Code" << std::optional<QString>("com.microsoft.VSCode")
                                        << std::optional<QString>("visual-studio-code");
    QTest::newRow("iTerm") << "iTerm" << std::optional<QString>("com.googlecode.iterm2")
                           << std::optional<QString>("iterm2");
    QTest::newRow("not installed through Homebrew") << "Safari" << std::optional<QString>("com.apple.Safari")
                                                    << std::optional<QString>();
}

void HomebrewServiceTest::realisticOutputIsRead()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(std::optional<QString>, token);
    // Each row names an app and the token it must map to, or none, from the realistic output in
    // the fixture.
    m_runner->replies = {output(fixture("installed-casks.json"))};
    const std::optional<HomebrewZapPlan> plan = service()->zapPlan(app(name, bundleID), 1.5);
    QCOMPARE(tokenOf(plan), token);
    // The command is checked only when a plan exists, since only then does the row give a token to
    // dereference.
    if (plan)
        QCOMPARE(plan->command(), (QStringList{"brew", "uninstall", "--cask", "--zap", *token}));
}

KORVANE_TEST_MAIN(HomebrewServiceTest)
#include "tst_homebrewservice.moc"
