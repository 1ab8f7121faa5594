#pragma once

#include "ForwardingFileManager.h"

// The file manager whose walks run the product's FolderWalk on the calling thread alone,
// as FileManager walked before it had helper threads.
class OneThreadFileManager : public ForwardingFileManager {
public:
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override;
};
