/*
 * Measures records against the shared limits and names the first bound that is broken. An item is
 * checked field by field and weighed by its JSON text, while the other record kinds are turned
 * into a JSON object that is walked value by value. Both ways gather fields outside the known keys
 * and hold them to tighter bounds of their own. A measure carries the finding, if any, together
 * with the byte size, and the size limit is reported only when no other bound is broken.
 */
#include "record_limits.h"

#include "focus_session.h"
#include "inspiration.h"
#include "item.h"
#include "life_goal.h"
#include "routine.h"
#include "routine_checkin.h"
#include "special_day.h"
#include "wish_plan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

static_assert(RecordLimits::kInspirationChars == Inspiration::maxTitleLength, "an inspiration holds what its reader keeps");
static_assert(RecordLimits::kCheckinDays == CheckinSync::kKeepDays + 2, "the check-ins' bytes hold the days a load keeps");

namespace {
// The capital T matters: a key such as "planTitle" counts as a title, "subtitle" does not.
bool isTitleKey(QStringView key)
{
    return key == u"title" || key.endsWith(u"Title");
}

// The first bound a JSON value breaks, walking it once; `key` is the name it is kept under (empty in a list).
std::optional<QString> overValue(const QJsonValue& value, QStringView key, int depth, int titleChars)
{
    using namespace RecordLimits;
    // A record's own field starts at depth 1 and each list or object adds one. Checking before
    // going deeper also bounds the recursion, however deep the value is nested.
    if (depth > kDepth)
        return QStringLiteral("层级超过 %1 层").arg(kDepth);
    if (value.isString()) {
        // Counts UTF-16 units, so a character outside the basic plane, such as most emoji, counts
        // as two.
        const qsizetype chars = value.toString().size();
        if (isTitleKey(key) && chars > titleChars)
            return QStringLiteral("标题超过 %1 字").arg(titleChars);
        if (chars > kNoteChars)
            return QStringLiteral("文字超过 %1 字").arg(kNoteChars);
        return std::nullopt;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // Tags have tighter bounds than other lists, so they are checked first. Elements that are
        // not texts pass here and are still walked below like any other value.
        if (key == u"tags") {
            if (array.size() > kTagsPerItem)
                return QStringLiteral("标签超过 %1 个").arg(kTagsPerItem);
            for (const QJsonValue& tag : array) {
                if (tag.isString() && tag.toString().size() > kTagChars)
                    return QStringLiteral("标签超过 %1 字").arg(kTagChars);
            }
        }
        if (array.size() > kEntriesPerList)
            return QStringLiteral("列表超过 %1 项").arg(kEntriesPerList);
        for (const QJsonValue& element : array) {
            // Elements get an empty key, so a text directly inside a list is held to the note
            // limit even when the list is kept under a title key. Objects in the list pass on
            // their own keys again.
            if (auto over = overValue(element, {}, depth + 1, titleChars))
                return over;
        }
        return std::nullopt;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() > kEntriesPerList)
            return QStringLiteral("列表超过 %1 项").arg(kEntriesPerList);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (auto over = overValue(it.value(), it.key(), depth + 1, titleChars))
                return over;
        }
    }
    return std::nullopt;
}

// Levels of nesting: a plain value is 0, an empty list 1, and {"a": [1]} 2.
int depthOf(const QJsonValue& value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    return 0;
}

// Fields of another build: kept only while small and shallow.
std::optional<QString> overUnknown(const QJsonObject& unknown)
{
    using namespace RecordLimits;
    if (unknown.isEmpty())
        return std::nullopt;
    // Depth first: a deep value is refused before it is written out to be measured.
    if (depthOf(unknown) > kUnknownDepth)
        return QStringLiteral("未知字段层级超过 %1 层").arg(kUnknownDepth);
    if (QJsonDocument(unknown).toJson(QJsonDocument::Compact).size() > kUnknownBytes)
        return QStringLiteral("未知字段超过 %1 KB").arg(kUnknownBytes / 1024);
    // The fields are walked as one object at depth 1, so each value starts at depth 2, one deeper
    // than a known field's. The entry limit thus applies to the number of unknown fields too.
    return overValue(unknown, {}, 1, RecordLimits::kTitleChars);
}

QString idTooLong()
{
    return QStringLiteral("编号超过 %1 字").arg(RecordLimits::kIdChars);
}

std::optional<QString> overText(const QString& text)
{
    if (text.size() <= RecordLimits::kNoteChars)
        return std::nullopt;
    return QStringLiteral("文字超过 %1 字").arg(RecordLimits::kNoteChars);
}

std::optional<QString> overText(const SharedOptional<QString>& text)
{
    return text ? overText(*text) : std::nullopt;
}

// Every record kind but the item is measured through its JSON form: its lists and nested parts are walked
// where they are written.
template <typename R> RecordLimits::RecordMeasure measureByJson(const R& record)
{
    QJsonObject json = record.toJson();
    // Fixes the flag so that a record's size does not depend on it: "false" takes five bytes and
    // "true" four.
    json.insert(QStringLiteral("dirty"), false);
    std::optional<QString> over = RecordLimits::overLimits(json, R::knownKeys, RecordLimits::titleCharsOf<R>());
    const qsizetype bytes = QJsonDocument(json).toJson(QJsonDocument::Compact).size();
    // The size is returned even when another bound is broken.
    return {over ? std::move(over) : RecordLimits::overRecordBytes(bytes), bytes};
}

// What of an item is past the table, field by field: every text it holds, as the JSON walk reads its form.
std::optional<QString> overItem(const Item& item)
{
    using namespace RecordLimits;
    // Comes before the general text checks so that a long id gets its own message.
    if (item.id.size() > kIdChars)
        return idTooLong();
    if (item.title.size() > kTitleChars)
        return QStringLiteral("标题超过 %1 字").arg(kTitleChars);
    // These texts may be absent; an absent one breaks nothing.
    for (const auto* text : {&item.note, &item.parentId, &item.remindAnchor}) {
        if (auto over = overText(*text))
            return over;
    }
    if (item.planLink) {
        for (const QString* text : {&item.planLink->planId, &item.planLink->wishId, &item.planLink->taskKey}) {
            if (auto over = overText(*text))
                return over;
        }
    }
    const QStringList& tags = item.tags;
    if (tags.size() > kTagsPerItem)
        return QStringLiteral("标签超过 %1 个").arg(kTagsPerItem);
    if (std::any_of(tags.cbegin(), tags.cend(), [](const QString& tag) { return tag.size() > kTagChars; }))
        return QStringLiteral("标签超过 %1 字").arg(kTagChars);
    return overUnknown(item.extra);
}

// The bytes of a text written as a JSON string, its quotes included, as QJsonDocument and JsonUtf8 write it:
// counted, not written (check-ins are weighed by the ten thousand).
qsizetype jsonStringBytes(QStringView text)
{
    // Starts with the two quotes. The text a"é comes to 7: 2 for the quotes, 1 for a, 2 for the
    // escaped quote mark and 2 for é in UTF-8.
    qsizetype bytes = 2;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u'"' || unit == u'\\' || unit == u'\b' || unit == u'\f' || unit == u'\n' || unit == u'\r' ||
            unit == u'\t') {
            bytes += 2;
        } else if (unit < 0x20) {
            bytes += 6;
        } else if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(unit)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A full pair is one character of four UTF-8 bytes; its second half is skipped so that
            // it is not counted again.
            bytes += 4;
            ++i;
        } else {
            bytes += 6; // a lone half of a pair is escaped
        }
    }
    return bytes;
}

} // namespace

std::optional<QString> RecordLimits::overLimits(const QJsonObject& record, std::span<const QStringView> knownKeys,
                                               int titleChars)
{
    QJsonObject unknown;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const QString key = it.key();
        if (std::find(knownKeys.begin(), knownKeys.end(), QStringView(key)) == knownKeys.end()) {
            // Set aside and judged together after the loop, since their size and depth limits hold
            // for all of them as a whole. A broken known field is therefore reported first.
            unknown.insert(key, it.value());
            continue;
        }
        // An id that is no text reads as empty here and passes this check.
        if (key == u"id" && it.value().toString().size() > kIdChars)
            return idTooLong();
        if (auto over = overValue(it.value(), key, 1, titleChars))
            return over;
    }
    return overUnknown(unknown);
}

std::optional<QString> RecordLimits::overLimits(const Item& item)
{
    return overItem(item);
}

RecordLimits::RecordMeasure RecordLimits::measure(const Item& item, qsizetype textBytes)
{
    // Expects the size of this item's own JSON text as it stands. The extra byte for a dirty item
    // makes up for "true" being one shorter than "false", so the result matches the fixed flag in
    // measureByJson.
    const qsizetype bytes = textBytes + (item.dirty ? 1 : 0);
    std::optional<QString> over = overItem(item);
    return {over ? std::move(over) : overRecordBytes(bytes), bytes};
}

RecordLimits::RecordMeasure RecordLimits::measure(const Item& item)
{
    QByteArray text;
    // Writes the whole item just to learn its size; a caller that already has the text can pass
    // its size to the other overload.
    item.appendJson(text);
    return measure(item, text.size());
}

RecordLimits::RecordMeasure RecordLimits::measure(const Routine& routine)
{
    return measureByJson(routine);
}

RecordLimits::RecordMeasure RecordLimits::measure(const SpecialDay& day)
{
    return measureByJson(day);
}

RecordLimits::RecordMeasure RecordLimits::measure(const LifeGoal& goal)
{
    return measureByJson(goal);
}

RecordLimits::RecordMeasure RecordLimits::measure(const WishPlan& plan)
{
    return measureByJson(plan);
}

RecordLimits::RecordMeasure RecordLimits::measure(const Inspiration& note)
{
    return measureByJson(note);
}

RecordLimits::RecordMeasure RecordLimits::measure(const FocusSession& session)
{
    return measureByJson(session);
}

qsizetype RecordLimits::checkinBytes(QStringView key, bool timed)
{
    const qsizetype keyBytes = jsonStringBytes(key);
    // A timed check-in counts its key twice. A two-letter key takes 4 bytes with its quotes, so it
    // weighs 5 untimed and 11 plus kCheckinTimeBytes timed.
    return keyBytes + 1 + (timed ? keyBytes + 1 + kCheckinTimeBytes + 1 : 0);
}

QString RecordLimits::megabytes(qsizetype bytes)
{
    // Whole numbers show no decimals: 1048576 gives "1 MB" and 1572864 gives "1.5 MB".
    return QString::number(double(bytes) / (1024 * 1024)) + QStringLiteral(" MB");
}

std::optional<QString> RecordLimits::overRecordBytes(qsizetype bytes)
{
    // A record of exactly the limit still passes.
    if (bytes <= kRecordBytes)
        return std::nullopt;
    return QStringLiteral("超过 %1 KB，无法同步").arg(kRecordBytes / 1024);
}

QString RecordLimits::copiedTitle(const QString& title)
{
    if (title.size() <= kTitleChars)
        return title;
    // If the last unit that fits is the first half of a surrogate pair, it is dropped as well, so
    // the title ends one unit short of the limit and not in half a character. The index is in
    // range because the title is longer than the limit here.
    return title.left(title.at(kTitleChars - 1).isHighSurrogate() ? kTitleChars - 1 : kTitleChars);
}
