#pragma once

#include <QString>
#include <QStringList>

// The floor an application listing is compared with: a plain walk of `roots` with
// opendir/readdir that enters visible folders (no links, no packages) and, for each ".app"
// found, reads Contents/Info.plist and takes its name, identifier, executable and versions
// with libplist. Returns how many bundles it read.
int plainAppListing(const QStringList &roots);
