#pragma once

// The C++ types the views reach, declared to QML from the libraries that define them. The
// libraries' type information reaches this module's registration, so the QML tools see
// their properties, enumerations and invokables.
#include "controller/AdvancedDestination.h"
#include "controller/AppListModel.h"
#include "controller/CandidateListModel.h"
#include "controller/CleanupIssueListModel.h"
#include "controller/CleanupSessionListModel.h"
#include "controller/CountedListModel.h"
#include "controller/KorvaneMode.h"
#include "controller/KorvaneViewModel.h"
#include "controller/OrphanGroupListModel.h"
#include "model/KorvaneSettings.h"
#include "permissions/FullDiskAccessStatus.h"
#include "smartdelete/SmartDeleteServiceStatus.h"

#include <QtQml/qqml.h>

// The controller: handed to the views, never created by them.
struct KorvaneViewModelForeign {
    Q_GADGET
    QML_FOREIGN(KorvaneViewModel)
    QML_NAMED_ELEMENT(KorvaneViewModel)
    QML_UNCREATABLE("The controller is built by the composition root.")
};

// The lists the controller offers, reached only through its properties.
struct CountedListModelForeign {
    Q_GADGET
    QML_FOREIGN(CountedListModel)
    QML_ANONYMOUS
};

struct AppListModelForeign {
    Q_GADGET
    QML_FOREIGN(AppListModel)
    QML_ANONYMOUS
};

struct CandidateListModelForeign {
    Q_GADGET
    QML_FOREIGN(CandidateListModel)
    QML_ANONYMOUS
};

struct CleanupIssueListModelForeign {
    Q_GADGET
    QML_FOREIGN(CleanupIssueListModel)
    QML_ANONYMOUS
};

struct CleanupSessionListModelForeign {
    Q_GADGET
    QML_FOREIGN(CleanupSessionListModel)
    QML_ANONYMOUS
};

struct OrphanGroupListModelForeign {
    Q_GADGET
    QML_FOREIGN(OrphanGroupListModel)
    QML_ANONYMOUS
};

// The settings record, whose switches the settings panel writes.
struct KorvaneSettingsForeign {
    Q_GADGET
    QML_FOREIGN(KorvaneSettings)
    QML_ANONYMOUS
};

// The enumerations the views compare by name ("KorvaneModes.KorvaneMode.results").
namespace KorvaneModesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(KorvaneModes)
QML_NAMED_ELEMENT(KorvaneModes)
} // namespace KorvaneModesForeign

namespace AdvancedDestinationsForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(AdvancedDestinations)
QML_NAMED_ELEMENT(AdvancedDestinations)
} // namespace AdvancedDestinationsForeign

namespace FullDiskAccessStatusesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(FullDiskAccessStatuses)
QML_NAMED_ELEMENT(FullDiskAccessStatuses)
} // namespace FullDiskAccessStatusesForeign

// A value type: only its enumeration is declared, as QtQuick declares StandardKey.
namespace SmartDeleteServiceStatusForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SmartDeleteServiceStatus)
QML_NAMED_ELEMENT(SmartDeleteServiceStatus)
} // namespace SmartDeleteServiceStatusForeign
