#pragma once

#include "platform/ResourceValues.h"

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class FileTally;

// Called for each entry of a folder walk; answers false to end the walk. The values are
// absent when the entry could not be read. Sizes are read for regular files only (for a
// folder, a link or another entry only its type is known); the date is never read.
//
// A visitor made from a FileTally only adds up regular files: a walk may then count whole
// subtrees on other threads and hand the tally their totals instead of their entries (see
// ParallelFolderWalk). Any other visitor sees every entry, on the walk's own thread.
class WalkVisitor {
public:
    using Entry = std::optional<ResourceValues>;

    template <typename Visit>
        requires(!std::same_as<std::remove_cvref_t<Visit>, WalkVisitor>
                 && std::is_invocable_r_v<bool, Visit &, const Entry &>)
    WalkVisitor(Visit &&visit) : m_visit(std::forward<Visit>(visit))
    {
    }
    explicit WalkVisitor(FileTally &tally);

    bool operator()(const Entry &entry) const { return m_visit(entry); }

    // The tally behind the visitor; null for any other visitor.
    FileTally *tally() const { return m_tally; }

private:
    std::function<bool(const Entry &)> m_visit;
    FileTally *m_tally = nullptr;
};
