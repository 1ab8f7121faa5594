#pragma once

#include "FailingFileManager.h"
#include "ForwardingFileManager.h"
#include "cleanup/AdminTrashProviding.h"
#include "cleanup/AdministratorTrashMove.h"
#include "LibraryFixture.h"
#include "controller/KorvaneViewModel.h"
#include "homebrew/CommandRunning.h"
#include "permissions/FullDiskAccessChecking.h"
#include "platform/FileRevealing.h"
#include "platform/PlatformError.h"
#include "platform/UrlOpening.h"
#include "scanning/AppInventory.h"
#include "smartdelete/SmartDeleteServiceManaging.h"

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <mutex>

// The file manager under the inventory and the scanner: real, except that it can hold the
// first existence test of one path until released, fail existence tests below a path, and
// slow folder walks down.
class ControlledFileManager : public ForwardingFileManager {
public:
    QString gatePath;
    mutable QSemaphore gateReached;
    mutable QSemaphore gateRelease;
    QString failingPath;
    int walkEntryDelayMicroseconds = 0;

    bool fileExists(const QString &path, bool *isDirectory = nullptr) const override;
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override;

private:
    mutable std::atomic<bool> m_gatePassed = false;
};

// The file manager under the history store: FailingFileManager's refusals, and while
// `holdWrites` or `holdReads` is set, each write or read of a file waits at a gate until the
// test lets it through (the hang bound at most), so that a test sees it in flight.
class GatedFileManager : public FailingFileManager {
public:
    std::atomic<bool> holdWrites = false;
    std::atomic<bool> holdReads = false;
    mutable QSemaphore release; // one per held call to let through

    // Held calls at the gate now.
    int inFlight() const { return m_inFlight; }

    void writeFileAtomically(const QString &path, const QByteArray &data) const override;
    QByteArray contentsOfFile(const QString &path) const override;

private:
    void holdAtTheGate() const;

    mutable std::atomic<int> m_inFlight = 0;
};

// Brew's stand-in: records the timeouts it was asked with and lists no cask.
class FakeCommandRunner : public CommandRunning {
public:
    QString run(const QUrl &executableURL, const QStringList &arguments,
                std::optional<double> timeoutSeconds) override;
    QList<std::optional<double>> timeouts() const;

private:
    mutable std::mutex m_lock;
    QList<std::optional<double>> m_timeouts;
};

class FakeFileRevealer : public FileRevealing {
public:
    QList<QList<QUrl>> revealed;
    void revealInFileViewer(const QList<QUrl> &urls) override { revealed.append(urls); }
};

// The privileged tool's stand-in under the real administrator move: moves every item to
// its planned place in the Trash, as the tool does, or fails as a dismissed administrator
// prompt does. While `holdPrompt` is set, the prompt waits at a gate until the test lets it
// through (30 s at most), as a person takes their time to approve.
class FakeAdministratorMover {
public:
    std::atomic<bool> cancelPrompt = false;
    std::atomic<bool> holdPrompt = false;
    QSemaphore promptReached; // one per prompt at the gate
    QSemaphore promptRelease; // one per held prompt to let through

    AdministratorTrashMoverFactory factory();
};

// The administrator move as the controller sees it, keeping every session it returned.
class RecordingAdminTrashProvider : public AdminTrashProviding {
public:
    explicit RecordingAdminTrashProvider(std::shared_ptr<AdminTrashProviding> provider)
        : m_provider(std::move(provider))
    {
    }
    CleanupSession moveAppBundlesToTrash(const AppRecord &app, const QList<FileCandidate> &candidates) override;
    QList<CleanupSession> sessions() const;

private:
    std::shared_ptr<AdminTrashProviding> m_provider;
    mutable std::mutex m_lock;
    QList<CleanupSession> m_sessions;
};

class FakeUrlOpener : public UrlOpening {
public:
    QList<QUrl> opened;
    void openURL(const QUrl &url) override { opened.append(url); }
};

class FakeFullDiskAccessChecker : public FullDiskAccessChecking {
public:
    FullDiskAccessStatus answer = FullDiskAccessStatus::likelyGranted;
    int probes = 0;
    FullDiskAccessStatus status() override
    {
        ++probes;
        return answer;
    }
};

// The helper's login item: reports `current`; registering and unregistering either throw
// the error set for them or move `current` to the status set for afterwards.
class FakeSmartDeleteService : public SmartDeleteServiceManaging {
public:
    SmartDeleteServiceStatus current = SmartDeleteServiceStatus::notRegistered;
    std::optional<SmartDeleteServiceStatus> afterRegister;
    std::optional<SmartDeleteServiceStatus> afterUnregister;
    std::optional<PlatformError> registerError;
    std::optional<PlatformError> unregisterError;
    int registrations = 0;
    int unregistrations = 0;

    SmartDeleteServiceStatus status() const override { return current; }
    void registerService() override;
    void unregisterService() override;
};

// A controller over a real inventory and scanner on a temporary macOS-shaped tree, with
// fakes at the seams. Brew is reported installed, so a scan with Homebrew on asks it.
class ControllerHarness {
public:
    ControllerHarness();
    // Releases the controller and waits for its background tasks to end, so none
    // outlives the fixture.
    ~ControllerHarness();

    // Applications/<name>.app; without an identifier its Info.plist has none.
    QString addApp(const QString &name, const std::optional<QString> &identifier);
    AppRecord record(const QString &bundlePath) const;
    // "Library/Application Support/Korvane" in the fixture home.
    QString supportPath() const;

    LibraryFixture fixture;
    std::shared_ptr<ControlledFileManager> files = std::make_shared<ControlledFileManager>();
    std::shared_ptr<FakeCommandRunner> brew = std::make_shared<FakeCommandRunner>();
    std::shared_ptr<FakeFileRevealer> revealer = std::make_shared<FakeFileRevealer>();
    // Under the cleanup service's direct pass (its own trash operation) and under the
    // history store: refusals make a move or a history write fail. The Finder run and the
    // administrator move use the real file manager.
    std::shared_ptr<FailingFileManager> cleanupFiles = std::make_shared<FailingFileManager>();
    std::shared_ptr<GatedFileManager> historyFiles = std::make_shared<GatedFileManager>();
    FakeAdministratorMover adminMover;
    std::shared_ptr<RecordingAdminTrashProvider> adminTrashProvider; // the real one over adminMover
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeSmartDeleteService> smartDelete = std::make_shared<FakeSmartDeleteService>();
    std::shared_ptr<FakeFullDiskAccessChecker> fullDiskAccess = std::make_shared<FakeFullDiskAccessChecker>();
    // Under the settings and event stores, whose files lie in the fixture home's
    // support folder; refusing writes there makes their saves fail.
    std::shared_ptr<FailingFileManager> storeFiles = std::make_shared<FailingFileManager>();
    std::shared_ptr<AppInventory> inventory;
    std::unique_ptr<KorvaneViewModel> model;
};
