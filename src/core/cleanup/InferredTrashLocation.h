#pragma once

#include "platform/FileManager.h"

#include <QUrl>

#include <optional>

// Where an item that left its place without a reported location most likely went: the
// home folder's ".Trash" followed by the item's name (marked as a folder when the URL
// is), when the file manager finds an item there; none otherwise.
std::optional<QUrl> inferredTrashLocation(const FileManager &fileManager, const QUrl &url);
