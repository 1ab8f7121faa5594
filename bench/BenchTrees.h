#pragma once

#include <QString>

// What a generated tree holds that a walk counts.
struct TreeCounts {
    qint64 regularFiles = 0; // visible regular files
    qint64 folders = 0;      // visible folders, the root included
};

// A Library-like tree below `root`: about 150,000 files in 12,000 folders of application
// data, with hidden files and folders and symbolic links (some of them loops) among them.
TreeCounts generateLibraryTree(const QString &root);

// An application bundle at `root` (a ".app" folder) of about 40,000 files: resources in
// localisation folders and frameworks with the usual version links.
TreeCounts generateBundleTree(const QString &root);
