#pragma once

#include <string>
#include <utility>
#include <vector>

// What the tool answers on its standard output: where each moved item is now, and the
// reason it stopped, if it did.
struct TrashReply {
    std::vector<std::pair<std::string, std::string>> newPaths; // source path, new path
    std::string error;                                         // empty on success

    // A well-formed XML property list: a dictionary with "NewPaths" and, on failure,
    // "Error", whatever bytes the paths and the error hold.
    std::string toPropertyList() const;
};
