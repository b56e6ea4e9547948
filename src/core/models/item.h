#pragma once

#include "enums.h"
#include "plan_link.h"
#include "utils/date_time.h"
#include "utils/shared_optional.h"
#include "utils/shared_string_list.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

class TextBlocks;

// What Item::copyWith changes: a value given replaces the field, a set clear flag makes the field none
// whatever value is also given.
struct ItemChanges {
    std::optional<QString> title;
    std::optional<QString> note;
    OptDateTime deadline;
    std::optional<Quadrant> quadrant;
    OptDateTime remindAt;
    std::optional<QString> remindAnchor;
    std::optional<int> remindLeadMinutes;
    OptDateTime scheduledAt;
    std::optional<QStringList> tags;
    std::optional<PlanLink> planLink;
    std::optional<bool> dirty;
    OptDateTime updatedAt;
    bool clearNote = false;
    bool clearDeadline = false;
    bool clearRemind = false;       // remindAt only
    bool clearRemindAnchor = false; // the anchor only; the lead minutes stay
    bool clearScheduled = false;
};

// One to-do item, a syncable record. The central state owns items and either replaces one with a
// changed copy or assigns its fields in place; id, createdAt and extra never change after construction.
class Item final {
public:
    static constexpr std::array<QStringView, 19> knownKeys{
        u"id",          u"title",       u"note",      u"deadline",     u"quadrant",
        u"parentId",    u"status",      u"remindAt",  u"remindAnchor", u"remindLeadMinutes",
        u"completedAt", u"scheduledAt", u"order",     u"tags",         u"wishPlan",
        u"deletedAt",   u"dirty",       u"createdAt", u"updatedAt"};
    static inline const QString anchorSchedule = QStringLiteral("schedule");
    static inline const QString anchorDeadline = QStringLiteral("deadline");

    Item(QString id, QString title, DateTime createdAt, DateTime updatedAt);

    // Fails (none, with the reason in error) on a value of the wrong JSON type or a non-text id.
    static std::optional<Item> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    // toJson() as compact UTF-8 text, written straight out: the same bytes QJsonDocument writes for it.
    void appendJson(QByteArray& out) const;
    // appendJson's text read straight back from the UTF-8 at pos, which moves past it; none (pos kept)
    // for any other text, which fromJson then reads. With blocks, its texts are cut from them (TextBlocks).
    static std::optional<Item> readJson(const char*& pos, const char* end, TextBlocks* blocks = nullptr);

    Item copyWith(const ItemChanges& changes = {}) const;

    // The moment the reminder fires: relative to the schedule or the deadline when anchored, else remindAt.
    OptDateTime effectiveRemindAt() const;
    // Text describing a relative reminder; empty when there is none.
    QString remindSummary() const;

    // Ordered so the small fields share their padding; the rarely set ones are shared boxes, a pointer each.
    QString id;
    QString title;
    SharedOptional<QString> parentId;
    SharedOptional<QString> note;
    SharedOptional<QString> remindAnchor; // "schedule", "deadline" or none
    SharedOptional<PlanLink> planLink;
    SharedStringList tags;
    QJsonObject extra;
    OptDateTime deadline;
    OptDateTime remindAt;
    OptDateTime completedAt;
    OptDateTime scheduledAt;
    OptDateTime deletedAt;
    DateTime createdAt;
    DateTime updatedAt;
    int remindLeadMinutes = 0;
    int order = 0;
    Quadrant quadrant = Quadrant::unsorted;
    ItemStatus status = ItemStatus::todo;
    bool dirty = false;
};

// Items are kept by the hundred thousand: every byte added here shows in the settled memory of a large list.
static_assert(sizeof(void*) != 8 || sizeof(Item) <= 192, "Item grew");
