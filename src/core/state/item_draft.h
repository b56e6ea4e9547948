#pragma once

#include "models/item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class AppState;

// A relative reminder offered as one chip: its anchor ("schedule" or "deadline") and minutes before it.
struct ReminderPreset {
    QString label;
    QString anchor;
    int leadMinutes = 0;
};
// "排期时", "提前 10 分钟", "截止前 1 小时", in this order.
const QList<ReminderPreset>& reminderPresets();

// The item editor's working copy. The reminder is either an absolute time (remindAt, no anchor) or a
// relative one (anchor and lead); every change below keeps it so.
struct ItemDraft {
    QString title;
    QString note;
    OptDateTime deadline;
    OptDateTime remindAt;
    std::optional<QString> remindAnchor;
    int remindLeadMinutes = 0;
    OptDateTime scheduledAt;
    ItemStatus status = ItemStatus::todo;
    Quadrant quadrant = Quadrant::unsorted;
    QStringList tags;

    // The item's values, with an anchor whose time is not set dropped (lead 0).
    static ItemDraft of(const Item& item);

    void setDeadline(const DateTime& time) { deadline = time; }
    void clearDeadline();
    void setSchedule(const DateTime& time) { scheduledAt = time; }
    void clearSchedule();
    // An absolute reminder replaces a relative one.
    void setRemindAt(const DateTime& time);
    void clearReminder();
    bool hasReminder() const { return remindAt.has_value() || remindAnchor.has_value(); }

    bool presetEnabled(const ReminderPreset& preset) const;
    bool presetSelected(const ReminderPreset& preset) const;
    // A relative reminder replaces an absolute one; a disabled preset changes nothing.
    void applyPreset(const ReminderPreset& preset);

    // Appends the trimmed text unless blank or already there (compared exactly). True when the input is
    // to be emptied, i.e. the text was not blank.
    bool addTag(const QString& text);
    void removeTag(const QString& tag) { tags.removeAll(tag); }

    // The reminder tile's text: the relative phrase, else the time, else "未设置".
    QString reminderText() const;
    // Where a reminder pick starts: the reminder time, else the deadline, else the schedule.
    OptDateTime reminderPickStart() const;
};

// A new item from the draft, each step stored before the next: the item with its fields, then its
// relative reminder, its schedule and the doing status. Gives the item as stored at the end, or with an empty
// id when the state refused it.
QCoro::Task<Item> addItemFromDraft(AppState& state, ItemDraft draft, std::optional<QString> parentId);

// An edit save: the draft's fields over the item as stored now, and its status when it differs. False,
// with nothing written, when the item is gone or in the trash, or its list refused the edit (the state says
// why).
QCoro::Task<bool> applyDraftToStoredItem(AppState& state, ItemDraft draft, QString itemId);
