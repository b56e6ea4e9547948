#pragma once

// The worst backup the import accepts: every bound of the table of what the program holds (RecordLimits) at
// its maximum at once. Each list holds as many records as the table allows and, in the form the push sends
// them, all but a kilobyte of its bytes: its first records carry every per-record bound at once (a 500-character
// title, 2,000 for an inspiration, a 10,000-character note, unknown fields 16 deep and 16 KiB), the next ones have their longest text
// filled to its bound while room is left, the rest are the benchmarks' planner mix. Among the items, a
// thousand carry 20 distinct tags of 20 characters each; three wish plans hold 1,000 entries in each of their
// lists and come to just under 256 KiB; the check-ins fill their bytes with one on every kept day of as many
// routines as they hold. Shared by the benchmarks and tools/seed_items (--worst-backup).
#include "models/focus_session.h"
#include "models/inspiration.h"
#include "models/life_goal.h"
#include "models/record_limits.h"
#include "models/routine.h"
#include "models/routine_checkin.h"
#include "models/special_day.h"
#include "models/wish_plan.h"
#include "sample_items.h"
#include "services/storage/backup_summary.h"
#include "utils/logical_day.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace WorstBackup {

// Records carrying every per-record bound at once, at the head of each list.
inline constexpr int kAtEveryBound = 4;
// Items carrying 20 distinct tags each: 20,000 tags, a hundred times what the tag bar shows.
inline constexpr int kTaggedItems = 1000;
// What each list leaves of its bytes, for the moment of the import written a little longer.
inline constexpr qsizetype kSlackBytes = 1024;

[[noreturn]] inline void fail(const QString& why)
{
    std::fprintf(stderr, "worst backup: %s\n", qPrintable(why));
    std::abort();
}

inline QString filler(qsizetype chars)
{
    return QString(std::max<qsizetype>(chars, 0), u'记');
}

// The record as the import measures it (RecordLimits::measure), as a device holds it once synced.
template <typename R> RecordLimits::RecordMeasure measured(const QJsonObject& json)
{
    const std::optional<R> record = R::fromJson(json);
    if (!record)
        fail(QStringLiteral("a record its reader refuses"));
    return RecordLimits::measure(*record);
}

// The record's size in the form the push sends it once imported.
template <typename R> qsizetype pushBytes(const QJsonObject& json)
{
    return measured<R>(json).bytes;
}

// Fields of a newer build at their bounds: nested kUnknownDepth deep (the record's unknown fields counted as
// one object) and kUnknownBytes written compact, no text longer than a note.
inline void addUnknownAtBound(QJsonObject& record)
{
    using namespace RecordLimits;
    const auto make = [](qsizetype textBytes) {
        const qsizetype first = std::min<qsizetype>(textBytes, kNoteChars);
        QJsonObject value{{"a", QString(first, u'x')}, {"b", QString(textBytes - first, u'x')}};
        // The unknown fields' object and the innermost one make two levels.
        for (int level = 2; level < kUnknownDepth; ++level)
            value = QJsonObject{{"n", value}};
        return QJsonObject{{"laterBuildField", value}};
    };
    const qsizetype bare = QJsonDocument(make(0)).toJson(QJsonDocument::Compact).size();
    const QJsonObject unknown = make(kUnknownBytes - bare);
    record.insert("laterBuildField", unknown.value("laterBuildField"));
}

// A list of `limits.records` records made by `make`, as the array text a backup holds. Its `padField`, a
// text `make` always gives, is filled up to `padChars` on the first records while the list's bytes allow.
template <typename R>
QByteArray listText(const RecordLimits::ListLimits& limits, const std::function<QJsonObject(int)>& make,
                    const QString& padField, int padChars)
{
    QList<QJsonObject> records;
    QList<qsizetype> sizes;
    records.reserve(limits.records);
    sizes.reserve(limits.records);
    qsizetype room = limits.bytes - kSlackBytes;
    for (int i = 0; i < limits.records; ++i) {
        QJsonObject json = make(i);
        const RecordLimits::RecordMeasure measure = measured<R>(json);
        if (measure.over)
            fail(QStringLiteral("record %1 of a list: %2").arg(i).arg(*measure.over));
        const qsizetype bytes = measure.bytes;
        room -= bytes;
        records.append(std::move(json));
        sizes.append(bytes);
    }
    if (room < 0)
        fail(QStringLiteral("a list of %1 records is %2 bytes over").arg(limits.records).arg(-room));
    QByteArray text = "[";
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject& json = records[i];
        const QString field = json.value(padField).toString();
        // Each filler character is three bytes of UTF-8.
        const qsizetype added = std::min({qsizetype(padChars) - field.size(), room / 3,
                                          (RecordLimits::kRecordBytes - sizes.at(i)) / 3});
        if (added > 0) {
            json.insert(padField, QString(field + filler(added)));
            room -= 3 * added;
        }
        if (text.size() > 1)
            text += ',';
        text += QJsonDocument(json).toJson(QJsonDocument::Compact);
        json = QJsonObject();
    }
    return text + ']';
}

inline QJsonObject baseRecord(int i, const QString& at)
{
    return QJsonObject{{"id", sampleItemId(i)},
                       {"title", QStringLiteral("第 %1 条").arg(i)},
                       {"createdAt", at},
                       {"updatedAt", at}};
}

// Every per-record bound at once on a record with these texts.
inline void atEveryBound(QJsonObject& json, std::initializer_list<QString> titles, const QString& note = {})
{
    for (const QString& key : titles)
        json.insert(key, filler(RecordLimits::kTitleChars));
    if (!note.isEmpty())
        json.insert(note, filler(RecordLimits::kNoteChars));
    addUnknownAtBound(json);
}

inline QByteArray itemsText(const QString& at)
{
    const QList<Item> mix = sampleItems(RecordLimits::kItems.records);
    const auto tags = [](int item) {
        QJsonArray tags;
        for (int t = 0; t < RecordLimits::kTagsPerItem; ++t)
            tags.append(QStringLiteral("标签%1").arg(item * RecordLimits::kTagsPerItem + t, 18, 10, QLatin1Char('0')));
        return tags;
    };
    return listText<Item>(
        RecordLimits::kItems,
        [&](int i) {
            QJsonObject json = mix.at(i).toJson();
            json.insert("updatedAt", at);
            if (i < kAtEveryBound)
                atEveryBound(json, {QStringLiteral("title")}, QStringLiteral("note"));
            if (i < kAtEveryBound + kTaggedItems)
                json.insert("tags", tags(i));
            return json;
        },
        QStringLiteral("title"), RecordLimits::kTitleChars);
}

inline QByteArray routinesText(const QString& at)
{
    // Routines are few and small: some carry unknown fields at their bound to fill the bytes.
    return listText<Routine>(
        RecordLimits::kRoutines,
        [&](int i) {
            QJsonObject json = baseRecord(i, at);
            json.insert("recurrenceType", "daily");
            if (i < 21)
                atEveryBound(json, {QStringLiteral("title")});
            return json;
        },
        QStringLiteral("title"), RecordLimits::kTitleChars);
}

inline QByteArray focusText(const QString& at)
{
    return listText<FocusSession>(
        RecordLimits::kFocusSessions,
        [&](int i) {
            QJsonObject json{{"id", sampleItemId(i)},
                             {"startedAt", at},
                             {"completedAt", at},
                             {"minutes", 25},
                             {"mode", "pomodoro"},
                             {"targetTitle", QStringLiteral("专注 %1").arg(i)},
                             {"updatedAt", at}};
            if (i < kAtEveryBound)
                atEveryBound(json, {QStringLiteral("targetTitle"), QStringLiteral("itemTitle")});
            return json;
        },
        QStringLiteral("targetTitle"), RecordLimits::kTitleChars);
}

// A record of a kind with a title and a note.
inline std::function<QJsonObject(int)> notedRecords(const QString& at)
{
    return [at](int i) {
        QJsonObject json = baseRecord(i, at);
        json.insert("note", QStringLiteral("备注 %1").arg(i));
        if (i < kAtEveryBound)
            atEveryBound(json, {QStringLiteral("title")}, QStringLiteral("note"));
        return json;
    };
}

// A plan at the head of the list: 1,000 entries in each of its lists, its texts long enough that it comes to
// just under 256 KiB in the push's form.
inline QJsonObject largestPlan(int i, const QString& at)
{
    const auto make = [&](qsizetype textChars) {
        const QDate start = LogicalDay::today().addDays(-30);
        const QString text = filler(textChars);
        QJsonArray phases, tasks, progress, history, pauses, feedback, answers;
        for (int e = 0; e < RecordLimits::kEntriesPerList; ++e) {
            const QString key = QStringLiteral("t%1").arg(e);
            const QString day = start.addDays(e).toString(u"yyyy-MM-dd");
            switch (i % 3) {
            case 0:
                phases.append(QJsonObject{{"index", e}, {"title", text}, {"goal", ""}, {"start", day}, {"end", day}});
                tasks.append(QJsonObject{{"key", key},
                                         {"kind", "item"},
                                         {"phase", e},
                                         {"title", text},
                                         {"refId", sampleItemId(e)},
                                         {"minutes", 30}});
                break;
            case 1:
                history.append(QJsonObject{{"version", e + 1}, {"at", at}, {"reason", "manual"}, {"summary", text}});
                feedback.append(QJsonObject{{"taskKey", key}, {"kind", "hard"}, {"at", at}});
                break;
            default:
                progress.append(QJsonObject{{"weekStart", start.addDays(-7 * e).toString(u"yyyy-MM-dd")},
                                            {"due", QJsonObject{{key, 1}}},
                                            {"done", QJsonObject{{key, 1}}}});
                pauses.append(QJsonObject{{"from", day}, {"to", day}});
                answers.append(QJsonObject{{"question", text}, {"answer", text}});
            }
        }
        QJsonObject json = baseRecord(i, at);
        json.remove("title");
        json.insert("wishId", sampleItemId(i));
        json.insert("summary", QStringLiteral("计划 %1").arg(i));
        for (const auto& [key, list] : {std::pair{"phases", phases}, {"tasks", tasks}, {"progress", progress},
                                        {"history", history}, {"pauses", pauses}, {"feedback", feedback},
                                        {"answers", answers}}) {
            if (!list.isEmpty())
                json.insert(QLatin1String(key), list);
        }
        return json;
    };
    // Entries' texts of as many characters as fill the plan, then its summary to the byte.
    const qsizetype bare = pushBytes<WishPlan>(make(0));
    const int textsPerEntry = i % 3 == 1 ? 1 : 2;
    const qsizetype chars =
        (RecordLimits::kRecordBytes - 16 * 1024 - bare) / (3 * textsPerEntry * RecordLimits::kEntriesPerList);
    QJsonObject json = make(std::min<qsizetype>(chars, RecordLimits::kTitleChars));
    const qsizetype left = RecordLimits::kRecordBytes - 1 - pushBytes<WishPlan>(json);
    json.insert("summary", QString(json.value("summary").toString() + filler(left / 3) + QString(left % 3, u'x')));
    return json;
}

inline QByteArray wishPlansText(const QString& at)
{
    return listText<WishPlan>(
        RecordLimits::kWishPlans,
        [&](int i) {
            if (i < 3)
                return largestPlan(i, at);
            QJsonObject json = baseRecord(i, at);
            json.remove("title");
            json.insert("wishId", sampleItemId(i));
            json.insert("summary", QStringLiteral("计划 %1").arg(i));
            if (i < 3 + kAtEveryBound)
                atEveryBound(json, {}, QStringLiteral("summary"));
            return json;
        },
        QStringLiteral("summary"), RecordLimits::kNoteChars);
}

inline QByteArray inspirationsText(const QString& at)
{
    return listText<Inspiration>(
        RecordLimits::kInspirations,
        [&](int i) {
            QJsonObject json = baseRecord(i, at);
            if (i < kAtEveryBound) {
                atEveryBound(json, {});
                json.insert("title", filler(RecordLimits::kInspirationChars));
            }
            return json;
        },
        QStringLiteral("title"), RecordLimits::kInspirationChars);
}

// The check-ins: one on every kept day of as many routines as the check-ins' bytes hold, with their times, as
// the import measures them (RecordLimits::checkinBytes).
inline QByteArray checkinsText(const QString& at)
{
    const QDate today = LogicalDay::today();
    QJsonArray keys;
    QJsonObject times;
    qsizetype bytes = 0;
    for (int routine = 0; routine < RecordLimits::kRoutines.records; ++routine) {
        for (int day = 0; day <= CheckinSync::kKeepDays; ++day) {
            const QString key = today.addDays(-day).toString(u"yyyy-MM-dd") + u'|' + sampleItemId(routine);
            const qsizetype adds = RecordLimits::checkinBytes(key, true);
            if (bytes + adds > RecordLimits::kCheckinBytes)
                break;
            bytes += adds;
            keys.append(key);
            times.insert(key, at);
        }
    }
    return "\"routineCheckins\":" + QJsonDocument(keys).toJson(QJsonDocument::Compact) +
           ",\"routineCheckinTimes\":" + QJsonDocument(times).toJson(QJsonDocument::Compact);
}

// The whole backup document, as UTF-8.
inline QByteArray backupText()
{
    const QString at = clockNow().toIsoString();
    QByteArray out = "{\"version\":6,\"exportedAt\":\"" + at.toUtf8() + '"';
    out += ",\"items\":" + itemsText(at);
    out += ",\"routines\":" + routinesText(at);
    out += ",\"focus\":" + focusText(at);
    out += ",\"specialDays\":" +
           listText<SpecialDay>(RecordLimits::kSpecialDays, notedRecords(at), QStringLiteral("note"),
                                RecordLimits::kNoteChars);
    out += ",\"lifeGoals\":" +
           listText<LifeGoal>(RecordLimits::kLifeGoals, notedRecords(at), QStringLiteral("note"),
                              RecordLimits::kNoteChars);
    out += ",\"wishPlans\":" + wishPlansText(at);
    out += ",\"inspirations\":" + inspirationsText(at);
    out += ',' + checkinsText(at) + '}';
    return out;
}

// Whether an import takes what a look at the backup found whole: every list at its bound, no record left out.
inline bool takenWhole(const std::optional<BackupSummary>& taken)
{
    using namespace RecordLimits;
    return taken && taken->leftOut == 0 && taken->items == kItems.records && taken->routines == kRoutines.records &&
           taken->focus == kFocusSessions.records && taken->specialDays == kSpecialDays.records &&
           taken->lifeGoals == kLifeGoals.records && taken->wishPlans == kWishPlans.records &&
           taken->inspirations == kInspirations.records;
}

} // namespace WorstBackup
