#pragma once

#include "controller/AdvancedDestination.h"
#include "permissions/FullDiskAccessStatus.h"
#include "smartdelete/SmartDeleteServiceStatus.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fixed words, sentences and symbols the views show for a sheet tab, a Full Disk Access
// status and a Smart Delete login-item status.
class StatusTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString destinationTitle(AdvancedDestinations::AdvancedDestination destination);
    Q_INVOKABLE static QString destinationSymbol(AdvancedDestinations::AdvancedDestination destination);

    Q_INVOKABLE static QString fullDiskAccessWord(FullDiskAccessStatuses::FullDiskAccessStatus status);
    Q_INVOKABLE static QString fullDiskAccessSymbol(FullDiskAccessStatuses::FullDiskAccessStatus status);
    Q_INVOKABLE static QString fullDiskAccessSentence(FullDiskAccessStatuses::FullDiskAccessStatus status);

    Q_INVOKABLE static QString smartDeleteSymbol(SmartDeleteServiceStatus::Case status);
    Q_INVOKABLE static QString smartDeleteDetail(SmartDeleteServiceStatus::Case status);
    Q_INVOKABLE static bool smartDeleteCanAttemptRegistration(SmartDeleteServiceStatus::Case status);
};
