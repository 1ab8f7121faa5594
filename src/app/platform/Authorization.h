#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

// Stand-in for the platform's authorization services: an authorization reference that
// is created, granted the administrator right, and then runs one tool as root with a
// stream of the tool's standard output. Statuses are the platform's OSStatus values.
//
// Here the tool runs directly when this process already runs as root, else through
// pkexec, whose polkit agent asks for an administrator's password when the tool is
// started. So that a dismissed or refused prompt is a status (as on the platform) and
// not an empty reply, executeWithPrivileges waits for the tool to end and hands back a
// stream over everything it wrote.
class Authorization {
public:
    using Status = std::int32_t;
    static constexpr Status success = 0;
    static constexpr Status errDenied = -60005;
    static constexpr Status errCanceled = -60006;
    static constexpr Status errInteractionNotAllowed = -60007;
    static constexpr Status errInternal = -60008;
    static constexpr Status errToolExecuteFailure = -60031;

    using Flags = std::uint32_t;
    static constexpr Flags flagDefaults = 0;
    static constexpr Flags flagInteractionAllowed = 1u << 0;
    static constexpr Flags flagExtendRights = 1u << 1;
    static constexpr Flags flagPreAuthorize = 1u << 4;

    static constexpr const char *adminRightName = "system.privilege.admin";

    // How a tool gains root.
    struct Elevation {
        bool direct = false;   // this process is root: run the tool itself
        QString pkexecPath;    // otherwise the tool is run through this pkexec
        static Elevation forCurrentProcess();
    };

    ~Authorization() = default; // frees the reference
    Authorization(const Authorization &) = delete;
    Authorization &operator=(const Authorization &) = delete;

    // A reference without rights.
    static Status create(std::unique_ptr<Authorization> &reference,
                         Elevation elevation = Elevation::forCurrentProcess());

    // Only the administrator right exists, and obtaining it needs interaction allowed and
    // extended rights. Fails with errInternal when no pkexec is installed to ask with.
    Status copyRights(const char *rightName, Flags flags);

    // Runs the tool with the null-terminated argument list once the administrator right
    // is granted. On success *communicationsPipe is a stream over the tool's standard
    // output, which the caller closes. A dismissed prompt gives errCanceled, a refused
    // one errInteractionNotAllowed, a tool that cannot be started errToolExecuteFailure.
    Status executeWithPrivileges(const char *toolPath, char *const *arguments, FILE **communicationsPipe);

    // The text for a status of this stand-in; none for other statuses.
    static std::optional<QString> errorMessage(Status status);

private:
    explicit Authorization(Elevation elevation) : m_elevation(std::move(elevation)) {}

    Elevation m_elevation;
    bool m_isAdministratorGranted = false;
};
