import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane.Views

// The settings form: permissions, automation and integrations, privacy. Each time it
// appears the login item and Full Disk Access are read again.
Flickable {
    id: root
    required property KorvaneViewModel model
    readonly property int fullDiskAccess: model.fullDiskAccessStatus
    readonly property int smartDelete: model.smartDeleteStatus

    objectName: "settingsPanelView"
    contentHeight: form.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    implicitWidth: 520
    implicitHeight: form.implicitHeight

    Component.onCompleted: model.refreshPermissionStatus()

    ColumnLayout {
        id: form
        width: root.width
        spacing: 16

        SettingsSection {
            title: "Permissions"

            RowLayout {
                Layout.fillWidth: true
                SymbolLabel {
                    objectName: "fullDiskAccessLabel"
                    Layout.fillWidth: true
                    symbol: StatusTexts.fullDiskAccessSymbol(root.fullDiskAccess)
                    title: qsTr("Full Disk Access: %1").arg(StatusTexts.fullDiskAccessWord(root.fullDiskAccess))
                    help: StatusTexts.fullDiskAccessSentence(root.fullDiskAccess)
                }
                PushButton {
                    objectName: "refreshStatusButton"
                    text: "Refresh Status"
                    font: KorvaneTheme.textStyle("callout")
                    onClicked: root.model.refreshFullDiskAccessStatus()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PushButton {
                    objectName: "openFullDiskAccessButton"
                    readonly property string help: "macOS requires you to add Korvane manually with the + button."
                    text: "Open Full Disk Access"
                    icon.source: Symbols.symbol("lock.shield", palette.buttonText)
                    icon.color: "transparent"
                    font: KorvaneTheme.textStyle("body")
                    hoverEnabled: true
                    Accessible.description: help
                    ToolTip.visible: hovered
                    ToolTip.text: help
                    ToolTip.delay: 600
                    onClicked: root.model.openFullDiskAccessSettings()
                }
                Text {
                    objectName: "fullDiskAccessSentence"
                    Layout.fillWidth: true
                    text: StatusTexts.fullDiskAccessSentence(root.fullDiskAccess)
                    font: KorvaneTheme.textStyle("footnote")
                    color: KorvaneTheme.secondary
                    wrapMode: Text.Wrap
                }
            }
            Text {
                Layout.fillWidth: true
                text: "Full Disk Access helps Korvane scan protected user data. It does not bypass admin/root ownership prompts for apps in /Applications."
                font: KorvaneTheme.textStyle("footnote")
                color: KorvaneTheme.secondary
                wrapMode: Text.Wrap
            }
        }

        SettingsSection {
            title: "Automation & Integrations"

            SettingsSwitch {
                switchName: "smartDeleteSwitch"
                title: "Smart Delete watcher"
                symbol: "trash.circle"
                help: "Watches when apps are moved to Trash and offers to scan leftover files."
                value: root.model.settings.smartDeleteEnabled
                enabled: StatusTexts.smartDeleteCanAttemptRegistration(root.smartDelete)
                onClicked: root.model.setSmartDeleteEnabled(!value)
            }
            SymbolLabel {
                objectName: "smartDeleteStatusLabel"
                Layout.fillWidth: true
                symbol: StatusTexts.smartDeleteSymbol(root.smartDelete)
                title: StatusTexts.smartDeleteDetail(root.smartDelete)
                help: title
                font: KorvaneTheme.textStyle("footnote")
                color: KorvaneTheme.secondary
            }
            SettingsSwitch {
                switchName: "homebrewSwitch"
                title: "Homebrew integration"
                symbol: "terminal"
                help: "Detects Homebrew casks and offers brew uninstall --zap when available."
                value: root.model.settings.homebrewIntegrationEnabled
                onClicked: {
                    root.model.settings.homebrewIntegrationEnabled = !value
                    root.model.saveSettings()
                    if (root.model.selectedApp !== null)
                        root.model.scan(root.model.selectedApp)
                }
            }
        }

        SettingsSection {
            title: "Privacy"

            SettingsSwitch {
                switchName: "diagnosticsSwitch"
                title: "Share anonymous diagnostics"
                symbol: "chart.line.uptrend.xyaxis"
                help: "Optional local setting for future crash/usage diagnostics. Off by default."
                value: root.model.settings.telemetryEnabled
                onClicked: {
                    root.model.settings.telemetryEnabled = !value
                    root.model.saveSettings()
                }
            }
        }
    }
}
