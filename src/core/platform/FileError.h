#pragma once

#include "platform/PlatformError.h"

#include <QString>

// Which side of the file system an error came from: it picks the Cocoa code.
enum class FileAccess { Read, Write, Other };

// The error the file manager throws for a POSIX error number. `action` completes
// "“name” couldn’t be …" ("opened", "saved", "moved" ...). Fakes use it to fail alike.
PlatformError fileError(int posixCode, FileAccess access, const QString &action,
                        const QString &path);
