/*
 * Turns the JSON bodies of the wish-plan routes into typed planner input, or into the error reply
 * to send instead. Small readers convert single values and return an empty optional for unreadable
 * ones; the larger readers return an empty optional for success and a reply for failure.
 * readGenerate and readAdjust both start with readWish and stop at the first problem, so the order
 * of checks decides which error a caller sees. Output objects are filled along the way and may be
 * half filled after a refusal, so they are usable only when no reply came back.
 */
#include "wish_plan_inputs.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace wish_plan_service {
namespace {

constexpr int kMaxTitleChars = 100;
constexpr int kMinutesInWeek = 7 * 24 * 60;
constexpr int kMinutesInDay = 24 * 60;
// Far beyond any plan a person keeps; bounds the planner's work on one request.
constexpr qsizetype kMaxPhases = 50;
constexpr qsizetype kMaxTasks = 500;

ApiReply invalid(const QString& code, const QString& message)
{
    return ApiReply::error(400, code, message);
}
ApiReply badRequest()
{
    return invalid(QStringLiteral("bad_request"), QStringLiteral("请求格式错误"));
}
ApiReply invalidDate()
{
    return invalid(QStringLiteral("invalid_date"), QStringLiteral("日期格式不对，应为 yyyy-MM-dd"));
}
ApiReply invalidPlan()
{
    return invalid(QStringLiteral("invalid_plan"), QStringLiteral("计划内容不完整，没法调整"));
}
ApiReply invalidBudget()
{
    return invalid(QStringLiteral("invalid_budget"), QStringLiteral("每周投入的时间要大于 0，且不超过一周的分钟数"));
}

// A missing field and an explicit null count as the same thing, so callers may send either to get
// a default.
bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// A calendar day written yyyy-MM-dd.
std::optional<QDate> dayOf(const QJsonValue& value)
{
    // The pattern fixes the width and digits, and the parse then checks the calendar: 2023-02-30
    // has the right form but is no valid day, so it yields nothing.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(value.toString(), Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// A finite number, fraction dropped, within qint32.
std::optional<int> integerOf(const QJsonValue& value)
{
    // The bound is checked before the cast, because converting a double outside int's range is
    // undefined. The cast cuts toward zero: 90.7 becomes 90 and -2.7 becomes -2. Numbers sent as
    // strings are not accepted.
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > 1e9)
        return std::nullopt;
    return int(value.toDouble());
}

std::optional<int> budgetOf(const QJsonValue& value)
{
    const std::optional<int> minutes = integerOf(value);
    // The range is tested after the fraction is dropped: 0.5 becomes 0 and is refused, while
    // 10080.9 becomes 10080, exactly one week, and passes.
    if (!minutes || *minutes <= 0 || *minutes > kMinutesInWeek)
        return std::nullopt;
    return minutes;
}

// true and false, or absent for false; anything else is unreadable.
std::optional<bool> flagOf(const QJsonValue& value)
{
    if (absent(value))
        return false;
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A missing time means 20:00. The hour may have one digit, so 8:05 is read, but 24:00 fits the
// pattern and still fails because QTime does not accept hour 24.
std::optional<QTime> timeOf(const QJsonValue& value)
{
    if (absent(value))
        return QTime(20, 0);
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// An element that is not a string refuses the whole request, while an unknown slot name is passed
// over. The set removes repeats, so evening, morning, evening comes out as morning, evening. A
// missing list adds nothing to the output.
std::optional<ApiReply> readSlots(const QJsonValue& value, QList<Slot>& out)
{
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        return badRequest();
    QSet<Slot> chosen;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return badRequest();
        if (const std::optional<Slot> slot = slotFromName(element.toString()))
            chosen.insert(*slot);
    }
    // Always in the fixed order, whatever the order sent.
    for (Slot slot : {Slot::morning, Slot::noon, Slot::evening, Slot::weekend}) {
        if (chosen.contains(slot))
            out.append(slot);
    }
    return std::nullopt;
}

// Reads minutes by weekday, 1 to 7, and then by slot name. Only a value that is not an object is
// refused; entries that make no sense inside it are skipped. For example, {"3": {"evening": 90.7,
// "noon": 0}, "8": {}} leaves just 90 minutes for evening on weekday 3.
std::optional<ApiReply> readBusy(const QJsonValue& value, Busy& out)
{
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        return badRequest();
    const QJsonObject days = value.toObject();
    for (auto day = days.begin(); day != days.end(); ++day) {
        bool ok = false;
        const int weekday = day.key().toInt(&ok);
        if (!ok || weekday < 1 || weekday > 7 || !day.value().isObject())
            continue;
        const QJsonObject perSlot = day.value().toObject();
        for (auto slot = perSlot.begin(); slot != perSlot.end(); ++slot) {
            // Slot names are stored as sent, without a lookup through slotFromName.
            if (const std::optional<int> minutes = integerOf(slot.value()); minutes && *minutes > 0)
                out[weekday][slot.key()] = *minutes;
        }
    }
    return std::nullopt;
}

// Checks only that the value is a list; the elements are left for the caller to judge. A missing
// list leaves the output untouched.
std::optional<ApiReply> readList(const QJsonValue& value, QJsonArray& out)
{
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        return badRequest();
    out = value.toArray();
    return std::nullopt;
}

std::optional<Phase> phaseOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const std::optional<int> index = integerOf(json.value(u"index"));
    const std::optional<QDate> start = dayOf(json.value(u"start"));
    const std::optional<QDate> end = dayOf(json.value(u"end"));
    const QJsonValue title = json.value(u"title");
    const QJsonValue goal = json.value(u"goal");
    // A phase may start and end on the same day. Title and goal may be missing and then become
    // empty strings, but a value of another type makes the phase unreadable.
    if (!index || !start || !end || *end < *start || (!absent(title) && !title.isString()) ||
        (!absent(goal) && !goal.isString()))
        return std::nullopt;
    return Phase{*index, title.toString(), goal.toString(), *start, *end};
}

// Reads one task, returning nothing as soon as a field is present but unreadable. Missing optional
// fields take defaults instead: phase and minutes 0, the flags false. The key and the kind have no
// default and must be there.
std::optional<Task> taskOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    Task task;
    const QJsonValue key = json.value(u"key");
    const QString kind = json.value(u"kind").toString();
    const QJsonValue title = json.value(u"title");
    // A kind that is missing or not a string reads as an empty string, which matches neither name
    // and so is refused here.
    if (!key.isString() || key.toString().isEmpty() || (kind != u"routine" && kind != u"item") ||
        (!absent(title) && !title.isString()))
        return std::nullopt;
    task.key = key.toString();
    task.routine = kind == u"routine";
    task.title = title.toString();
    const std::optional<int> phase = absent(json.value(u"phase")) ? 0 : integerOf(json.value(u"phase"));
    const std::optional<int> minutes = absent(json.value(u"minutes")) ? 0 : integerOf(json.value(u"minutes"));
    const std::optional<bool> edited = flagOf(json.value(u"edited"));
    const std::optional<bool> milestone = flagOf(json.value(u"milestone"));
    const std::optional<bool> done = flagOf(json.value(u"done"));
    // The optionals must be tested before the values are taken out below. Minutes may run from 0
    // to 1440, a full day.
    if (!phase || !minutes || *minutes < 0 || *minutes > kMinutesInDay || !edited || !milestone || !done)
        return std::nullopt;
    task.phase = *phase;
    task.minutes = *minutes;
    task.edited = *edited;
    task.milestone = *milestone;
    task.done = *done;
    // The schedule fields are read for routines only; on an item they are not looked at, so bad
    // values there do not make the task unreadable.
    if (task.routine) {
        const QJsonValue recurrence = json.value(u"recurrence");
        if (!absent(recurrence)) {
            // A value that is not a string turns into an empty name and fails the comparison. When
            // the field is missing, the recurrence stays as Task initialises it.
            const QString name = recurrence.toString();
            if (name != u"daily" && name != u"weekly" && name != u"monthly")
                return std::nullopt;
            task.recurrence = name;
        }
        const QJsonValue weekdays = json.value(u"weekdays");
        if (!absent(weekdays) && !weekdays.isArray())
            return std::nullopt;
        // One bad weekday makes the whole task unreadable, unlike the lenient reading of busy
        // times. Repeats are dropped and the rest sorted, so 5, 1, 5 becomes 1, 5. A missing list
        // gives no turns of the loop.
        for (const QJsonValue& day : weekdays.toArray()) {
            const std::optional<int> weekday = integerOf(day);
            if (!weekday || *weekday < 1 || *weekday > 7)
                return std::nullopt;
            if (!task.weekdays.contains(*weekday))
                task.weekdays.append(*weekday);
        }
        std::sort(task.weekdays.begin(), task.weekdays.end());
        // A missing day of the month means the 1st, and values up to 31 pass without regard to
        // shorter months.
        const std::optional<int> monthDay = absent(json.value(u"monthDay")) ? 1 : integerOf(json.value(u"monthDay"));
        const std::optional<QTime> time = timeOf(json.value(u"time"));
        if (!monthDay || *monthDay < 1 || *monthDay > 31 || !time)
            return std::nullopt;
        task.monthDay = *monthDay;
        task.time = *time;
    }
    const QJsonValue date = json.value(u"date");
    if (!absent(date)) {
        // Routines and items alike may carry a date. An unreadable one is an error and is not
        // treated as missing.
        task.date = dayOf(date);
        if (!task.date)
            return std::nullopt;
    }
    return task;
}

} // namespace

std::optional<ApiReply> readWish(const QJsonObject& body, Wish& out)
{
    const QJsonValue wish = body.value(u"wish");
    if (!wish.isObject())
        return invalid(QStringLiteral("invalid_wish"), QStringLiteral("心愿标题不能为空"));
    const QJsonObject json = wish.toObject();
    const QJsonValue title = json.value(u"title");
    const QJsonValue category = json.value(u"category");
    const QJsonValue note = json.value(u"note");
    // These types are checked before the title, so a numeric note gives bad_request even when the
    // title is empty too.
    if ((!absent(category) && !category.isString()) || (!absent(note) && !note.isString()))
        return badRequest();
    out.title = title.toString().trimmed();
    // The title is trimmed first, so one made only of spaces counts as empty.
    if (!title.isString() || out.title.isEmpty())
        return invalid(QStringLiteral("invalid_wish"), QStringLiteral("心愿标题不能为空"));
    // Counts Unicode code points instead of QString's UTF-16 units: 100 emoji outside the basic
    // plane take 200 units but still fit the limit of 100.
    if (out.title.toUcs4().size() > kMaxTitleChars)
        return invalid(QStringLiteral("invalid_wish"), QStringLiteral("心愿标题太长了"));
    out.category = category.toString();
    out.note = note.toString();
    return std::nullopt;
}

// Reads the request in a fixed order: wish, dates, date range, budget, then the optional lists. A
// body with both a bad date and a bad budget is therefore answered with the date error.
std::optional<ApiReply> readGenerate(const QJsonObject& body, GenerateInput& out)
{
    if (auto refusal = readWish(body, out.wish))
        return refusal;
    const std::optional<QDate> today = dayOf(body.value(u"today"));
    const std::optional<QDate> start = dayOf(body.value(u"startDate"));
    const std::optional<QDate> target = dayOf(body.value(u"targetDate"));
    if (!today || !start || !target)
        return invalidDate();
    // A target equal to the start passes, which allows a plan of a single day.
    if (*target < *start)
        return invalid(QStringLiteral("invalid_date_range"), QStringLiteral("目标日期不能早于开始日期"));
    const std::optional<int> budget = budgetOf(body.value(u"weeklyBudgetMinutes"));
    if (!budget)
        return invalidBudget();
    out.today = *today;
    out.start = *start;
    out.target = *target;
    out.budget = *budget;
    QJsonArray answers;
    if (auto refusal = readSlots(body.value(u"preferredSlots"), out.timeSlots))
        return refusal;
    if (auto refusal = readBusy(body.value(u"busy"), out.busy))
        return refusal;
    // The answers are checked for being a list, but their contents do not go into the planner's
    // input.
    if (auto refusal = readList(body.value(u"answers"), answers))
        return refusal;
    return std::nullopt;
}

// Reads the request's current figures first, because the mode rules compare the new target and
// budget with them. The plan follows and is read strictly, one bad phase or task refusing all of
// it. The statistics and feedback come last and are read leniently, skipping entries without a
// usable key.
std::optional<ApiReply> readAdjust(const QJsonObject& body, AdjustInput& out)
{
    if (auto refusal = readWish(body, out.wish))
        return refusal;
    const std::optional<QDate> today = dayOf(body.value(u"today"));
    const std::optional<QDate> target = dayOf(body.value(u"targetDate"));
    if (!today || !target)
        return invalidDate();
    const std::optional<int> budget = budgetOf(body.value(u"weeklyBudgetMinutes"));
    if (!budget)
        return invalidBudget();
    out.today = *today;
    out.target = *target;
    out.budget = *budget;

    const QJsonValue mode = body.value(u"mode");
    // The position in this list is cast straight to AdjustMode, so the names must stay in the
    // order of its enumerators.
    static const QStringList modes{QStringLiteral("replan"), QStringLiteral("extend"), QStringLiteral("more"),
                                   QStringLiteral("smaller")};
    const qsizetype modeIndex = mode.isString() ? modes.indexOf(mode.toString()) : -1;
    if (modeIndex < 0)
        return invalid(QStringLiteral("invalid_mode"), QStringLiteral("不认识的调整方式"));
    out.mode = AdjustMode(modeIndex);

    const QJsonValue newTarget = body.value(u"newTargetDate");
    // A new date or budget is validated whenever it is sent, whatever the mode; the modes that
    // depend on one are checked further down.
    if (!absent(newTarget)) {
        out.newTarget = dayOf(newTarget);
        if (!out.newTarget)
            return invalidDate();
    }
    const QJsonValue newBudget = body.value(u"newWeeklyBudgetMinutes");
    if (!absent(newBudget)) {
        out.newBudget = budgetOf(newBudget);
        if (!out.newBudget)
            return invalidBudget();
    }
    // Extending needs a date strictly after the current target, and asking for more needs a
    // strictly larger budget: with 300 minutes now, 300 is refused and 301 passes.
    if (out.mode == AdjustMode::extend && (!out.newTarget || *out.newTarget <= out.target))
        return invalid(QStringLiteral("invalid_date_range"), QStringLiteral("延后的日期要晚于原来的目标日期"));
    if (out.mode == AdjustMode::more && (!out.newBudget || *out.newBudget <= out.budget))
        return invalid(QStringLiteral("invalid_budget"), QStringLiteral("每周投入要比原来多"));

    const QJsonValue plan = body.value(u"plan");
    if (!plan.isObject())
        return invalidPlan();
    const QJsonObject planJson = plan.toObject();
    const QJsonValue summary = planJson.value(u"summary");
    if (!absent(summary) && !summary.isString())
        return invalidPlan();
    out.summary = summary.toString();
    const QJsonValue phases = planJson.value(u"phases");
    // At least one phase is required, while the task list below may be missing or empty. The size
    // is tested before any element is parsed, which caps the work per request.
    if (!phases.isArray() || phases.toArray().isEmpty() || phases.toArray().size() > kMaxPhases)
        return invalidPlan();
    QSet<int> indexes;
    for (const QJsonValue& element : phases.toArray()) {
        const std::optional<Phase> phase = phaseOf(element);
        // Each phase index may occur once in a plan; a repeat refuses the plan instead of
        // replacing the earlier phase.
        if (!phase || indexes.contains(phase->index))
            return invalidPlan();
        indexes.insert(phase->index);
        out.phases.append(*phase);
    }
    const QJsonValue tasks = planJson.value(u"tasks");
    // A missing list converts to an empty array, so it passes the size test and the loop below
    // does nothing.
    if ((!absent(tasks) && !tasks.isArray()) || tasks.toArray().size() > kMaxTasks)
        return invalidPlan();
    QSet<QString> keys;
    for (const QJsonValue& element : tasks.toArray()) {
        const std::optional<Task> task = taskOf(element);
        // Task keys have to be unique within the plan, since statistics and feedback name tasks by
        // key.
        if (!task || keys.contains(task->key))
            return invalidPlan();
        keys.insert(task->key);
        out.tasks.append(*task);
    }

    if (auto refusal = readSlots(body.value(u"preferredSlots"), out.timeSlots))
        return refusal;
    if (auto refusal = readBusy(body.value(u"busy"), out.busy))
        return refusal;
    QJsonArray stats;
    QJsonArray feedback;
    QJsonArray ignored;
    if (auto refusal = readList(body.value(u"stats"), stats))
        return refusal;
    if (auto refusal = readList(body.value(u"feedback"), feedback))
        return refusal;
    // This list and the reasons share one throwaway array, as only their being lists matters here.
    if (auto refusal = readList(body.value(u"milestonesOverdue"), ignored))
        return refusal;
    if (auto refusal = readList(body.value(u"reasons"), ignored))
        return refusal;
    // Read through a const view, so that looping does not detach the array. An element that is not
    // an object converts to an empty one, has no string key and is skipped.
    for (const QJsonValue& element : std::as_const(stats)) {
        const QJsonObject stat = element.toObject();
        if (!stat.value(u"key").isString())
            continue;
        // A count that is missing or unreadable becomes 0, so the entry is kept with its other
        // figures.
        out.stats.insert(stat.value(u"key").toString(), TaskStat{integerOf(stat.value(u"due14")).value_or(0),
                                                                 integerOf(stat.value(u"done14")).value_or(0),
                                                                 integerOf(stat.value(u"missStreak")).value_or(0)});
    }
    for (const QJsonValue& element : std::as_const(feedback)) {
        const QJsonObject entry = element.toObject();
        // Both fields must be strings; the kind is passed on as sent, without a check against
        // known names.
        if (entry.value(u"key").isString() && entry.value(u"kind").isString())
            out.feedback.insert(entry.value(u"key").toString(), entry.value(u"kind").toString());
    }
    return std::nullopt;
}

} // namespace wish_plan_service
