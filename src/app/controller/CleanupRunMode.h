#pragma once

#include "model/AppRecord.h"
#include "model/CleanupSession.h"
#include "model/FileCandidate.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <type_traits>
#include <variant>

// The course of one cleanup pass: which service it uses and what follows when it ends.
class CleanupRunMode {
public:
    // The direct pass of a run whose application bundles may need the administrator move.
    struct DirectBeforeAdmin {
        QList<FileCandidate> adminCandidates;
    };
    // The administrator move of the bundles the direct pass left in place.
    struct AdminAuthorizedRecovery {
        CleanupSession baseSession;
    };
    // The Finder run of the failed items of the last published session.
    struct ExplicitFinderRecovery {
        CleanupSession baseSession;
    };
    // A direct pass that ends the run.
    struct Direct {};

    using Value = std::variant<DirectBeforeAdmin, AdminAuthorizedRecovery, ExplicitFinderRecovery, Direct>;

    // From any one case.
    template <typename Case>
        requires std::is_constructible_v<Value, Case>
    CleanupRunMode(Case value) : m_value(std::move(value))
    {
    }

    // The mode of a new run: the direct pass, followed by the administrator move when some
    // candidate is an application bundle under `adminRecoveryFolder` (at any depth) that is
    // neither blocked nor protected, of an application that is not the system's, and
    // whose extension is exactly "app".
    static CleanupRunMode forNewRun(const AppRecord &app, const QList<FileCandidate> &candidates,
                                    const QUrl &adminRecoveryFolder);

    const Value &value() const { return m_value; }

    bool usesFinder() const { return std::holds_alternative<ExplicitFinderRecovery>(m_value); }
    bool usesAdminAuthorization() const { return std::holds_alternative<AdminAuthorizedRecovery>(m_value); }
    // Shown on the status line and the progress line while the pass runs.
    QString statusText() const;

private:
    Value m_value;
};
