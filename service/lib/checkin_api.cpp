/*
 * Serves the /checkin routes: goals, daily check-ins, membership, nudges and reactions.
 * registerCheckinApi wraps each handler so that openCall first settles who asks and what time it
 * is for them; the handler then finds the goal, checks the caller's place in it and validates the
 * input before it changes the goal's data. Helpers that can refuse return an optional reply: a
 * value means stop and send it, an empty one means their out parameter is filled. Handlers judge
 * days by the caller's own clock, except react, which goes by the partner's. The routes share one
 * CheckinStore.
 */
#include "account_errors.h"
#include "account_replies.h"
#include "auth_store.h"
#include "checkin_inputs.h"
#include "checkin_store.h"
#include "checkin_views.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/attempt_limits.h"
#include "http/iso_time.h"
#include "service_context.h"

#include <QJsonArray>
#include <QUuid>
#include <memory>

namespace checkin_service {

namespace {

// Counted in code points, so an emoji outside the basic plane is one character here; the text of
// errors::invalidNote repeats this number.
constexpr int kMaxNoteChars = 100;
// Counted in UTF-16 units, because one visible emoji can be a long sequence: a family of four
// joined by three joiners takes 4 * 2 + 3 = 11 units.
constexpr int kMaxEmojiUnits = 16;
// Days before today that can still be checked in; the text of errors::invalidDay names the same
// number.
constexpr int kMakeUpDays = 2;

// What every check-in request starts from: who asks, by which clock, and the area's store.
struct Call {
    // Held by reference, so a Call must not outlive the request it was opened for.
    ServiceContext& context;
    CheckinStore& store;
    Viewer viewer;

    // Built anew on each use from the same store and viewer, so a reply made after a write is not
    // drawn from an earlier views object.
    CheckinViews views() { return CheckinViews(store, context.auth(), viewer); }
    ApiReply goalReply(const GoalRow& goal)
    {
        return ApiReply::ok(QJsonObject{{QStringLiteral("goal"), views().goal(goal)}});
    }
};

// The answer of actions that have no goal to show, such as leave, archive and nudge.
ApiReply okReply()
{
    return ApiReply::ok(QJsonObject{{QStringLiteral("ok"), true}});
}

// The caller's clock from the X-TZ-Offset header (remembered, so that partners see this user's day by
// it) and the day start; without a header, the offset last sent.
std::optional<ApiReply> openCall(ServiceContext& context, CheckinStore& store, const ApiRequest& request,
                                 std::optional<Call>& call)
{
    // Read before the header is looked at, because the day start comes only from here and the
    // offset is the fallback; a user who never sent one counts as UTC.
    const CheckinStore::UserSettings settings = store.settings(request.userId);
    int offset = settings.offsetMinutes.value_or(0);
    if (!request.timeZoneOffset.isEmpty()) {
        const auto sent = offsetFromHeader(request.timeZoneOffset);
        // A malformed header refuses the whole request rather than falling back, since a wrong
        // offset could put a check-in on the wrong day.
        if (!sent) {
            return errors::invalidOffset();
        }
        offset = *sent;
        // Written only on a change. The stored value is an optional, so a first header of 0 still
        // differs from "never sent" and gets saved.
        if (settings.offsetMinutes != offset) {
            store.setOffset(request.userId, offset);
        }
    }
    // The time is taken once here, so every step of the request that uses viewer.now sees the same
    // instant, even across midnight.
    call.emplace(
        Call{context, store, Viewer{request.userId, UserClock{offset, settings.dayStartMinute}, context.nowMicros()}});
    return std::nullopt;
}

// A missing key, a null and a value of another type all come back as an empty string, so callers
// need just one isEmpty check to refuse them.
QString bodyText(const ApiRequest& request, const char* key)
{
    const QJsonValue value = request.body.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A goal together with the caller's row in it. Someone who left keeps a row with state Left, so a
// present membership alone does not make a member; ask isMember.
struct Target {
    GoalRow goal;
    std::optional<MemberRow> membership;

    // Tests the optional first, so it can be asked about a caller who has no row at all.
    bool isMember() const { return membership && membership->state == MemberRow::State::Member; }
    bool isOwner() const { return isMember() && membership->owner; }
};

// The goal named by `goalId` and the caller's place in it: 400 without an id, 404 for an unknown goal.
std::optional<ApiReply> findGoal(Call& call, const QString& goalId, std::optional<Target>& target)
{
    if (goalId.isEmpty()) {
        return errors::badRequest();
    }
    auto goal = call.store.goal(goalId);
    if (!goal) {
        return errors::goalNotFound();
    }
    // Filled for strangers too: whether a missing or ended membership matters is for the calling
    // helper or handler to decide.
    target.emplace(Target{std::move(*goal), call.store.membership(goalId, call.viewer.userId)});
    return std::nullopt;
}

// As findGoal, and the caller must be a member now (403 otherwise); `active` also refuses an archived goal.
std::optional<ApiReply> memberGoal(Call& call, const QString& goalId, std::optional<Target>& target, bool active)
{
    // The refusals come in a fixed order: 400 without an id, 404 for an unknown goal, 403 for a
    // non-member, and only then 409 for an archived goal, so an outsider is not told that it is
    // archived.
    if (auto refusal = findGoal(call, goalId, target)) {
        return refusal;
    }
    if (!target->isMember()) {
        return errors::notMember();
    }
    if (active && target->goal.archived) {
        return errors::archived();
    }
    return std::nullopt;
}

// As memberGoal, but for the owner alone. It does not look at the archived flag, because archive
// and restore both come through here; update and kick test the flag themselves.
std::optional<ApiReply> ownedGoal(Call& call, const QString& goalId, std::optional<Target>& target)
{
    if (auto refusal = findGoal(call, goalId, target)) {
        return refusal;
    }
    if (!target->isMember()) {
        return errors::notMember();
    }
    if (!target->isOwner()) {
        return errors::ownerOnly();
    }
    return std::nullopt;
}

ApiReply detail(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    const QString goalId = request.query.queryItemValue(QStringLiteral("goalId"), QUrl::FullyDecoded);
    // Passing false keeps archived goals readable for their members.
    if (auto refusal = memberGoal(call, goalId, target, false)) {
        return *refusal;
    }
    // The view gets some date within the month: today by default, or the first day when a month
    // was asked for.
    QDate month = call.viewer.today();
    if (request.query.hasQueryItem(QStringLiteral("month"))) {
        const auto parsed = parseMonthKey(request.query.queryItemValue(QStringLiteral("month")));
        if (!parsed) {
            return errors::invalidMonth();
        }
        month = *parsed;
    }
    return ApiReply::ok(call.views().detail(target->goal, month));
}

ApiReply dayView(Call& call, const ApiRequest& request)
{
    // Unlike the month of the calendar, the date is required: a missing one parses as empty text
    // and is refused.
    const auto day = parseDayKey(request.query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded));
    if (!day) {
        return errors::invalidDate();
    }
    return ApiReply::ok(call.views().day(*day));
}

ApiReply calendar(Call& call, const ApiRequest& request)
{
    QDate month = call.viewer.today();
    // An absent month means the caller's current one, but a month that is present and malformed is
    // an error, not a reason to fall back.
    if (request.query.hasQueryItem(QStringLiteral("month"))) {
        const auto parsed = parseMonthKey(request.query.queryItemValue(QStringLiteral("month")));
        if (!parsed) {
            return errors::invalidMonth();
        }
        month = *parsed;
    }
    return ApiReply::ok(call.views().calendar(month));
}

ApiReply annual(Call& call, const ApiRequest& request)
{
    // The caller's own year, which near New Year can differ from the UTC year and, with a late day
    // start, from the calendar year on the wall.
    int year = call.viewer.today().year();
    if (request.query.hasQueryItem(QStringLiteral("year"))) {
        bool ok = false;
        year = request.query.queryItemValue(QStringLiteral("year")).toInt(&ok);
        // toInt gives 0 on failure, so ok is tested as well; 9999 is the last year that fits the
        // four digits of a day key.
        if (!ok || year < 1970 || year > 9999) {
            return errors::invalidYear();
        }
    }
    return ApiReply::ok(call.views().annual(year));
}

// Records the caller's check-in for one day. The day it counts for and the instant it happened are
// sent separately, so a device that was offline can deliver a check-in later. Sending the same day
// again is harmless: it can change the note but adds no second record.
ApiReply check(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = memberGoal(call, bodyText(request, "goalId"), target, true)) {
        return *refusal;
    }
    const QJsonValue noteValue = request.body.value(QStringLiteral("note"));
    const QJsonValue dayValue = request.body.value(QStringLiteral("day"));
    const QJsonValue atValue = request.body.value(QStringLiteral("at"));
    // Null and a missing key both mean "not given"; a number or an object is refused instead of
    // being read as empty text.
    if (!(noteValue.isString() || noteValue.isNull() || noteValue.isUndefined()) ||
        !(dayValue.isString() || dayValue.isNull() || dayValue.isUndefined())) {
        return errors::badRequest();
    }
    std::optional<QString> note;
    if (noteValue.isString()) {
        note = noteValue.toString();
        // toUcs4 counts code points; size on the QString would count many emoji twice.
        if (note->toUcs4().size() > kMaxNoteChars) {
            return errors::invalidNote();
        }
    }

    const qint64 now = call.viewer.now;
    qint64 at = now;
    if (!atValue.isUndefined() && !atValue.isNull()) {
        // A value that is present but not a string ends in the same refusal as unreadable text.
        const auto parsed = atValue.isString() ? parseIsoUtcMicros(atValue.toString()) : std::nullopt;
        if (!parsed) {
            return errors::invalidTime();
        }
        // A device clock running ahead must not date a check-in into the future.
        at = qMin(*parsed, now);
    }
    const QDate today = call.viewer.today();
    QDate day = today;
    // toString gives empty text for null and for a missing key, so both leave the day at today.
    if (!dayValue.toString().isEmpty()) {
        const auto parsed = parseDayKey(dayValue.toString());
        if (!parsed) {
            return errors::invalidDate();
        }
        day = *parsed;
    }
    // With today the 10th, the 8th, 9th and 10th pass, while the 7th and the 11th are refused. The
    // bounds are the caller's logical days, not UTC dates.
    if (day > today || day < today.addDays(-kMakeUpDays)) {
        return errors::invalidDay();
    }

    const GoalRow& goal = target->goal;
    const QString key = dayKey(day);
    // Only the note can change on this path; the time sent with the repeat is not used.
    if (call.store.record(goal.id, call.viewer.userId, key)) {
        // Already checked in (a retry whose reply was lost, or a note edit): no second check-in.
        if (note && !call.store.setNote(goal.id, call.viewer.userId, key, note)) {
            return storageFailedReply();
        }
        return call.goalReply(goal);
    }
    // Compares the instant with the claimed day. A check-in made at 23:50 yesterday and delivered
    // today for yesterday is not outside; one made now for yesterday is.
    const bool outsideDay = logicalDayOf(at, call.viewer.clock) != day;
    // The end minute itself still counts as inside: with an end of 1320 (22:00), 22:00:59 is
    // minute 1320 and passes, 22:01 is past it. With a 04:00 day start, 01:30 is minute 1530 and
    // so also past it.
    const bool afterWindow = goal.hasWindow() && minuteOfLogicalDay(at, call.viewer.clock) > *goal.endMinute;
    // Keeps the offset of this moment in the record, next to the UTC time, as the user's stored
    // offset may change later.
    const RecordRow record{goal.id, call.viewer.userId,       key, at, call.viewer.clock.offsetMinutes,
                           note,    outsideDay || afterWindow};
    if (!call.store.addRecord(record)) {
        return storageFailedReply();
    }
    return call.goalReply(goal);
}

// Takes back today's check-in only; the day is not read from the request, so a made-up day cannot
// be undone here.
ApiReply uncheck(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = memberGoal(call, bodyText(request, "goalId"), target, true)) {
        return *refusal;
    }
    const QString today = dayKey(call.viewer.today());
    // Nothing to remove counts as success, so a repeated request gets the same answer as the
    // first.
    if (call.store.record(target->goal.id, call.viewer.userId, today) &&
        !call.store.removeRecord(target->goal.id, call.viewer.userId, today)) {
        return storageFailedReply();
    }
    return call.goalReply(target->goal);
}

// Missing and null read as false; any other type that is not a bool is refused.
std::optional<ApiReply> readShared(const ApiRequest& request, bool& shared)
{
    const QJsonValue value = request.body.value(QStringLiteral("shared"));
    if (!(value.isBool() || value.isNull() || value.isUndefined())) {
        return errors::badRequest();
    }
    shared = value.toBool(false);
    return std::nullopt;
}

ApiReply create(Call& call, const ApiRequest& request)
{
    GoalRow goal;
    bool shared = false;
    // Starts from an empty GoalRow, so a body without a title fails the title check; the other
    // fields may be left out and keep their defaults.
    if (auto refusal = applyGoalFields(request.body, goal)) {
        return *refusal;
    }
    if (auto refusal = readShared(request, shared)) {
        return *refusal;
    }
    goal.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    goal.ownerId = call.viewer.userId;
    goal.shared = shared;
    // Personal goals carry no invite code, and join also refuses goals that are not shared.
    if (shared) {
        goal.inviteCode = call.store.newInviteCode();
    }
    goal.createdAt = goal.updatedAt = call.viewer.now;
    // The creator joins as owner and member from today on; goal and row go to the store in one
    // call.
    const MemberRow owner{goal.id,         call.viewer.userId,         true, MemberRow::State::Member,
                          call.viewer.now, dayKey(call.viewer.today())};
    if (!call.store.createGoal(goal, owner)) {
        return storageFailedReply();
    }
    return call.goalReply(goal);
}

ApiReply update(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = ownedGoal(call, bodyText(request, "goalId"), target)) {
        return *refusal;
    }
    if (target->goal.archived) {
        return errors::archived();
    }
    // Work on a copy: applyGoalFields may change some fields before it refuses a later one, and
    // only updateGoal stores the result.
    GoalRow goal = target->goal;
    bool shared = false;
    if (auto refusal = applyGoalFields(request.body, goal)) {
        return *refusal;
    }
    if (auto refusal = readShared(request, shared)) {
        return *refusal;
    }
    // A circle never turns back into a personal goal; "shared": false is ignored.
    if (shared && !goal.shared) {
        goal.shared = true;
        goal.inviteCode = call.store.newInviteCode();
    }
    goal.updatedAt = call.viewer.now;
    if (!call.store.updateGoal(goal)) {
        return storageFailedReply();
    }
    return call.goalReply(goal);
}

// Joins a shared goal by its invite code. Blocked callers are turned away before the code is
// looked up, and misses are counted by user and address, which limits guessing.
ApiReply join(Call& call, const ApiRequest& request)
{
    AttemptLimits& attempts = call.context.attempts();
    if (attempts.inviteLookupBlocked(call.viewer.userId, request.clientAddress)) {
        return AccountErrors::tooManyAttempts();
    }
    // Spaces around the code and lower case are forgiven, so "  ab12 " is looked up as "AB12".
    const QString code = bodyText(request, "inviteCode").trimmed().toUpper();
    const auto goal = code.isEmpty() ? std::nullopt : call.store.goalByInviteCode(code);
    // An unknown code, a personal goal and an archived one get the same answer and count as the
    // same miss, so the reply does not tell which it was.
    if (!goal || !goal->shared || goal->archived) {
        attempts.inviteMissed(call.viewer.userId, request.clientAddress);
        return errors::invalidInviteCode();
    }
    const auto membership = call.store.membership(goal->id, call.viewer.userId);
    // A current member just gets the goal back. Writing the row anyway would clear the owner flag
    // if the owner used their own code.
    if (!membership || membership->state != MemberRow::State::Member) {
        // Someone coming back keeps the day of their first joining; only a newcomer starts from
        // today.
        const QString since = membership ? membership->sinceDay : dayKey(call.viewer.today());
        const MemberRow member{goal->id, call.viewer.userId, false, MemberRow::State::Member, call.viewer.now, since};
        if (!call.store.saveMembership(member)) {
            return storageFailedReply();
        }
    }
    return call.goalReply(*goal);
}

ApiReply leave(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    // Uses findGoal and not memberGoal, so that an archived goal can be left and a repeat by
    // someone already gone can still succeed.
    if (auto refusal = findGoal(call, bodyText(request, "goalId"), target)) {
        return *refusal;
    }
    if (!target->membership) {
        return errors::notMember();
    }
    if (!target->isMember()) {
        return okReply(); // already gone: a repeat whose first reply was lost
    }
    if (target->membership->owner) {
        return errors::ownerCannotLeave();
    }
    // Only the state changes. The row stays, which is how a repeated leave and a later return are
    // recognised.
    MemberRow member = *target->membership;
    member.state = MemberRow::State::Left;
    return call.store.saveMembership(member) ? okReply() : storageFailedReply();
}

ApiReply archive(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = ownedGoal(call, bodyText(request, "goalId"), target)) {
        return *refusal;
    }
    // For a goal already archived, nothing is written and its update time stays as it is.
    if (!target->goal.archived && !call.store.setArchived(target->goal.id, true, call.viewer.now)) {
        return storageFailedReply();
    }
    return okReply();
}

ApiReply restore(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = ownedGoal(call, bodyText(request, "goalId"), target)) {
        return *refusal;
    }
    // The copy is brought in line with what was stored, so the reply shows the goal as active
    // without reading it again.
    GoalRow goal = target->goal;
    if (goal.archived) {
        if (!call.store.setArchived(goal.id, false, call.viewer.now)) {
            return storageFailedReply();
        }
        goal.archived = false;
        goal.updatedAt = call.viewer.now;
    }
    return call.goalReply(goal);
}

ApiReply kick(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    if (auto refusal = ownedGoal(call, bodyText(request, "goalId"), target)) {
        return *refusal;
    }
    if (target->goal.archived) {
        return errors::archived();
    }
    const QString userId = bodyText(request, "userId");
    if (userId.isEmpty()) {
        return errors::badRequest();
    }
    // The owner is the only one who gets this far, so this keeps a goal from losing its owner.
    if (userId == call.viewer.userId) {
        return errors::cannotKickSelf();
    }
    const auto member = call.store.membership(target->goal.id, userId);
    // When the person is not a current member, the goal goes back unchanged and its invite code
    // keeps working.
    GoalRow goal = target->goal;
    if (member && member->state == MemberRow::State::Member) {
        // A new code, so that invitations already handed out (the removed member's too) stop working.
        goal.inviteCode = call.store.newInviteCode();
        goal.updatedAt = call.viewer.now;
        // The removal and the new code go to the store in one call; the copy already holds both
        // new values for the reply.
        if (!call.store.removeMember(goal.id, userId, *goal.inviteCode, goal.updatedAt)) {
            return storageFailedReply();
        }
    }
    return call.goalReply(goal);
}

// The partner named by "toUserId": a current member other than the caller.
std::optional<ApiReply> findPartner(Call& call, const ApiRequest& request, const Target& target,
                                    const ApiReply& selfRefusal, QString& partner)
{
    // The refusal for naming oneself is passed in, as nudge and react word it differently. The
    // membership row alone is not enough: the account must also still exist.
    partner = bodyText(request, "toUserId");
    if (partner.isEmpty()) {
        return errors::badRequest();
    }
    if (partner == call.viewer.userId) {
        return selfRefusal;
    }
    const auto member = call.store.membership(target.goal.id, partner);
    if (!member || member->state != MemberRow::State::Member || !call.context.auth().user(partner)) {
        return errors::memberNotFound();
    }
    return std::nullopt;
}

ApiReply nudge(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    QString partner;
    if (auto refusal = memberGoal(call, bodyText(request, "goalId"), target, true)) {
        return *refusal;
    }
    if (auto refusal = findPartner(call, request, *target, errors::nudgeSelf(), partner)) {
        return *refusal;
    }
    // The day key is the sender's today, so the limit renews at the sender's day start, not the
    // partner's.
    switch (call.store.addNudge(target->goal.id, call.viewer.userId, partner, dayKey(call.viewer.today()),
                                call.viewer.now)) {
    case CheckinStore::NudgeResult::Added:
        return okReply();
    case CheckinStore::NudgeResult::AlreadyToday:
        return errors::nudgeLimit();
    case CheckinStore::NudgeResult::Failed:
        // Leaves the switch for the storage failure below it.
        break;
    }
    return storageFailedReply();
}

ApiReply react(Call& call, const ApiRequest& request)
{
    std::optional<Target> target;
    QString partner;
    if (auto refusal = memberGoal(call, bodyText(request, "goalId"), target, true)) {
        return *refusal;
    }
    if (auto refusal = findPartner(call, request, *target, errors::reactSelf(), partner)) {
        return *refusal;
    }
    const QString emoji = bodyText(request, "emoji").trimmed();
    if (emoji.isEmpty() || emoji.size() > kMaxEmojiUnits) {
        return errors::invalidEmoji();
    }
    // The partner's day, not the caller's. At 20:00 UTC a caller at UTC+8 is already on the next
    // date, while a partner at UTC has today's check-in under the earlier one.
    const QString day = dayKey(call.views().todayOf(partner));
    if (!call.store.record(target->goal.id, partner, day)) {
        return errors::notCheckedToday();
    }
    return call.store.setReaction(target->goal.id, ReactionRow{call.viewer.userId, partner, day, emoji},
                                  call.viewer.now)
               ? okReply()
               : storageFailedReply();
}

ApiReply nudgesSeen(Call& call, const ApiRequest& request)
{
    const QJsonValue ids = request.body.value(QStringLiteral("ids"));
    if (!ids.isArray()) {
        return errors::badRequest();
    }
    QList<qint64> seen;
    for (const QJsonValue& id : ids.toArray()) {
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53; larger ids could
        // silently turn into a neighbour's.
        const auto whole = wholeNumber(id, 0, qint64(1) << 53);
        if (!whole) {
            return errors::badRequest();
        }
        seen.append(*whole);
    }
    // Reached only when every id was valid, so one bad id means none is marked.
    return call.store.markNudgesSeen(call.viewer.userId, seen) ? okReply() : storageFailedReply();
}

// Stores the minute at which the user's day begins. This request's own viewer still has the old
// value; the next openCall reads the new one.
ApiReply settings(Call& call, const ApiRequest& request)
{
    const auto minute = dayStartFrom(request.body.value(QStringLiteral("dayStartMinute")));
    if (!minute) {
        return errors::invalidDayStart();
    }
    if (!call.store.setDayStart(call.viewer.userId, *minute)) {
        return storageFailedReply();
    }
    return ApiReply::ok(QJsonObject{
        {QStringLiteral("dayStartMinute"), *minute},
        {QStringLiteral("dayStartSetting"), *minute},
    });
}

} // namespace

} // namespace checkin_service

void registerCheckinApi(ApiRouter& router, ServiceContext& context)
{
    using namespace checkin_service;
    using Method = QHttpServerRequest::Method;
    // Each route's closure holds a share of the store, so it lives as long as the router keeps the
    // handlers. The context is held by reference and must outlive them.
    auto store = std::make_shared<CheckinStore>(context);
    const auto route = [&router, &context, store](Method method, const char* path,
                                                  ApiReply (*handler)(Call&, const ApiRequest&)) {
        // Handlers use request.userId without testing it, so a route added here needs the same
        // Signed access.
        router.add(method, QString::fromLatin1(path), RouteAccess::Signed,
                   [&context, store, handler](const ApiRequest& request) {
                       std::optional<Call> call;
                       if (auto refusal = openCall(context, *store, request, call)) {
                           return *refusal;
                       }
                       return handler(*call, request);
                   });
    };
    // The lambda captures nothing, which lets it convert to the plain function pointer that route
    // expects.
    route(Method::Get, "/checkin/list",
          [](Call& call, const ApiRequest&) { return ApiReply::ok(call.views().list()); });
    route(Method::Get, "/checkin/archived",
          [](Call& call, const ApiRequest&) { return ApiReply::ok(call.views().archivedList()); });
    route(Method::Get, "/checkin/detail", detail);
    route(Method::Get, "/checkin/day", dayView);
    route(Method::Get, "/checkin/calendar", calendar);
    route(Method::Get, "/checkin/stats",
          [](Call& call, const ApiRequest&) { return ApiReply::ok(call.views().stats()); });
    route(Method::Get, "/checkin/annual", annual);
    route(Method::Post, "/checkin/check", check);
    route(Method::Post, "/checkin/uncheck", uncheck);
    route(Method::Post, "/checkin/create", create);
    route(Method::Post, "/checkin/update", update);
    route(Method::Post, "/checkin/join", join);
    route(Method::Post, "/checkin/leave", leave);
    route(Method::Post, "/checkin/archive", archive);
    route(Method::Post, "/checkin/restore", restore);
    route(Method::Post, "/checkin/kick", kick);
    route(Method::Post, "/checkin/nudge", nudge);
    route(Method::Post, "/checkin/react", react);
    route(Method::Post, "/checkin/nudges/seen", nudgesSeen);
    route(Method::Post, "/checkin/settings", settings);
}
