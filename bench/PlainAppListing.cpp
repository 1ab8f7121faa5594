/*
 * Counts the application bundles under each root and reads the identifying keys of every bundle's
 * Info.plist, as a floor for application listings. walk recurses with opendir and readdir, skips
 * hidden entries, counts and reads each entry whose name ends in ".app", and descends only into
 * directories that are not packages. readInfo fills a single byte buffer, made in plainAppListing
 * and passed down through every call, parses it with libplist and looks up six string keys. The
 * buffer only grows, so a large plist keeps it large for every later bundle.
 */
#include "PlainAppListing.h"

#include <QFile>

#include <plist/plist.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool endsWith(const char *name, const char *suffix)
{
    // The name must be strictly longer than the suffix: "Mail.app" (8 > 4) matches, a bare ".app"
    // does not.
    const size_t length = std::strlen(name), suffixLength = std::strlen(suffix);
    return length > suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0;
}

bool isPackage(const char *name)
{
    // A directory with one of these extensions is never walked into, so bundles inside other
    // bundles are neither counted nor read.
    for (const char *extension : {".app", ".appex", ".bundle", ".framework", ".kext", ".plugin", ".xpc"})
        if (endsWith(name, extension))
            return true;
    return false;
}

// Reads the bundle's Info.plist into `buffer` and takes the keys a record shows.
void readInfo(const std::string &bundle, std::vector<char> &buffer)
{
    const int fd = ::open((bundle + "/Contents/Info.plist").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t size = 0;
    // Reads until end of file, doubling the buffer each time it fills. A 100 KiB plist with the 64
    // KiB buffer fills 65536 bytes, the buffer grows to 131072, the next read takes the remaining
    // 36864, and a read of 0 ends the loop. A read error also ends it, and whatever was read is
    // parsed.
    for (ssize_t got; (got = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) {
        size += size_t(got);
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2);
    }
    ::close(fd);
    plist_t root = nullptr;
    plist_from_memory(buffer.data(), uint32_t(size), &root);
    if (!root)
        return;
    volatile size_t taken = 0; // keeps the reads from being optimised away
    for (const char *key : {"CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName", "CFBundleExecutable",
                            "CFBundleVersion", "CFBundleShortVersionString"}) {
        uint64_t length = 0;
        // A key that is absent or not a string is passed over; each found string's length is added
        // to `taken`.
        if (const plist_t node = plist_dict_get_item(root, key); node && plist_get_string_ptr(node, &length))
            taken = taken + length;
    }
    plist_free(root);
}

void walk(const std::string &folder, std::vector<char> &buffer, int &bundles)
{
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + '/' + entry->d_name;
        // The bundle is counted even when its Info.plist cannot be opened or parsed.
        if (endsWith(entry->d_name, ".app")) {
            readInfo(path, buffer);
            ++bundles;
        } else if (entry->d_type == DT_DIR && !isPackage(entry->d_name)) {
            walk(path, buffer, bundles);
        }
    }
    ::closedir(listing);
}

} // namespace

int plainAppListing(const QStringList &roots)
{
    std::vector<char> buffer(64 * 1024);
    int bundles = 0;
    for (const QString &root : roots)
        walk(QFile::encodeName(root).toStdString(), buffer, bundles);
    return bundles;
}
