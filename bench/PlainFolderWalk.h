#pragma once

#include <QString>

// The reference for folder sizes: a plain walk of `root` by 4 threads over one work queue of
// folder paths, with raw getdents64 listings and a stat of each regular file, no visitor,
// no bound. Hidden entries are left out and links are not followed, as the product's walk
// does; a file counts its allocated bytes, or its logical size when it has none. Returns the
// bytes of the files and of the root's own entry.
qint64 plainFolderSize(const QString &root);
