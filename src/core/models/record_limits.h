#pragma once

#include "utils/wire_limits.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <span>

class FocusSession;
class Inspiration;
class Item;
class LifeGoal;
class Routine;
class SpecialDay;
class WishPlan;

// What the program holds at most, in one table: for each kind of record it stores, the most of each part that
// grows, and for what other people write into shared lists and circles. Every way a record comes in applies it
// through one measure per kind (measure, checkinBytes below) and a list's bounds (ListLimits): a backup's import
// leaves a record over it out (and counts it), or refuses the file when a list would hold more; a pull and the
// data other people write set such a record aside and tell it; the put-back of what was changed during an import
// and the editors refuse it and say so where the user typed; the editors also stop typing at a text's bound.
// Each bound is what a person could make with room to spare and what the screens can show at once. The lists'
// sizes add up to less than a backup the import reads (kMaxOwnBackupBytes), so an account held within them can
// always be exported and imported again. Texts are counted in UTF-16 code units.
namespace RecordLimits {
// A title (of any record, or a part of one: a plan's phase or task, a focus session's item): rows show one to
// three lines of it, the detail panel a few more; a person names a thing in far fewer characters.
inline constexpr int kTitleChars = 500;
// A note, and any other text of a record: a few pages, which the detail panel lays out whole in its editor.
inline constexpr int kNoteChars = 10000;
// An item's tags: the editor offers a handful; each is a word or two.
inline constexpr int kTagsPerItem = 20;
inline constexpr int kTagChars = 20;
// The tag bar shows the most used tags of the account, one chip each, in one row.
inline constexpr int kTagChipsShown = 200;
// Any list or object inside a record (a plan's phases, tasks, weeks, revisions; a day's reminders): far more than a
// plan the wizard makes, few enough that a page showing them all stays quick.
inline constexpr int kEntriesPerList = 1000;
// How deeply a record's JSON nests: the deepest the program writes (a plan's revision holding a record's earlier
// form) is well under it, and the push wraps a record three levels deeper, far inside what the service reads.
inline constexpr int kDepth = 32;
// Fields a newer build wrote that this one keeps as they are: their nesting below the record, and their size as
// compact JSON.
inline constexpr int kUnknownDepth = 16;
inline constexpr qsizetype kUnknownBytes = 16 * 1024;
// One record in the form the push sends it: larger ones the service refuses for good.
inline constexpr qsizetype kRecordBytes = WireLimits::kRecordDataBytes;
// A record's id: the service refuses a longer one for good.
inline constexpr qsizetype kIdChars = WireLimits::kRecordNameChars;

// A list of the account's records: how many, and all of them in the push's form (measure), those in the trash
// and deleted ones not yet purged included, as the export and the sync carry them. The bytes do not hold the
// count at the largest a record may be (100,000 items of 10,000-character notes would be gigabytes): every way
// in weighs the list's bytes as well as its count, the editors before they take a text.
struct ListLimits {
    int records;
    qsizetype bytes;
};
// 100,000 items is years of a busy planner's lists, done ones included; 44 MiB holds them at some 460 bytes each
// (an item written whole is 361 bytes bare, 436 on average in the benchmarks' planner mix).
inline constexpr ListLimits kItems{100'000, 44 * 1024 * 1024};
// Today makes a row per routine: a person keeps a few dozen (some 300 bytes each written whole).
inline constexpr ListLimits kRoutines{200, 512 * 1024};
// Ten sessions a day for eight years.
inline constexpr ListLimits kFocusSessions{30'000, 8 * 1024 * 1024};
// The moments tab makes a tile for every special day and every wish as it first opens, so these two are held
// to what a person keeps there (birthdays and anniversaries of family and friends, a long wish list) and what
// that first visit builds in half a second. Some 300 bytes each written whole: room for a long note on
// many of them.
inline constexpr ListLimits kSpecialDays{200, 512 * 1024};
inline constexpr ListLimits kLifeGoals{100, 256 * 1024};
// A plan keeps its last revisions with what they changed: tens of kilobytes each.
inline constexpr ListLimits kWishPlans{200, 4 * 1024 * 1024};
// Some 210 bytes each written whole with a sentence of a title.
inline constexpr ListLimits kInspirations{10'000, 5 * 512 * 1024};
// Routine check-ins as a backup holds them (checkinBytes): a timed one on every day a load keeps (up to
// tomorrow) of as many routines as the table holds, with the ids the program makes, is some 2.37 MiB.
inline constexpr qsizetype kCheckinBytes = 5 * 512 * 1024;

// Shared lists and circles, written by other people and read from the service.
inline constexpr int kSharedLists = 50;
// A list's page makes a row per task and lays them all out at its first show: with the longest titles, 500 tasks
// take it about 0.9 s offscreen in an optimised build, 1,000 took 1.8 s.
inline constexpr int kSharedTasksPerList = 500;
inline constexpr int kMembers = 100;
// A display name: the account editor takes 20 characters.
inline constexpr int kNameChars = 100;
inline constexpr int kCircleGoals = 200;

// The shape of the item tree (ItemTree holds every way in to them). Levels of sub-items below a top-level item:
// the to-do tab indents each level 12 px, so ten take a fifth of the list at its narrowest (600 px), and a person
// splits a step into steps a few times at most.
inline constexpr int kSubItemLevels = 10;
// The live sub-items of one item: the to-do tab and the detail panel lay out an expanded item's sub-items all at
// once, a row each, as a shared list's page does its tasks (kSharedTasksPerList); far more than a breakdown makes
// or a wish plan puts in its project.
inline constexpr int kSubItemsPerItem = 500;

// What of a record's JSON form is past the bounds, as a phrase for the user such as "标题超过 500 字"; none when
// it is within them. `knownKeys`: the kind's own top-level fields; every other one is a field of another build.
// "title" and keys ending in "Title" are titles, "note" a note, "tags" an item's tags, at any depth.
// `titleChars`: the kind's bound for its top-level title where it differs (titleCharsOf).
std::optional<QString> overLimits(const QJsonObject& record, std::span<const QStringView> knownKeys,
                                  int titleChars = kTitleChars);
// An inspiration is its text, kept under "title": its editor, and every build's reader, take 2,000 characters.
inline constexpr int kInspirationChars = 2000;
template <typename R> constexpr int titleCharsOf()
{
    return kTitleChars;
}
template <> constexpr int titleCharsOf<Inspiration>()
{
    return kInspirationChars;
}
// The same for an item as held, without making its JSON form.
std::optional<QString> overLimits(const Item& item);
// The phrase for a record whose push form has `bytes`, when that is over kRecordBytes.
std::optional<QString> overRecordBytes(qsizetype bytes);

// A record as the program holds it, against the table: what of it is past a bound (overLimits' phrase, or
// overRecordBytes'), and its size in the push's form as every device holds it once synced (its upload mark
// cleared: "false" is a byte longer than "true"), which is what its list's bytes count. The one measure of a
// record of each kind, wherever it comes in.
struct RecordMeasure {
    std::optional<QString> over;
    qsizetype bytes = 0;
};
RecordMeasure measure(const Item& item);
RecordMeasure measure(const Routine& routine);
RecordMeasure measure(const SpecialDay& day);
RecordMeasure measure(const LifeGoal& goal);
RecordMeasure measure(const WishPlan& plan);
RecordMeasure measure(const Inspiration& note);
RecordMeasure measure(const FocusSession& session);
// measure for an item whose push form (appendJson's text, marked as `dirty` says) is known to have `textBytes`.
RecordMeasure measure(const Item& item, qsizetype textBytes);

// A routine check-in as a backup holds it, the one measure of check-ins wherever they come in: its key in the
// list of check-ins and, when it has a time, the key and the time in the map of times, each with its separator.
inline constexpr qsizetype kCheckinTimeBytes = 31; // "2025-03-10T09:00:00.000+08:00" with its quotes, at most
qsizetype checkinBytes(QStringView key, bool timed);
// A check-in of the program's own: a day, "|" and a routine id as newUuidV4 makes it.
inline constexpr qsizetype kOwnCheckinKeyBytes = 10 + 1 + 36 + 2; // with its quotes
inline constexpr qsizetype kOwnCheckinBytes = kOwnCheckinKeyBytes + 1 + kOwnCheckinKeyBytes + 1 + kCheckinTimeBytes + 1;
// The days of check-ins a load keeps, today and tomorrow (another device's clock may run ahead) included.
inline constexpr int kCheckinDays = 92 + 2;
static_assert(qsizetype(kRoutines.records) * kCheckinDays * kOwnCheckinBytes <= kCheckinBytes,
              "every routine the table holds checked in on every day a load keeps fits the check-ins' bytes");

// A size as the user reads a bound: "0.25 MB", "2.5 MB", "44 MB".
QString megabytes(qsizetype bytes);
// A title copied from another record (a focus target's), within kTitleChars and never ending in half a pair.
QString copiedTitle(const QString& title);
} // namespace RecordLimits
