#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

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

// `count` folders side by side at `root`, each holding one file: a bundle full of small
// packages.
TreeCounts generatePackagesTree(const QString &root, int count);

// A chain of `depth` folders at `root`, each level holding one file, two empty side folders
// and the next level, named so that the file system lists the side folders before the next
// level when `sidesFirst` and after it otherwise, where its order allows. Its paths are far longer
// than PATH_MAX: remove it with removeSideChain().
struct SideChain {
    TreeCounts counts;
    int depth = 0;
    QByteArray nextLevel;
    std::vector<QByteArray> sides;
    bool sidesFirst = false; // as the file system lists them
};
SideChain generateSideChain(const QString &root, int depth, bool sidesFirst);
void removeSideChain(const QString &root, const SideChain &chain);
