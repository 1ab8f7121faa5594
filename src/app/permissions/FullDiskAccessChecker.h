#pragma once

#include "permissions/FullDiskAccessChecking.h"
#include "platform/FileManager.h"

#include <QString>

#include <memory>
#include <optional>

// Guesses the Full Disk Access permission by reading a few locations of the home folder
// that only a program with that permission may read. Keeps no state between calls.
class FullDiskAccessChecker : public FullDiskAccessChecking {
public:
    // Without a home folder, the file manager's home folder of the current user is probed.
    explicit FullDiskAccessChecker(std::shared_ptr<FileManager> fileManager,
                                   std::optional<QString> homeDirectory = std::nullopt);

    // Granted at the first location that can be read; denied when none could and at
    // least one refused for lack of permission; unknown otherwise.
    FullDiskAccessStatus status() override;

private:
    std::shared_ptr<FileManager> m_fileManager;
    QString m_homeDirectory;
};
