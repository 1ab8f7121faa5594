/*
 * Runs small /bin/sh scripts written into a temporary folder through ProcessCommandRunner and
 * checks what each run returns or throws. A successful run returns decoded standard output. A
 * failed run throws a HomebrewError of kind CommandFailed or CommandTimedOut, carrying the trimmed
 * standard-error text. A program that cannot start throws a PlatformError. runCatching folds the
 * returned and thrown endings into one Outcome so data-driven rows can compare both, and
 * timeoutFrom turns the rows' negative timeout into none. The last test has each script write
 * process ids to a file named by its first argument, then uses isGone to check that neither the
 * child nor its background descendant outlives the call.
 */
#include "KorvaneTestMain.h"
#include "homebrew/HomebrewError.h"
#include "homebrew/ProcessCommandRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <optional>

namespace {

// Kind and text of what a run threw, or the output when it returned.
struct Outcome {
    // Set only when run returned; kind and message are set only when a HomebrewError was thrown.
    std::optional<QString> output;
    std::optional<HomebrewError::Kind> kind;
    QString message;
};

// A fresh runner serves each call, so nothing carries over between rows; an exception of any other
// type passes through to the caller.
Outcome runCatching(const QString &program, const QStringList &arguments,
                    std::optional<double> timeout)
{
    try {
        return {ProcessCommandRunner().run(QUrl::fromLocalFile(program), arguments, timeout), {}, {}};
    } catch (const HomebrewError &error) {
        return {std::nullopt, error.kind(), error.localizedDescription()};
    }
}

std::optional<double> timeoutFrom(double seconds)
{
    return seconds < 0 ? std::nullopt : std::optional<double>(seconds);
}

// A process that has exited (a zombie waiting for its reaper counts as gone).
bool isGone(pid_t pid)
{
    // Signal 0 only probes for the process; only ESRCH counts as gone, and any other failure such
    // as EPERM does not.
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    // kill also succeeds on a zombie, so the state letter in /proc decides; a stat file that
    // cannot be opened means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state follows the command name in parentheses, which may itself hold spaces, so the last
    // ')' is searched: for "1234 (sh) Z 1 ..." the character two past ')' is 'Z'.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// Builds the same text as seq 1 count: numbers(3) is "1\n2\n3\n", ending in a newline.
QString numbers(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QString::number(i) + QLatin1Char('\n');
    return text;
}

} // namespace

class ProcessCommandRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void wholeOutputOfBothPipesIsRead();
    void argumentsReachTheProgramUnchanged();
    void outputIsDecodedAsUtf8_data();
    void outputIsDecodedAsUtf8();
    void failuresAndTimeouts_data();
    void failuresAndTimeouts();
    void programThatCannotStartThrowsPlatformError_data();
    void programThatCannotStartThrowsPlatformError();
    void noProcessOutlivesTheCall_data();
    void noProcessOutlivesTheCall();

private:
    QString script(const QString &name, const QByteArray &body);
    // One folder for the test object's lifetime; script truncates, so a later script with the same
    // name replaces the earlier one.
    QTemporaryDir m_dir;
};

// Prefixes body with a /bin/sh line and makes the file owner-executable so the runner can start it
// directly; a failed write ends the whole test program through qFatal.
QString ProcessCommandRunnerTest::script(const QString &name, const QByteArray &body)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("#!/bin/sh\n" + body + "\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Both streams are far larger than a pipe holds: a runner that reads one after the
// other stalls the child, and the generous timeout turns that stall into a failure.
void ProcessCommandRunnerTest::wholeOutputOfBothPipesIsRead()
{
    // The first script fills standard error with 100000 lines before writing 200000 to standard
    // output; the second fills standard output first and fails.
    const QString succeeding = script("big-out", "seq 1 100000 >&2\nseq 1 200000");
    Outcome outcome = runCatching(succeeding, {}, 60);
    QVERIFY(!outcome.kind);
    // Sizes are compared first so a mismatch reports two lengths rather than two very large
    // strings.
    QCOMPARE(outcome.output->size(), numbers(200000).size());
    QCOMPARE(*outcome.output, numbers(200000));

    const QString failing = script("big-err", "seq 1 200000\nseq 1 100000 >&2\nexit 1");
    outcome = runCatching(failing, {}, 60);
    QCOMPARE(outcome.kind, HomebrewError::Kind::CommandFailed);
    // The message is the whole standard error trimmed, so seq's final newline is dropped.
    QCOMPARE(outcome.message, numbers(100000).trimmed());
}

void ProcessCommandRunnerTest::argumentsReachTheProgramUnchanged()
{
    // printf brackets each argument it receives, so an argument split, expanded or dropped on the
    // way would show as a changed or missing line.
    const QString echo = script("echo-args", "printf '[%s]\\n' \"$@\"");
    // Each entry would change under shell parsing: the space splits, $(...) and * expand, the
    // quote and ; end a command, the empty string vanishes, and the umlauts test the encoding.
    const QStringList arguments{"info", "a b", "$(echo injected)", "*", "it's; exit 3", "", "Grüße"};
    QString expected;
    for (const QString &argument : arguments)
        expected += QLatin1Char('[') + argument + QStringLiteral("]\n");
    QCOMPARE(runCatching(echo, arguments, std::nullopt).output, expected);
}

void ProcessCommandRunnerTest::outputIsDecodedAsUtf8_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("output");
    // The octal escapes are the UTF-8 bytes of the expected string.
    QTest::newRow("valid UTF-8 kept as written") << QByteArray("printf 'Gr\\303\\274\\303\\237e \\342\\234\\223\\n'")
                                                 << QStringLiteral("Grüße ✓\n");
    // Undecodable output yields an empty string rather than partial text, and it is not an error,
    // since the test also requires no kind.
    QTest::newRow("invalid byte gives empty text") << QByteArray("printf 'ok\\377'") << QString();
    QTest::newRow("cut multi-byte sequence gives empty text") << QByteArray("printf 'ok\\342\\202'") << QString();
    QTest::newRow("no output") << QByteArray("exit 0") << QString();
}

void ProcessCommandRunnerTest::outputIsDecodedAsUtf8()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, output);
    const Outcome outcome = runCatching(script("decode", body), {}, std::nullopt);
    QVERIFY(!outcome.kind);
    QCOMPARE(*outcome.output, output);
}

void ProcessCommandRunnerTest::failuresAndTimeouts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("timeout"); // negative: none
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Kinds go into the int column and are cast back in failuresAndTimeouts for the comparison.
    const int failed = int(HomebrewError::Kind::CommandFailed);
    const int timedOut = int(HomebrewError::Kind::CommandTimedOut);

    QTest::newRow("one line of error text")
        << QByteArray("echo \"Error: Cask 'nope' is not installed.\" >&2\nexit 1") << -1.0 << failed
        << QStringLiteral("Error: Cask 'nope' is not installed.");
    QTest::newRow("error text trimmed at both ends")
        << QByteArray("printf ' \\n\\tfirst\\n second \\n\\n' >&2\nexit 2") << 30.0 << failed
        << QStringLiteral("first\n second");
    QTest::newRow("silent failure without timeout") << QByteArray("exit 1") << -1.0 << failed << QString();
    QTest::newRow("silent failure well within the timeout") << QByteArray("exit 1") << 30.0 << failed << QString();
    // kill -KILL $$ ends the shell by a signal with no exit status; this is still CommandFailed,
    // with empty text.
    QTest::newRow("killed by a signal") << QByteArray("kill -KILL $$") << -1.0 << failed << QString();
    // Error text that is not valid UTF-8 is replaced by the fixed generic failure message.
    QTest::newRow("error text not UTF-8") << QByteArray("printf 'bad\\377' >&2\nexit 1") << 30.0 << failed
                                          << QStringLiteral("Homebrew command failed.");
    // A child still running at the deadline gives CommandTimedOut with the fixed text. If it wrote
    // error text first, as in the 3.0 row, the run is CommandFailed with that text instead.
    QTest::newRow("silent child ended by the timeout") << QByteArray("sleep 120") << 0.3 << timedOut
                                                       << QStringLiteral("Homebrew lookup timed out.");
    // The shell ignores TERM, yet the run must end within the 60 s bound checked below, so ending
    // the child cannot rest on TERM alone.
    QTest::newRow("child ignoring the terminate request") << QByteArray("trap '' TERM\nsleep 120") << 0.3
                                                          << timedOut << QStringLiteral("Homebrew lookup timed out.");
    // Even an exit status of 0 after the deadline is reported as a timeout, not as success with
    // "partial".
    QTest::newRow("child exiting with 0 when terminated")
        << QByteArray("trap 'exit 0' TERM\necho partial\nsleep 120 &\nwait") << 0.3 << timedOut
        << QStringLiteral("Homebrew lookup timed out.");
    // The text must be written before the timeout: a shell on a loaded machine may take a while.
    QTest::newRow("timed out child that wrote error text")
        << QByteArray("echo 'still working' >&2\nsleep 120") << 3.0 << failed << QStringLiteral("still working");
    // A zero timeout is a deadline already reached, unlike the negative rows that mean no timeout.
    QTest::newRow("zero timeout") << QByteArray("sleep 120") << 0.0 << timedOut
                                  << QStringLiteral("Homebrew lookup timed out.");
}

void ProcessCommandRunnerTest::failuresAndTimeouts()
{
    QFETCH(QByteArray, body);
    QFETCH(double, timeout);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = runCatching(script("failing", body), {}, timeoutFrom(timeout));
    QCOMPARE(outcome.output, std::nullopt);
    QCOMPARE(int(*outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    // Every script that is timed out sleeps for 120 s, so finishing in under 60 s shows the runner
    // did not wait for the child to end by itself.
    QVERIFY2(clock.elapsed() < 60000, "the call waited for the child's own end");
}

void ProcessCommandRunnerTest::programThatCannotStartThrowsPlatformError_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("posixCode");
    QTest::addColumn<qint64>("cocoaCode");
    // Written without setting permissions, so it lacks execute permission for the second row.
    QFile plain(m_dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho never\n");
    plain.close();
    // Each row pairs the errno expected in the underlying error with the code expected in the
    // Cocoa domain; the program's parent folder "missing" does not exist.
    QTest::newRow("missing program") << m_dir.filePath("missing/brew") << ENOENT << qint64(4);
    QTest::newRow("file without execute permission") << plain.fileName() << EACCES << qint64(513);
    // A directory passed as the program gives the same codes as the non-executable file.
    QTest::newRow("folder") << m_dir.path() << EACCES << qint64(513);
}

void ProcessCommandRunnerTest::programThatCannotStartThrowsPlatformError()
{
    QFETCH(QString, program);
    QFETCH(int, posixCode);
    QFETCH(qint64, cocoaCode);
    try {
        ProcessCommandRunner().run(QUrl::fromLocalFile(program), {"info"}, 1.5);
        QFAIL("the run did not throw");
    } catch (const HomebrewError &) {
        QFAIL("a start failure was reported as a command failure");
    } catch (const PlatformError &error) {
        // The POSIX errno is reached through underlyingError, which must be present.
        QCOMPARE(error.domain(), PlatformError::cocoaDomain);
        QCOMPARE(error.code(), cocoaCode);
        QVERIFY(error.underlyingError());
        QCOMPARE(error.underlyingError()->code(), posixCode);
    }
}

void ProcessCommandRunnerTest::noProcessOutlivesTheCall_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("timeout"); // negative: none
    QTest::addColumn<std::optional<QString>>("output");
    // Each script writes its own process id and its background child's to the file "$1",
    // before the timeout, however slowly a shell starts on a loaded machine.
    QTest::newRow("silent child ended by the timeout")
        << QByteArray("echo $$ > \"$1\"\nsleep 120 &\necho $! >> \"$1\"\nwait") << 3.0
        << std::optional<QString>();
    // Both the shell and, through it, the sleep ignore TERM, so only a stronger signal ends them.
    QTest::newRow("child and descendant ignoring the terminate request")
        << QByteArray("trap '' TERM\necho $$ > \"$1\"\nsleep 120 &\necho $! >> \"$1\"\nwait") << 3.0
        << std::optional<QString>();
    // The shell exits at once after "done", but the background sleep inherits and holds the pipes.
    // With no timeout, the run must still return the output instead of waiting for end of file.
    QTest::newRow("descendant holding the pipes after a clean exit")
        << QByteArray("echo $$ > \"$1\"\nsleep 120 &\necho $! >> \"$1\"\necho done") << -1.0
        << std::optional<QString>("done\n");
}

void ProcessCommandRunnerTest::noProcessOutlivesTheCall()
{
    QFETCH(QByteArray, body);
    QFETCH(double, timeout);
    QFETCH(std::optional<QString>, output);
    const QString pidFile = m_dir.filePath("pids");
    // A pid file left by an earlier row would hand this row stale ids.
    QFile::remove(pidFile);
    QElapsedTimer clock;
    clock.start();
    // The pid file path becomes the script's "$1".
    const Outcome outcome = runCatching(script("spawning", body), {pidFile}, timeoutFrom(timeout));
    QVERIFY2(clock.elapsed() < 60000, "the call waited for a descendant's own end");
    QCOMPARE(outcome.output, output);

    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The trailing newline leaves an empty last element, so two ids give at least two entries.
    const QList<QByteArray> pids = file.readAll().split('\n');
    QVERIFY(pids.size() >= 2);
    const pid_t child = pids[0].toInt();
    const pid_t descendant = pids[1].toInt();
    QVERIFY(child > 0 && descendant > 0);
    // The child is checked once: isGone counts a zombie as gone, so it must have ended by the time
    // run returned.
    QVERIFY2(isGone(child), "the child was not reaped");
    // The descendant has been sent a kill; give the kernel a moment to finish it.
    QTRY_VERIFY_WITH_TIMEOUT(isGone(descendant), hangBoundMs);
}

KORVANE_TEST_MAIN(ProcessCommandRunnerTest)
#include "tst_processcommandrunner.moc"
