// Reads arbitrary bytes as a check-in reply with the reader that the first byte picks. Every reply reads
// or fails with a reason; a goal, member or queued check-in that reads comes back the same through its
// cache form, and the goal operations the screens call run on whatever was read.
#include "checkins/checkin_feedback.h"
#include "models/checkin.h"
#include "models/checkin_reply.h"
#include "models/checkin_stats.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

namespace {

// Goes through compact JSON text and back, so a comparison sees what a stored copy would hold, not
// the object still in memory.
QJsonObject reparsed(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

// Calls the record's own fromJson and insists that a missing record comes with a non-empty error.
// An error left beside a record that did read is not looked at.
template <typename Record> std::optional<Record> readOrReason(const QJsonObject& json)
{
    QString error;
    auto record = Record::fromJson(json, &error);
    if (!record && error.isEmpty())
        std::abort();
    return record;
}

void checkCacheForm(const CheckinGoal& goal)
{
    // The JSON forms are compared, so a field that toJson leaves out goes unnoticed here.
    const QJsonObject written = goal.toJson();
    QString error;
    const auto back = CheckinGoal::fromJson(reparsed(written), &error);
    if (!back || back->toJson() != written)
        std::abort();
}

void exerciseGoal(const CheckinGoal& goal)
{
    checkCacheForm(goal);
    (void)goal.freqText();
    (void)goal.windowText();
    (void)goal.remindText();
    (void)goal.recentCheckins();
    (void)goal.allMembersDoneToday();
    // The moment is fixed, so an input behaves the same on every run. It lies half an hour before
    // midnight, and the rollover below uses the following day, 8 March.
    const DateTime at = DateTime::local(QDate(2025, 3, 7), QTime(23, 30));
    // A goal without members passes a null user id, and the local check must still mark it as
    // checked today.
    const QString me = goal.members.isEmpty() ? QString() : goal.members.first().userId;
    const CheckinGoal checked = goal.withLocalCheck(at, me, QStringLiteral("note"));
    if (!checked.checkedToday)
        std::abort();
    checkCacheForm(checked);
    // Undoing the check must not push a counter below zero, whatever numbers the reply held;
    // totalDays may also be absent.
    const CheckinGoal undone = checked.withLocalUncheck(me);
    if (undone.streak < 0 || (undone.totalDays && *undone.totalDays < 0))
        std::abort();
    // The rollover starts from the goal as read, not from the checked copy.
    checkCacheForm(goal.withDayRollover(QDate(2025, 3, 8)));
    (void)milestonePhrase(checkinFeedbackFor(checked, true, 1).text().value_or(goal.title));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Gives 0 to 9: 0 to 8 have their own case and 9 falls to the default. A first byte of 47, for
    // example, gives 7, the day entry.
    const uint8_t reader = data[0] % 10;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    // Malformed text and top-level arrays end here, so the readers are handed objects only.
    if (!doc.isObject())
        return 0;
    const QJsonObject json = doc.object();
    switch (reader) {
    case 0:
        if (const auto goal = readOrReason<CheckinGoal>(json))
            exerciseGoal(*goal);
        break;
    case 1:
        if (const auto member = readOrReason<CheckinMember>(json)) {
            const auto back = CheckinMember::fromJson(reparsed(member->toJson()));
            if (!back || back->toJson() != member->toJson())
                std::abort();
        }
        break;
    case 2:
        if (const auto list = readOrReason<CheckinListSnapshot>(json)) {
            for (const CheckinGoal& goal : list->goals)
                exerciseGoal(goal);
        }
        break;
    case 3:
        if (const auto calendar = readOrReason<CheckinCalendar>(json))
            (void)calendar->monthChecks();
        break;
    case 4:
        if (const auto detail = readOrReason<CheckinDetail>(json))
            exerciseGoal(detail->goal);
        break;
    case 5:
        if (const auto stats = readOrReason<CheckinStats>(json)) {
            for (const CheckinGoalStats& goal : stats->goals)
                (void)goal.scheduledOn(QDate(2025, 3, 9));
        }
        break;
    case 6:
        if (const auto annual = readOrReason<CheckinAnnual>(json)) {
            const auto month = annual->mostActiveMonth();
            // Having no most active month is accepted, but a month that is given must be a
            // calendar month.
            if (month && (*month < 1 || *month > 12))
                std::abort();
        }
        break;
    case 7:
        (void)readOrReason<CheckinDayEntry>(json);
        break;
    case 8:
        (void)readOrReason<CheckinNudge>(json);
        break;
    default:
        // This reader reports no reason, so a refusal simply ends the run, unlike in the cases
        // that use readOrReason.
        if (const auto pending = PendingCheckin::tryFromJson(json)) {
            // Instants outside four-digit years are left to the date-time tests.
            if (pending->at.year() < 1000 || pending->at.year() > 9999)
                break;
            const auto back = PendingCheckin::tryFromJson(reparsed(pending->toJson()));
            if (!back || back->toJson() != pending->toJson())
                std::abort();
        }
        break;
    }
    return 0;
}
