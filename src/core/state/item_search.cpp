/*
 * Matches a typed text against the title and note of the state's items and returns the hits as
 * self-contained copies. The text is trimmed and lower-cased once, matching items are gathered as
 * pointers into one local list, and a second pass over that list finds their parents' titles and
 * which of them have children. The hits are then sorted and filled in, and each can describe
 * itself in one line of text.
 */
#include "item_search.h"

#include "app_state.h"
#include "items/quadrant_info.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

QString shortTime(const DateTime& time)
{
    const DateTime local = time.toLocal();
    // Only hour and minute are padded: 7 March, 9:05 gives "3/7 09:05".
    return QStringLiteral("%1/%2 %3:%4")
        .arg(local.month())
        .arg(local.day())
        .arg(local.hour(), 2, 10, QLatin1Char('0'))
        .arg(local.minute(), 2, 10, QLatin1Char('0'));
}

// The query must already be lower case, since only the text is folded here: "Ab" would match
// nothing.
bool holds(const QString& text, const QString& query)
{
    // Lower-casing first keeps the match exactly "lower case contains lower case"; most text is already
    // lower case or ideographic, so toLower gives the same string back without copying.
    return text.toLower().contains(query);
}

} // namespace

QString itemSearchQuery(const QString& typed)
{
    return typed.trimmed().toLower();
}

QString ItemSearchHit::subtitle() const
{
    QStringList parts;
    if (parentTitle)
        parts.append(QStringLiteral("属于「") + *parentTitle + QStringLiteral("」"));
    if (item.deadline)
        parts.append(QStringLiteral("截止 ") + shortTime(*item.deadline));
    if (item.scheduledAt)
        parts.append(QStringLiteral("排期 ") + shortTime(*item.scheduledAt));
    parts.append(QuadrantInfo::shortLabel(item.quadrant));
    if (item.status == ItemStatus::done)
        parts.append(QStringLiteral("已完成"));
    return parts.join(QStringLiteral(" · "));
}

QList<ItemSearchHit> searchItems(const AppState& state, const QString& typed)
{
    const QString query = itemSearchQuery(typed);
    // Every string contains the empty one, so a blank query would otherwise match all items.
    if (query.isEmpty())
        return {};
    // Must outlive the pointers in matches and stay unmodified, as they point into its elements.
    const QList<Item> all = state.items();
    QList<const Item*> matches;
    QSet<QString> wantedParents;
    for (const Item& item : all) {
        if (holds(item.title, query) || (item.note && holds(*item.note, query))) {
            matches.append(&item);
            if (item.parentId)
                wantedParents.insert(*item.parentId);
        }
    }
    // Only the matches' parents and children are looked up, so a narrow query stays cheap.
    QHash<QString, QString> parentTitles;
    QSet<QString> parents;
    QSet<QString> matchIds;
    for (const Item* item : std::as_const(matches))
        matchIds.insert(item->id);
    for (const Item& item : all) {
        if (wantedParents.contains(item.id))
            parentTitles.insert(item.id, item.title);
        if (item.parentId && matchIds.contains(*item.parentId))
            parents.insert(*item.parentId);
    }
    // Open items first, then by title in case-sensitive code unit order ("Z" before "a"); equal
    // titles keep their list order.
    std::stable_sort(matches.begin(), matches.end(), [](const Item* a, const Item* b) {
        const bool aOpen = a->status != ItemStatus::done;
        if (aOpen != (b->status != ItemStatus::done))
            return aOpen;
        return a->title < b->title;
    });
    QList<ItemSearchHit> hits;
    hits.reserve(matches.size());
    for (const Item* item : std::as_const(matches)) {
        ItemSearchHit hit;
        hit.item = *item;
        if (item->parentId) {
            // A parent id with no item in the list leaves parentTitle unset, and the subtitle then
            // omits that part.
            const auto title = parentTitles.constFind(*item->parentId);
            if (title != parentTitles.cend())
                hit.parentTitle = *title;
        }
        hit.hasChildren = parents.contains(item->id);
        hits.append(std::move(hit));
    }
    return hits;
}
