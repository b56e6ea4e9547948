#include "item_tree.h"

#include "models/item.h"
#include "models/record_limits.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kNoParentItemTree = -1;

// Which of two items keeps its link when only one may: the smaller id; the position only breaks a tie
// of repeated ids, which no device writes.
bool keepsLinkBefore(const QList<ItemTree::Link>& links, qsizetype a, qsizetype b)
{
    const int byId = links.at(a).id.compare(links.at(b).id);
    return byId != 0 ? byId < 0 : a < b;
}

// The parent's position for each item whose link names a record it hangs under; an item that is its own parent
// is marked broken. A link to a record not held, or from a live item to a trashed one, holds nothing for now.
std::vector<qsizetype> namedParents(const QList<ItemTree::Link>& links, std::vector<bool>& broken)
{
    const qsizetype count = links.size();
    QHash<QStringView, qsizetype> byId;
    byId.reserve(count);
    // A repeated id names its first record, as a search from the front finds it.
    for (qsizetype i = count - 1; i >= 0; --i)
        byId.insert(links.at(i).id, i);
    std::vector<qsizetype> parent(size_t(count), kNoParentItemTree);
    for (qsizetype i = 0; i < count; ++i) {
        const ItemTree::Link& link = links.at(i);
        if (!link.parentId)
            continue;
        const auto found = byId.constFind(*link.parentId);
        if (*link.parentId == link.id)
            broken[size_t(i)] = true;
        else if (found != byId.cend() && (!link.live || links.at(*found).live))
            parent[size_t(i)] = *found;
    }
    return parent;
}

// Walks up from every item once; a walk that comes back to an item of its own path closed a loop, whose link
// of the smallest id is dropped.
void breakLoops(const QList<ItemTree::Link>& links, std::vector<qsizetype>& parent, std::vector<bool>& broken)
{
    enum : quint8 { unseen, onPath, settled };
    std::vector<quint8> seen(parent.size(), unseen);
    std::vector<qsizetype> path;
    for (size_t start = 0; start < parent.size(); ++start) {
        path.clear();
        qsizetype at = qsizetype(start);
        while (at != kNoParentItemTree && seen[size_t(at)] == unseen) {
            seen[size_t(at)] = onPath;
            path.push_back(at);
            at = parent[size_t(at)];
        }
        if (at != kNoParentItemTree && seen[size_t(at)] == onPath) {
            const auto first = std::find(path.cbegin(), path.cend(), at);
            const qsizetype cut = *std::min_element(
                first, path.cend(), [&links](qsizetype a, qsizetype b) { return keepsLinkBefore(links, a, b); });
            parent[size_t(cut)] = kNoParentItemTree;
            broken[size_t(cut)] = true;
        }
        for (qsizetype i : path)
            seen[size_t(i)] = settled;
    }
}

// The live items now form a forest: walked from its roots, a sub-item past the depth or past its parent's share
// loses its link and starts a tree of its own.
void boundLiveTree(const QList<ItemTree::Link>& links, const std::vector<qsizetype>& parent, std::vector<bool>& broken)
{
    const size_t count = parent.size();
    std::vector<qsizetype> firstChild(count + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        if (links.at(qsizetype(i)).live && parent[i] != kNoParentItemTree)
            ++firstChild[size_t(parent[i]) + 1];
    }
    for (size_t i = 1; i <= count; ++i)
        firstChild[i] += firstChild[i - 1];
    std::vector<qsizetype> children(static_cast<size_t>(firstChild[count]));
    {
        std::vector<qsizetype> filled(firstChild.cbegin(), firstChild.cend() - 1);
        for (size_t i = 0; i < count; ++i) {
            if (links.at(qsizetype(i)).live && parent[i] != kNoParentItemTree)
                children[size_t(filled[size_t(parent[i])]++)] = qsizetype(i);
        }
    }
    std::vector<int> depth(count, 0);
    std::vector<qsizetype> queue;
    queue.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (links.at(qsizetype(i)).live && parent[i] == kNoParentItemTree)
            queue.push_back(qsizetype(i));
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        const qsizetype at = queue[next];
        const auto begin = children.begin() + firstChild[size_t(at)];
        const auto end = children.begin() + firstChild[size_t(at) + 1];
        if (end - begin > RecordLimits::kSubItemsPerItem) {
            std::sort(begin, end, [&links](qsizetype a, qsizetype b) {
                const int x = links.at(a).order;
                const int y = links.at(b).order;
                return x != y ? x < y : keepsLinkBefore(links, a, b);
            });
        }
        const int childDepth = depth[size_t(at)] + 1;
        int kept = 0;
        for (auto child = begin; child != end; ++child) {
            if (childDepth > RecordLimits::kSubItemLevels || kept == RecordLimits::kSubItemsPerItem) {
                broken[size_t(*child)] = true;
            } else {
                ++kept;
                depth[size_t(*child)] = childDepth;
            }
            queue.push_back(*child);
        }
    }
}

} // namespace

QList<qsizetype> ItemTree::brokenLinks(const QList<Link>& links)
{
    std::vector<bool> broken(size_t(links.size()), false);
    std::vector<qsizetype> parent = namedParents(links, broken);
    breakLoops(links, parent, broken);
    boundLiveTree(links, parent, broken);
    QList<qsizetype> out;
    for (size_t i = 0; i < broken.size(); ++i) {
        if (broken[i])
            out.append(qsizetype(i));
    }
    return out;
}

QList<qsizetype> ItemTree::brokenLinks(const QList<Item>& items)
{
    QList<Link> links;
    links.reserve(items.size());
    for (const Item& item : items) {
        links.append(Link{item.id, item.parentId ? std::optional<QStringView>(*item.parentId) : std::nullopt,
                          !item.deletedAt.has_value(), item.order});
    }
    return brokenLinks(links);
}
