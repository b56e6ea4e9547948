// Item::readJson: the text Item::appendJson writes, read back without building a QJsonObject. Anything
// else (keys of newer versions, other key orders, blanks, values of unexpected types) is refused, and the
// caller reads that element through fromJson, which stays the one definition of what a stored item means.
#include "item.h"
#include "utils/json_utf8_reader.h"

#include <QByteArray>
#include <array>
#include <cstring>

namespace {

bool sameAscii(QByteArrayView bytes, QStringView name)
{
    if (bytes.size() != name.size())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (char16_t(uchar(bytes[i])) != name[i].unicode())
            return false;
    }
    return true;
}

// A name of E, or the fallback for any other text, as the generic reader takes enum values.
template <typename E> bool readEnum(JsonUtf8Reader& r, E& out, E fallback)
{
    QByteArrayView name;
    if (!r.plainString(name))
        return false;
    const auto& names = EnumNames<E>::names;
    out = fallback;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameAscii(name, QStringView(names[i]))) {
            out = static_cast<E>(i);
            break;
        }
    }
    return true;
}

bool readAnchorItemJsonReader(JsonUtf8Reader& r, std::optional<QString>& out)
{
    out.reset();
    if (r.null())
        return true;
    QByteArrayView name;
    if (!r.plainString(name))
        return false;
    if (sameAscii(name, Item::anchorSchedule))
        out = Item::anchorSchedule;
    else if (sameAscii(name, Item::anchorDeadline))
        out = Item::anchorDeadline;
    return true;
}

bool readRequiredDateTime(JsonUtf8Reader& r, DateTime& out)
{
    OptDateTime value;
    // A missing or unreadable time is replaced by the clock in fromJson: left to it.
    if (!r.dateTime(value) || !value)
        return false;
    out = *value;
    return true;
}

// Most items carry one of a few tag lists. A list whose text is byte for byte one already read on this
// thread is not read again: the items share that list's box.
class TagListCache final {
public:
    // The list whose text, closing bracket included, starts at r's position; r is moved past it.
    const SharedStringList* take(JsonUtf8Reader& r) const
    {
        for (const Entry& entry : m_entries) {
            if (!entry.text.isEmpty() && r.literal(std::string_view(entry.text.constData(), entry.text.size())))
                return &entry.tags;
        }
        return nullptr;
    }
    void keep(QByteArrayView text, const SharedStringList& tags)
    {
        if (text.size() > kLongestKept)
            return;
        Entry& slot = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        slot.text = text.toByteArray();
        slot.tags = tags;
    }

private:
    static constexpr qsizetype kLongestKept = 256;
    struct Entry {
        QByteArray text;
        SharedStringList tags;
    };
    std::array<Entry, 16> m_entries;
    std::size_t m_next = 0;
};

bool readTags(JsonUtf8Reader& r, SharedStringList& out)
{
    if (!r.literal("["))
        return false;
    if (r.literal("]")) {
        out = {};
        return true;
    }
    thread_local TagListCache cache;
    if (const SharedStringList* kept = cache.take(r)) {
        out = *kept;
        return true;
    }
    const char* const first = r.pos();
    QStringList tags;
    do {
        QString tag;
        // The cache keeps the list past this reading: a text of its own, not one holding a block.
        if (!r.string(tag, JsonUtf8Reader::Place::own))
            return false;
        tags.append(std::move(tag));
    } while (r.literal(","));
    if (!r.literal("]"))
        return false;
    out = std::move(tags);
    cache.keep(QByteArrayView(first, r.pos() - first), out);
    return true;
}

std::optional<PlanLink> readPlanLink(JsonUtf8Reader& r)
{
    if (!r.literal("{"))
        return std::nullopt;
    const bool edited = r.literal("\"edited\":true,");
    int phase = 0;
    QString planId;
    QString taskKey;
    QString wishId;
    if (!r.literal("\"phase\":") || !r.integer(phase) || !r.literal(",\"planId\":") || !r.string(planId) ||
        !r.literal(",\"taskKey\":") || !r.string(taskKey) || !r.literal(",\"wishId\":") || !r.string(wishId) ||
        !r.literal("}"))
        return std::nullopt;
    return PlanLink(std::move(planId), std::move(wishId), phase, std::move(taskKey), edited);
}

} // namespace

std::optional<Item> Item::readJson(const char*& pos, const char* end, TextBlocks* blocks)
{
    JsonUtf8Reader r(pos, end, blocks);
    OptDateTime completedAt;
    DateTime createdAt;
    OptDateTime deadline;
    OptDateTime deletedAt;
    bool dirty = false;
    QString id;
    std::optional<QString> note;
    int order = 0;
    std::optional<QString> parentId;
    Quadrant quadrant = Quadrant::unsorted;
    std::optional<QString> remindAnchor;
    OptDateTime remindAt;
    int remindLeadMinutes = 0;
    OptDateTime scheduledAt;
    ItemStatus status = ItemStatus::todo;
    SharedStringList tags;
    QString title;
    DateTime updatedAt;
    std::optional<PlanLink> planLink;

    // appendJson's keys in its (sorted) order.
    if (!r.literal("{\"completedAt\":") || !r.dateTime(completedAt) || !r.literal(",\"createdAt\":") ||
        !readRequiredDateTime(r, createdAt) || !r.literal(",\"deadline\":") || !r.dateTime(deadline) ||
        !r.literal(",\"deletedAt\":") || !r.dateTime(deletedAt) || !r.literal(",\"dirty\":") || !r.boolean(dirty) ||
        !r.literal(",\"id\":") || !r.string(id) || !r.literal(",\"note\":") || !r.optString(note) ||
        !r.literal(",\"order\":") || !r.integer(order) || !r.literal(",\"parentId\":") ||
        !r.optString(parentId, JsonUtf8Reader::Place::own) || !r.literal(",\"quadrant\":") ||
        !readEnum(r, quadrant, Quadrant::unsorted) || !r.literal(",\"remindAnchor\":") ||
        !readAnchorItemJsonReader(r, remindAnchor) || !r.literal(",\"remindAt\":") || !r.dateTime(remindAt) ||
        !r.literal(",\"remindLeadMinutes\":") || !r.integer(remindLeadMinutes) || !r.literal(",\"scheduledAt\":") ||
        !r.dateTime(scheduledAt) || !r.literal(",\"status\":") || !readEnum(r, status, ItemStatus::todo) ||
        !r.literal(",\"tags\":") || !readTags(r, tags) || !r.literal(",\"title\":") || !r.string(title) ||
        !r.literal(",\"updatedAt\":") || !readRequiredDateTime(r, updatedAt))
        return std::nullopt;
    if (r.literal(",\"wishPlan\":")) {
        planLink = readPlanLink(r);
        if (!planLink)
            return std::nullopt;
    }
    if (!r.literal("}"))
        return std::nullopt;

    Item item(std::move(id), std::move(title), createdAt, updatedAt);
    item.note = std::move(note);
    item.deadline = deadline;
    item.quadrant = quadrant;
    item.parentId = std::move(parentId);
    item.status = status;
    item.remindAt = remindAt;
    item.remindAnchor = std::move(remindAnchor);
    item.remindLeadMinutes = remindLeadMinutes;
    item.completedAt = completedAt;
    item.scheduledAt = scheduledAt;
    item.order = order;
    item.tags = std::move(tags);
    item.planLink = std::move(planLink);
    item.deletedAt = deletedAt;
    item.dirty = dirty;
    pos = r.pos();
    return item;
}
