/*
 * Tests the Authorization wrapper end to end by running small shell scripts written into a
 * temporary tree. The execute helper follows the order of calls the wrapper needs: create an
 * instance for an elevation, copy the administrator right with interaction, extension and
 * pre-authorization, then run the tool with privileges and drain its output pipe. The direct case
 * uses an elevation of {true, empty path}, while {false, path} routes through the pkexec script at
 * that path, whose exit codes the tests map to statuses. The last test checks that calls out of
 * that order, or for other rights, are refused.
 */
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "platform/Authorization.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a /bin/sh script with the given body into the tree, marks it 0755 so it can be executed,
// and returns its path.
QString script(const TreeBuilder &tree, const QString &name, const QByteArray &body)
{
    const QString path = tree.file(name, "#!/bin/sh\n" + body);
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

// Outcome of one execute call: success, or the status of the first step that failed, together with
// everything the tool wrote to the pipe.
struct Run {
    Authorization::Status status = Authorization::success;
    QByteArray output;
};

Run execute(const Authorization::Elevation &elevation, const QString &tool, const QList<QByteArray> &arguments)
{
    std::unique_ptr<Authorization> authorization;
    Run run;
    // Each step returns early on failure, so the status names the failing step and the output
    // stays empty.
    run.status = Authorization::create(authorization, elevation);
    if (run.status != Authorization::success)
        return run;
    run.status = authorization->copyRights(Authorization::adminRightName,
                                           Authorization::flagInteractionAllowed | Authorization::flagExtendRights
                                               | Authorization::flagPreAuthorize);
    if (run.status != Authorization::success)
        return run;
    std::vector<char *> argv;
    // argv needs mutable char pointers, so they point into local copies that live until the call
    // returns; the trailing nullptr ends the list.
    QList<QByteArray> copies = arguments;
    for (QByteArray &copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    FILE *pipe = nullptr;
    run.status = authorization->executeWithPrivileges(QFile::encodeName(tool).constData(), argv.data(), &pipe);
    if (run.status == Authorization::success) {
        char buffer[256];
        size_t count = 0;
        // Reads at most 256 bytes at a time until fread returns 0, so output of any length is
        // gathered before the pipe is closed.
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.output.append(buffer, qsizetype(count));
        std::fclose(pipe);
    }
    return run;
}

} // namespace

class AuthorizationTest : public QObject {
    Q_OBJECT

private slots:
    void runsTheToolDirectlyWithItsOutput();
    void pkexecOutcomesBecomeStatuses_data();
    void pkexecOutcomesBecomeStatuses();
    void onlyTheAdministratorRightIsGranted();

private:
    QTemporaryDir m_dir;
};

void AuthorizationTest::runsTheToolDirectlyWithItsOutput()
{
    TreeBuilder tree(m_dir.path() + "/direct");
    // Prints each argument on a line and whatever arrives on standard input.
    const QString tool = script(tree, "tool", "for a in \"$@\"; do echo \"[$a]\"; done; cat; exit 3\n");
    // The space and the empty argument check that each reaches the tool as exactly one argument,
    // each printed bracketed on its own line.
    const Run run = execute({true, QString()}, tool, {"trash", "with space", ""});
    QCOMPARE(run.status, Authorization::success); // the tool's exit status is not a status
    QCOMPARE(run.output, QByteArray("[trash]\n[with space]\n[]\n"));

    // Output larger than a pipe holds arrives whole.
    const QString chatty = script(tree, "chatty", "head -c 200000 /dev/zero\n");
    // head -c writes 200000 NUL bytes, so the comparison also shows that NULs are kept as data.
    QCOMPARE(execute({true, QString()}, chatty, {}).output, QByteArray(200000, '\0'));
}

void AuthorizationTest::pkexecOutcomesBecomeStatuses_data()
{
    QTest::addColumn<QByteArray>("pkexecBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");
    // A script that execs its arguments models approval, and exits 126 and 127 model a dismissed
    // dialog and a refusal, expected as errCanceled and errInteractionNotAllowed.
    QTest::newRow("approved: pkexec runs the tool")
        << QByteArray("exec \"$@\"\n") << int(Authorization::success) << QByteArray("[a]\n");
    QTest::newRow("dialog dismissed") << QByteArray("exit 126\n") << int(Authorization::errCanceled) << QByteArray();
    QTest::newRow("not authorized") << QByteArray("exit 127\n") << int(Authorization::errInteractionNotAllowed)
                                    << QByteArray();
}

void AuthorizationTest::pkexecOutcomesBecomeStatuses()
{
    QFETCH(QByteArray, pkexecBody);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    // A folder per data tag keeps each row's scripts apart inside the shared temporary directory.
    TreeBuilder tree(m_dir.path() + "/pkexec-" + QTest::currentDataTag());
    const QString tool = script(tree, "tool", "for a in \"$@\"; do echo \"[$a]\"; done\n");
    const QString pkexec = script(tree, "pkexec", pkexecBody);
    // The wrapper runs the pkexec script written above, so only the approving row's exec reaches
    // the tool and prints [a].
    const Run run = execute({false, pkexec}, tool, {"a"});
    QCOMPARE(run.status, status);
    QCOMPARE(run.output, output);
}

void AuthorizationTest::onlyTheAdministratorRightIsGranted()
{
    std::unique_ptr<Authorization> authorization;
    QCOMPARE(Authorization::create(authorization, {true, QString()}), Authorization::success);
    FILE *pipe = nullptr;
    char *noArguments[] = {nullptr};
    // Executing before any right was copied is denied, as are asking for another right and asking
    // for the administrator right with flagDefaults alone.
    QCOMPARE(authorization->executeWithPrivileges("/bin/true", noArguments, &pipe), Authorization::errDenied);
    QCOMPARE(authorization->copyRights("system.privilege.other", Authorization::flagInteractionAllowed
                                                                     | Authorization::flagExtendRights),
             Authorization::errDenied);
    QCOMPARE(authorization->copyRights(Authorization::adminRightName, Authorization::flagDefaults),
             Authorization::errDenied);

    // Without pkexec nobody can be asked.
    std::unique_ptr<Authorization> withoutPkexec;
    // The status of create is not checked here; the missing pkexec shows up only when the right is
    // copied, as errInternal whose message names pkexec.
    Authorization::create(withoutPkexec, {false, m_dir.path() + "/no-such-pkexec"});
    QCOMPARE(withoutPkexec->copyRights(Authorization::adminRightName,
                                       Authorization::flagInteractionAllowed | Authorization::flagExtendRights),
             Authorization::errInternal);
    QVERIFY(Authorization::errorMessage(Authorization::errInternal)->contains("pkexec"));

    // A tool that cannot be started.
    QCOMPARE(execute({true, QString()}, m_dir.path() + "/no-such-tool", {}).status,
             Authorization::errToolExecuteFailure);
}

KORVANE_TEST_MAIN(AuthorizationTest)
#include "tst_authorization.moc"
