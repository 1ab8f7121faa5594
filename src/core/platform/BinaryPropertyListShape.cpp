/*
 * Decides whether a binary property list stays within node, content and depth bounds once every
 * reference is expanded, without building the tree. verdict() opens the object table and runs a
 * ShapeWalk from the top object. The walk keeps one frame per open container and, for each object,
 * a state plus totals of nodes, content bytes and nesting. An object's totals are computed on its
 * first visit and added into its parent again for every later reference, so shared objects count
 * as often as libplist would copy them. The first bound crossed, cycle, key with a NUL or
 * unreadable entry ends the walk with that verdict.
 */
#include "platform/BinaryPropertyListShape.h"

#include "platform/BinaryPropertyListObjectTable.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace BinaryPropertyListShape {

namespace {

using ObjectTable = BinaryPropertyListObjectTable;

// Expanded node counts, content sizes and depths by object, computed once per object by a
// depth-first walk that keeps its own stack, so a deep list cannot overflow the program's.
class ShapeWalk {
public:
    ShapeWalk(const ObjectTable &table, uint64_t maxNodes, uint64_t maxDepth, uint64_t maxContentSize)
        : m_table(table), m_maxNodes(maxNodes), m_maxDepth(maxDepth), m_maxContentSize(maxContentSize),
          m_state(table.objectCount(), State::unseen), m_nodes(table.objectCount(), 0),
          m_contentSize(table.objectCount(), 0), m_depth(table.objectCount(), 0)
    {
    }

    Verdict run();

private:
    // An object is open while its frame is on the stack, so meeting an open object again means a
    // cycle; a done object's totals are final and are reused.
    enum class State : uint8_t { unseen, open, done };
    // `next` indexes the next reference to follow; the first `keyCount` references are dictionary
    // keys.
    struct Frame {
        uint64_t object;
        std::vector<uint64_t> references;
        size_t keyCount;
        size_t next = 0;
    };

    Verdict enter(uint64_t object);
    Verdict finishChild(Frame &parent, uint64_t child);

    const ObjectTable &m_table;
    const uint64_t m_maxNodes;
    const uint64_t m_maxDepth;
    const uint64_t m_maxContentSize;
    std::vector<State> m_state;
    std::vector<uint64_t> m_nodes;
    std::vector<uint64_t> m_contentSize;
    std::vector<uint64_t> m_depth;
    std::vector<Frame> m_stack;
};

Verdict ShapeWalk::run()
{
    if (const Verdict top = enter(m_table.topObject()); top != Verdict::withinBounds)
        return top;
    while (!m_stack.empty()) {
        // Taken again on each pass, since enter() may push a frame and move the vector.
        Frame &frame = m_stack.back();
        if (frame.next == frame.references.size()) {
            const uint64_t object = frame.object;
            m_state[object] = State::done;
            m_stack.pop_back();
            // The top object has no parent; its totals were checked as each child was added.
            if (m_stack.empty())
                continue;
            if (const Verdict parent = finishChild(m_stack.back(), object); parent != Verdict::withinBounds)
                return parent;
            continue;
        }
        const size_t index = frame.next++;
        const uint64_t child = frame.references[index];
        // A key that isTextWithNul cannot read ends the walk as unreadable.
        if (index < frame.keyCount) {
            const auto hasNul = m_table.isTextWithNul(child);
            if (!hasNul)
                return Verdict::unreadable;
            if (*hasNul)
                return Verdict::keyWithNul;
        }
        if (child >= m_table.objectCount())
            return Verdict::unreadable;
        if (m_state[child] == State::open)
            return Verdict::selfReference;
        const Verdict next = m_state[child] == State::done ? finishChild(frame, child) : enter(child);
        if (next != Verdict::withinBounds)
            return next;
    }
    // Also covers a top object without children, whose totals no finishChild call ever checked.
    if (m_nodes[m_table.topObject()] > m_maxNodes)
        return Verdict::tooManyNodes;
    return m_contentSize[m_table.topObject()] <= m_maxContentSize ? Verdict::withinBounds : Verdict::tooMuchContent;
}

// Leaves are done at once; containers that hold anything get a frame.
Verdict ShapeWalk::enter(uint64_t object)
{
    auto references = m_table.references(object);
    if (!references)
        return Verdict::unreadable;
    m_nodes[object] = 1;
    // Capped at one past the bound so that repeated sums cannot overflow: with maxContentSize 100,
    // 80 plus 50 stays at 101 and still reads as too much.
    m_contentSize[object] = std::min(m_table.contentSize(object), m_maxContentSize + 1);
    if (references->objects.empty()) {
        m_state[object] = State::done;
        return m_stack.empty() ? Verdict::withinBounds : finishChild(m_stack.back(), object);
    }
    // Only containers with references count toward depth: with maxDepth 2, a third nested
    // non-empty array is refused here before its frame is pushed.
    if (m_stack.size() >= m_maxDepth)
        return Verdict::tooDeep;
    m_state[object] = State::open;
    m_stack.push_back(Frame{object, std::move(references->objects), references->keyCount, 0});
    return Verdict::withinBounds;
}

// The parent is the top frame, nested as deep as the stack is high; a child met before
// brings its whole depth below it again.
Verdict ShapeWalk::finishChild(Frame &parent, uint64_t child)
{
    m_nodes[parent.object] = std::min(m_nodes[parent.object] + m_nodes[child], m_maxNodes + 1);
    m_contentSize[parent.object] =
        std::min(m_contentSize[parent.object] + m_contentSize[child], m_maxContentSize + 1);
    m_depth[parent.object] = std::max(m_depth[parent.object], m_depth[child] + 1);
    if (m_nodes[parent.object] > m_maxNodes)
        return Verdict::tooManyNodes;
    if (m_contentSize[parent.object] > m_maxContentSize)
        return Verdict::tooMuchContent;
    // The stack size counts the open containers, the parent included; a reused child of depth 3
    // under 2 open frames reaches 5.
    return m_stack.size() + m_depth[child] <= m_maxDepth ? Verdict::withinBounds : Verdict::tooDeep;
}

} // namespace

bool isBinary(const QByteArray &data)
{
    return data.startsWith("bplist00");
}

Verdict verdict(const QByteArray &data, uint64_t maxNodes, uint64_t maxDepth, uint64_t maxContentSize)
{
    ObjectTable table(data);
    if (!table.open())
        return Verdict::unreadable;
    return ShapeWalk(table, maxNodes, maxDepth, maxContentSize).run();
}

} // namespace BinaryPropertyListShape
