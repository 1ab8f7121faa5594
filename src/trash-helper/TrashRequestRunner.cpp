/*
 * Runs a trash request. checkTrashRequest validates every pair first; then each pair is checked
 * again with checkTrashMove to get fresh descriptors and is moved with one renameat2 between them.
 * The first failure stops the loop, and the reply keeps the earlier moves.
 */
#include "TrashRequestRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

TrashReply runTrashRequest(const std::vector<std::string> &arguments, const TrashHelperRoots &roots)
{
    const CheckedTrashRequest request = checkTrashRequest(arguments, roots);
    if (!request.error.empty())
        return {{}, request.error};

    TrashReply reply;
    for (const TrashMovePair &pair : request.pairs) {
        const CheckedTrashMove move = checkTrashMove(pair, request.home);
        if (!move.error.empty()) {
            reply.error = move.error;
            break;
        }
        // RENAME_NOREPLACE makes the rename fail if the destination name was taken after the
        // check.
        if (::renameat2(move.sourceParent->fd(), move.sourceName.c_str(), move.trash->fd(),
                        move.destinationName.c_str(), RENAME_NOREPLACE)
            != 0) {
            reply.error = "Cannot move " + pair.source + ": " + std::strerror(errno);
            break;
        }
        reply.newPaths.emplace_back(pair.source, pair.destination);
    }
    return reply;
}
