/*
 * Edits the item list: adding, changing, ordering among siblings, scheduling, deleting and
 * restoring. An edit waits, where needed, for the whole list, and only then looks up its index in
 * m_items, since an index does not outlive a wait. It changes the record, stamps it, brings its
 * reminder in line where the edit can affect it, and saves before changed() is emitted, mostly
 * through _itemsChanged. Deleting only sets deletedAt, so a record can come back through
 * restoreItems. Limits on sub-items are checked before an add by _roomUnder, while _settleItemTree
 * repairs links after updates and restores.
 */
#include "app_state.h"
#include "items/item_tree.h"
#include "models/record_limits.h"
#include "services/platform/notification_service.h"
#include "utils/clock.h"
#include "utils/ids.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <algorithm>

namespace {

// The new time and the dirty mark go together, so an edited record does not carry one without the
// other.
void stamp(Item& item, const DateTime& now)
{
    item.updatedAt = now;
    item.dirty = true;
}

// A repair's stamp: now, or just after the stamp it replaces when the clock has not passed it (a record pulled
// from a device whose clock runs ahead), so that the repaired copy wins where it goes.
DateTime repairStamp(const DateTime& previous, const DateTime& now)
{
    // With a previous stamp of 12:00:05.000 and a clock at 12:00:00.000 the result is
    // 12:00:05.001. Equal times also move on by one millisecond.
    return now > previous ? now : previous.addMSecs(1);
}

// Adds at microsecond precision by splitting the sum into whole milliseconds and a remainder from
// 0 to 999, the two parts DateTime is built from. A total of 1234567 gives 1234 ms and 567.
DateTime addMicros(const DateTime& time, qint64 micros)
{
    const qint64 total = time.toMicrosSinceEpoch() + micros;
    qint64 ms = total / 1000;
    int sub = int(total % 1000);
    // The remainder of a negative number is negative in C++: -1500 gives -1 ms and -500, which is
    // turned into -2 ms and 500.
    if (sub < 0) {
        sub += 1000;
        --ms;
    }
    return DateTime(DateTime::localFromMSecs(ms).toQDateTime(), sub);
}

} // namespace

// A refusal is returned as an item with an empty id, so callers have to test the id before they
// treat the item as stored.
QCoro::Task<Item> AppState::addItem(QString title, NewItemFields fields)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return Item(QString(), title, clockNow(), clockNow());
    // A parent gone meanwhile leaves the item at the top level, as the tree's rule has it.
    if (fields.parentId && _indexOfVisibleItem(*fields.parentId) < 0)
        fields.parentId.reset();
    // _roomUnder has already emitted addRefused with the reason when it returns false.
    if (fields.parentId && !_roomUnder(*fields.parentId, 1))
        co_return Item(QString(), title, clockNow(), clockNow());
    const DateTime now = clockNow();
    Item item(newUuidV4(), title.trimmed(), now, now);
    // A note of nothing but spaces counts as no note.
    if (fields.note) {
        const QString note = fields.note->trimmed();
        if (!note.isEmpty())
            item.note = note;
    }
    item.parentId = fields.parentId;
    item.quadrant = fields.quadrant;
    item.deadline = fields.deadline;
    item.remindAt = fields.remindAt;
    item.scheduledAt = fields.scheduledAt;
    item.tags = fields.tags;
    // Taken after the parent check above, so an item whose parent is gone is numbered among the
    // top-level ones.
    item.order = _nextOrder(fields.parentId);
    item.status = ItemStatus::todo;
    item.dirty = true;
    // Index -1 stands for a record that is not in the list yet; updateItem passes the index of the
    // one it replaces.
    if (!_takes(-1, item)) {
        item.id.clear();
        co_return item;
    }
    m_items.append(item);
    _syncReminder(item);
    // AppState may be gone after this wait, so only the local copy is used from here on.
    co_await _itemsChanged();
    co_return item;
}

// Looks among the stored items, deleted ones included, so an edit can also move a record into or
// out of the trash. False means that the id is unknown or the record was refused; nothing is
// written then.
QCoro::Task<bool> AppState::updateItem(Item item)
{
    // An id already loaded is edited without waiting for the rest of the list.
    if (m_itemsPartial && _indexOfStoredItem(item.id) < 0) {
        const bool here = co_await _awaitWholeItemsStillHere();
        if (!here)
            co_return false;
    }
    const qsizetype i = _indexOfStoredItem(item.id);
    if (i < 0)
        co_return false;
    // Only a new parent, or a record coming back from the trash or going there, can change the tree.
    const bool reshaped =
        m_items.at(i).parentId != item.parentId || m_items.at(i).deletedAt.has_value() != item.deletedAt.has_value();
    stamp(item, clockNow());
    // This call and _notePlanItemEdit compare the stored record with the edited one, so both have
    // to run before m_items[i] is overwritten.
    _markPlanEdit(m_items.at(i), item);
    if (!_takes(i, item))
        co_return false;
    const bool planChanged = _notePlanItemEdit(m_items.at(i), item);
    m_items[i] = item;
    // The repair may have cut this item's parent link and given it a new order and stamp. The copy
    // is read again so that the reminder follows what is stored.
    if (reshaped && _settleItemTree())
        item = m_items.at(i);
    _syncReminder(item);
    QPointer<AppState> self(this);
    co_await _persistItems();
    // The edit is already in m_items, so the answer stays true even when AppState went away during
    // the save.
    if (!self)
        co_return true;
    if (planChanged) {
        // Plans are saved after the items, and changed() waits for both, so listeners are told
        // once.
        co_await _persistWishPlans();
        if (!self)
            co_return true;
    }
    emit changed();
    co_return true;
}

QCoro::Task<void> AppState::toggleDone(QString id)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return;
    const DateTime now = clockNow();
    // The reference is taken after the wait and not used past the next one, because the list may
    // change while the coroutine is suspended.
    Item& item = m_items[i];
    if (item.status == ItemStatus::done) {
        item.status = ItemStatus::todo;
        item.completedAt.reset();
    } else {
        item.status = ItemStatus::done;
        item.completedAt = now;
    }
    stamp(item, now);
    _syncReminder(item);
    co_await _itemsChanged();
}

QCoro::Task<void> AppState::setStatus(QString id, ItemStatus status)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return;
    const DateTime now = clockNow();
    Item& item = m_items[i];
    item.status = status;
    if (status == ItemStatus::done) {
        // Setting done on an item that is already done keeps its first completion time; any other
        // status clears it.
        if (!item.completedAt)
            item.completedAt = now;
    } else {
        item.completedAt.reset();
    }
    stamp(item, now);
    _syncReminder(item);
    co_await _itemsChanged();
}

// Leaves the item's order as it is; placeInQuadrant changes the quadrant and the position
// together.
QCoro::Task<void> AppState::setQuadrant(QString id, Quadrant quadrant)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return;
    m_items[i].quadrant = quadrant;
    stamp(m_items[i], clockNow());
    co_await _itemsChanged();
}

// Takes the item out of its siblings, finds a slot among the rest and renumbers them all. The slot
// is next to the anchor or, when the anchor is absent, is the item itself or is not a sibling,
// after the last open sibling of that quadrant.
QCoro::Task<void> AppState::placeInQuadrant(QString id, Quadrant quadrant, bool after, std::optional<QString> anchorId)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    const qsizetype i = _indexOfVisibleItem(id);
    if (i < 0)
        co_return;
    if (m_items.at(i).quadrant != quadrant) {
        m_items[i].quadrant = quadrant;
        stamp(m_items[i], clockNow());
    }
    QList<qsizetype> siblings = _siblingsOf(m_items.at(i));
    // Kept from before the removal: with no open sibling in the quadrant the item goes back to
    // this position.
    const qsizetype index = siblings.indexOf(i);
    siblings.removeAt(index);

    std::optional<qsizetype> target;
    if (anchorId && *anchorId != id) {
        // Positions count in the list without the moved item. Moving A after C in A, B, C, D finds
        // C at 1 in B, C, D, so the target is 2 and the result is B, C, A, D.
        for (qsizetype p = 0; p < siblings.size(); ++p) {
            if (m_items.at(siblings.at(p)).id == *anchorId) {
                target = after ? p + 1 : p;
                break;
            }
        }
    }
    if (!target) {
        qsizetype lastOpen = -1;
        for (qsizetype p = 0; p < siblings.size(); ++p) {
            const Item& sibling = m_items.at(siblings.at(p));
            if (sibling.status != ItemStatus::done && sibling.quadrant == quadrant)
                lastOpen = p;
        }
        target = lastOpen >= 0 ? lastOpen + 1 : index;
    }
    siblings.insert(std::clamp<qsizetype>(*target, 0, siblings.size()), i);
    // Also saves the quadrant change, since _renumberSiblings ends in a save even when no order
    // changed.
    co_await _renumberSiblings(siblings);
}

QCoro::Task<void> AppState::reorderItem(QString id, int index)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    const qsizetype i = _indexOfVisibleItem(id);
    if (i < 0)
        co_return;
    QList<qsizetype> siblings = _siblingsOf(m_items.at(i));
    if (siblings.size() < 2)
        co_return;
    // An index out of range goes to the nearest end: 99 among four siblings means position 3.
    const qsizetype target = std::clamp<qsizetype>(index, 0, siblings.size() - 1);
    const qsizetype position = siblings.indexOf(i);
    // An item dropped where it was causes no stamp and no save.
    if (target == position)
        co_return;
    siblings.move(position, target);
    co_await _renumberSiblings(siblings);
}

QCoro::Task<void> AppState::moveItem(QString id, int delta)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    const qsizetype i = _indexOfVisibleItem(id);
    if (i < 0)
        co_return;
    QList<qsizetype> siblings = _siblingsOf(m_items.at(i));
    const qsizetype position = siblings.indexOf(i);
    const qsizetype target = position + delta;
    // A step past either end is ignored, not shortened: position 0 with delta -1 leaves everything
    // as it was.
    if (target < 0 || target >= siblings.size())
        co_return;
    siblings.move(position, target);
    co_await _renumberSiblings(siblings);
}

// Takes indexes into m_items in the wanted order and writes each one's position as its order. They
// must be fresh, taken since the last wait.
QCoro::Task<void> AppState::_renumberSiblings(QList<qsizetype> siblings)
{
    const DateTime now = clockNow();
    for (qsizetype position = 0; position < siblings.size(); ++position) {
        Item& item = m_items[siblings.at(position)];
        // Only records whose number differs are stamped, so the others do not become dirty. Orders
        // 0, 1, 5 change just the third, to 2.
        if (item.order != position) {
            item.order = int(position);
            stamp(item, now);
        }
    }
    co_await _itemsChanged();
}

QCoro::Task<void> AppState::scheduleItem(QString id, OptDateTime when)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return;
    ItemChanges changes;
    changes.scheduledAt = when;
    // Going through updateItem gives the edit its plan handling, its _takes check and its
    // reminder.
    co_await updateItem(m_items.at(i).copyWith(changes));
}

QCoro::Task<void> AppState::clearSchedule(QString id)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return;
    ItemChanges changes;
    // Clearing is asked for by its own flag, not by an empty scheduledAt.
    changes.clearScheduled = true;
    co_await updateItem(m_items.at(i).copyWith(changes));
}

// Keeps the hour and minute of an earlier schedule in local time and drops the seconds, so
// 14:35:20 becomes 14:35 on the new day. Without an earlier time it is 9:00.
DateTime AppState::scheduleTimeOn(QDate day, const OptDateTime& time)
{
    if (!time || time->isNull())
        return DateTime::local(day, QTime(9, 0));
    const DateTime local = time->toLocal();
    return DateTime::local(day, QTime(local.hour(), local.minute()));
}

// Returns the schedule the item had before, for an undo. An empty result means either that it had
// none or that the item was not found.
QCoro::Task<OptDateTime> AppState::scheduleOnDay(QString id, QDate day)
{
    const qsizetype i = co_await _visibleItemForEdit(id);
    if (i < 0)
        co_return std::nullopt;
    const OptDateTime previous = m_items.at(i).scheduledAt;
    ItemChanges changes;
    changes.scheduledAt = scheduleTimeOn(day, previous);
    co_await updateItem(m_items.at(i).copyWith(changes));
    co_return previous;
}

// Moves many items with one wait and one save, where a call of updateItem for each would save
// every time. The returned map is what restoreSchedules takes.
QCoro::Task<QHash<QString, OptDateTime>> AppState::scheduleItemsOn(QStringList ids, QDate day)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return {};
    const DateTime now = clockNow();
    QHash<QString, OptDateTime> previous;
    for (const QString& id : ids) {
        const qsizetype i = _indexOfVisibleItem(id);
        if (i < 0)
            continue;
        Item& item = m_items[i];
        // A repeated id keeps the schedule it had before this call, so the undo really restores it.
        if (!previous.contains(id))
            previous.insert(id, item.scheduledAt);
        item.scheduledAt = scheduleTimeOn(day, item.scheduledAt);
        stamp(item, now);
        _syncReminder(item);
    }
    if (!previous.isEmpty())
        co_await _itemsChanged();
    co_return previous;
}

QCoro::Task<void> AppState::restoreSchedules(QHash<QString, OptDateTime> previous)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    const DateTime now = clockNow();
    bool any = false;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        const qsizetype i = _indexOfVisibleItem(it.key());
        if (i < 0)
            continue;
        Item& item = m_items[i];
        // Written directly, so an empty value takes the schedule away again from an item that had
        // none.
        item.scheduledAt = it.value();
        stamp(item, now);
        _syncReminder(item);
        any = true;
    }
    if (any)
        co_await _itemsChanged();
}

// Deletes an item with all its visible descendants by setting deletedAt. The returned copies are
// made after stamping and can be handed to restoreItems.
QCoro::Task<QList<Item>> AppState::deleteItem(QString id)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return {};
    // The visible descendants, each once: the children of every visible item indexed in one pass, then walked.
    QHash<QStringView, QList<qsizetype>> childrenById;
    // The keys are views into the parentId strings held by the items, so the map may be used only
    // until the items are edited below.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (!item.deletedAt && item.parentId)
            childrenById[QStringView(*item.parentId)].append(i);
    }
    OrderedStringSet ids;
    ids.insert(id);
    QList<QString> pending{id};
    while (!pending.isEmpty()) {
        // An explicit stack instead of recursion. An id goes on it only when newly inserted in
        // ids, so the walk ends even if parent links form a loop.
        const QString at = pending.takeLast();
        for (qsizetype child : childrenById.value(QStringView(at))) {
            if (ids.insert(m_items.at(child).id))
                pending.append(m_items.at(child).id);
        }
    }

    const DateTime now = clockNow();
    QList<Item> deleted;
    for (Item& item : m_items.edit()) {
        if (item.deletedAt || !ids.contains(item.id))
            continue;
        item.deletedAt = now;
        stamp(item, now);
        deleted.append(item);
    }

    // An item can have three notifications, keyed by its bare id and by the id with the dl: and
    // sc: prefixes. All three have to go, or a deleted item could still ring.
    NotificationService* notifications = NotificationService::instance();
    for (const QString& deletedId : ids) {
        notifications->cancel(NotificationService::idFor(deletedId));
        notifications->cancel(NotificationService::idFor(QString(u"dl:" + deletedId)));
        notifications->cancel(NotificationService::idFor(QString(u"sc:" + deletedId)));
    }
    co_await _itemsChanged();
    co_return deleted;
}

// An item still stored keeps its stored fields and only loses its deletedAt; one no longer stored
// is added again from the given copy.
QCoro::Task<void> AppState::restoreItems(QList<Item> items)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    if (items.isEmpty())
        co_return;
    const DateTime now = clockNow();
    // Each given item found once: a lookup from the front for each would make a large restore quadratic.
    QHash<QString, qsizetype> stored;
    stored.reserve(m_items.size());
    // Runs from the back so that the first of several records with the same id wins: for indexes 7
    // and 2 the entry for 2 is written last.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        stored.insert(m_items.at(i).id, i);
    QList<qsizetype> restored;
    for (const Item& given : std::as_const(items)) {
        const qsizetype i = stored.value(given.id, -1);
        if (i >= 0) {
            Item& item = m_items[i];
            item.deletedAt.reset();
            stamp(item, now);
            // A link to a plan that no longer owns it is dropped, so the item comes back as an
            // ordinary one.
            if (item.planLink && !_planStillOwns(*item.planLink))
                item.planLink.reset();
            restored.append(i);
        } else {
            // A refusal here ends the loop, but the items restored before it stay and are still
            // settled and saved.
            Item item = given;
            item.deletedAt.reset();
            item.dirty = true;
            if (item.planLink && !_planStillOwns(*item.planLink))
                item.planLink.reset();
            // Purged meanwhile: it comes back as one more.
            if (!_takes(-1, item))
                break;
            m_items.append(item);
            // Recorded at once, so the same id given twice finds this entry and is not appended
            // again.
            stored.insert(item.id, m_items.size() - 1);
            restored.append(m_items.size() - 1);
        }
    }
    // A sub-item past what its parent holds, or past the levels, comes back at the top level.
    _settleItemTree();
    // Done after the settling, which changes parents and orders but not indexes, so the collected
    // indexes still hold.
    for (qsizetype i : std::as_const(restored))
        _syncReminder(m_items.at(i));
    co_await _itemsChanged();
}

// Adds the titles one after another as sub-items that take over the parent's quadrant and share
// out the time to its deadline.
QCoro::Task<void> AppState::applyBreakdown(QString parentId, QStringList titles)
{
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return;
    if (titles.isEmpty())
        co_return;
    const std::optional<Item> parent = itemById(parentId);
    // Refused whole: a breakdown taken in part would leave the user to find which steps are missing.
    if (parent && !_roomUnder(parentId, titles.size()))
        co_return;
    const DateTime now = clockNow();
    const OptDateTime deadline = parent ? parent->deadline : std::nullopt;
    const Quadrant quadrant = parent ? parent->quadrant : Quadrant::unsorted;
    const qint64 count = titles.size();
    QPointer<AppState> self(this);
    for (qint64 k = 1; k <= count; ++k) {
        NewItemFields fields;
        fields.parentId = parentId;
        fields.quadrant = quadrant;
        // A deadline four hours away and four titles give steps due after 1, 2, 3 and 4 hours. A
        // deadline already past is not handed on.
        if (deadline && *deadline > now)
            fields.deadline = addMicros(now, now.microsTo(*deadline) / count * k);
        // Each call saves and may suspend, so self is tested every time. An empty id is addItem's
        // refusal, and the remaining titles are not tried.
        const Item added = co_await addItem(titles.at(k - 1), fields);
        if (!self || added.id.isEmpty())
            co_return;
    }
}

// Returns indexes into m_items, the item's own among them, valid until the list changes. Top-level
// items are matched by _standsAtTopLevel, not by an empty parentId.
QList<qsizetype> AppState::_siblingsOf(const Item& item) const
{
    QHash<QString, bool> parents;
    const bool top = _standsAtTopLevel(item, parents);
    QList<qsizetype> siblings;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& other = m_items.at(i);
        if (!other.deletedAt && (top ? _standsAtTopLevel(other, parents) : other.parentId == item.parentId))
            siblings.append(i);
    }
    // Done items come after open ones whatever their order says; equal orders keep their place in
    // the list.
    std::stable_sort(siblings.begin(), siblings.end(), [this](qsizetype a, qsizetype b) {
        const Item& x = m_items.at(a);
        const Item& y = m_items.at(b);
        const bool xOpen = x.status != ItemStatus::done;
        if (xOpen != (y.status != ItemStatus::done))
            return xOpen;
        return x.order < y.order;
    });
    return siblings;
}

// One past the highest order among the visible siblings, or 0 when there are none. Gaps are not
// filled: 0, 1, 5 gives 6.
int AppState::_nextOrder(const std::optional<QString>& parentId) const
{
    QHash<QString, bool> parents;
    int next = 0;
    for (const Item& item : m_items) {
        if (!item.deletedAt && (parentId ? item.parentId == *parentId : _standsAtTopLevel(item, parents)))
            next = std::max(next, item.order + 1);
    }
    return next;
}

// Moves each item with a broken parent link to the top level and tells whether there was one. It
// does not save, so the caller has to.
bool AppState::_settleItemTree()
{
    const QList<qsizetype> broken = ItemTree::brokenLinks(m_items.list());
    if (broken.isEmpty())
        return false;
    // Read once before links are cut, then counted up: with a highest top-level order of 7, three
    // repaired items get 8, 9 and 10.
    int order = _nextOrder(std::nullopt);
    const DateTime now = clockNow();
    for (qsizetype i : broken) {
        Item& item = m_items[i];
        item.parentId.reset();
        item.order = order++;
        item.updatedAt = repairStamp(item.updatedAt, now);
        item.dirty = true;
    }
    qInfo().noquote() << QStringLiteral("%1 条事项的上级成环或超出层数、条数，已移到顶层").arg(broken.size());
    return true;
}

bool AppState::_roomUnder(const QString& parentId, qsizetype more)
{
    // The parent's level: its ancestors, each looked up once, never more than the tree holds.
    int level = 0;
    // A top-level parent has level 0, and each visible ancestor adds one. Stopping at the limit
    // also ends the walk if the links form a loop.
    for (qsizetype at = _indexOfVisibleItem(parentId); at >= 0 && m_items.at(at).parentId;) {
        if (++level >= RecordLimits::kSubItemLevels)
            break;
        at = _indexOfVisibleItem(*m_items.at(at).parentId);
    }
    if (level >= RecordLimits::kSubItemLevels) {
        emit addRefused(QStringLiteral("子事项最多 %1 层，不能再往下添加").arg(RecordLimits::kSubItemLevels));
        return false;
    }
    // Counts direct children only; deleted ones take up no room.
    const qsizetype held = std::count_if(m_items.cbegin(), m_items.cend(), [&parentId](const Item& item) {
        return !item.deletedAt && item.parentId == parentId;
    });
    return _subItemsFit(held, more);
}

bool AppState::_subItemsFit(qsizetype held, qsizetype more)
{
    // Reaching the limit exactly still fits.
    if (held + more <= RecordLimits::kSubItemsPerItem)
        return true;
    emit addRefused(
        QStringLiteral("子事项已达上限 %1 条，先清理一些再添加").arg(RecordLimits::kSubItemsPerItem));
    return false;
}

// Gives the index of a visible item, or -1. It waits only when the id is missing from a partly
// loaded list, and then looks again. Use the index before the next wait.
QCoro::Task<qsizetype> AppState::_visibleItemForEdit(QString id)
{
    const qsizetype i = _indexOfVisibleItem(id);
    if (i >= 0 || !m_itemsPartial)
        co_return i;
    const bool here = co_await _awaitWholeItemsStillHere();
    co_return here ? _indexOfVisibleItem(id) : -1;
}

// Saves first and signals afterwards; the guarded pointer covers AppState being destroyed during
// the save.
QCoro::Task<void> AppState::_itemsChanged()
{
    QPointer<AppState> self(this);
    co_await _persistItems();
    if (self)
        emit changed();
}
