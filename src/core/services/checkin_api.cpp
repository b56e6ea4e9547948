/*
 * Turns check-in calls into HTTP requests and their JSON replies into records bounded for display.
 * A public method builds a path and, for a change, a body, then awaits get or post; both end in
 * _request, which holds the attempts, the waits, the token refresh and the mapping of errors. The
 * reply is read by readRecord or readList, and those that carry goals or day entries then pass
 * through CircleBounds. It cuts them and gathers keys, which _noteSetAside emits as one signal
 * before the method returns or throws.
 */
#include "checkin_api.h"

#include "checkin_exception.h"
#include "models/json_fields.h"
#include "models/record_limits.h"
#include "service_attempt.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/precise_sleep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <iterator>

namespace {

// Being noreturn, it lets readRecord dereference its result right after the check. The text goes
// over as UTF-8, which keeps its Chinese characters whole.
[[noreturn]] void failReading(const QString& error)
{
    throw FormatException(error.toStdString());
}

// All or nothing: one field that does not read fails the whole record, and through readList the
// whole list.
template <typename Record> Record readRecord(const QJsonObject& json)
{
    QString error;
    auto record = Record::fromJson(json, &error);
    if (!record) {
        failReading(error);
    }
    return std::move(*record);
}

// The object elements of the reply's list under `key`: absent or null means none, elements that are not
// objects are skipped, and anything but a list (or an element that does not read) is a type error.
template <typename Record> QList<Record> readList(const QJsonObject& reply, const QString& key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isArray()) {
        failReading(QStringLiteral("\"%1\" 不是列表").arg(key));
    }
    QList<Record> out;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject()) {
            out.append(readRecord<Record>(element.toObject()));
        }
    }
    return out;
}

// None becomes a JSON null, so the key stays in the body instead of being absent.
QJsonValue optionalInt(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonArray intArray(const QList<int>& values)
{
    QJsonArray out;
    for (int value : values) {
        out.append(value);
    }
    return out;
}

// The fields create and update have in common; each adds its own keys afterwards. A missing icon
// goes out as an empty string, while a missing minute goes out as null.
QJsonObject goalFields(const QString& title, const std::optional<QString>& icon, qint64 colorValue,
                       CheckinFreq freqType, const QList<int>& weekdays, const std::optional<int>& startMinute,
                       const std::optional<int>& endMinute, const std::optional<int>& remindMinute)
{
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("icon"), icon.value_or(QString())},
        {QStringLiteral("colorValue"), colorValue},
        {QStringLiteral("freqType"), enumName(freqType)},
        {QStringLiteral("weekdays"), intArray(weekdays)},
        {QStringLiteral("startMinute"), optionalInt(startMinute)},
        {QStringLiteral("endMinute"), optionalInt(endMinute)},
        {QStringLiteral("remindMinute"), optionalInt(remindMinute)},
    };
}

// Also encodes separators, so a value cannot end its own parameter: "a&b" becomes "a%26b". The
// encoded bytes are plain ASCII, hence Latin-1 loses nothing.
QString queryEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// What of the circles others write the device shows (RecordLimits): a reply is read whole, then cut to it here,
// each part cut away noted by a key of its own.
struct CircleBounds {
    // A month has at most this many days with a check-in.
    static constexpr int kMonthDays = 31;
    // Keys in the order the parts were met, the prefix telling the kind of part. Repeated keys are
    // not filtered out.
    QStringList setAside;

    // Keeps the first `most` entries. With a limit of 3 and five entries, the keys of indexes 3
    // and 4 are noted and the list shrinks to 3. The keys must be taken before the resize, because
    // keyAt reads the entries that are about to go.
    template <typename List> void cut(List& list, qsizetype most, const std::function<QString(qsizetype)>& keyAt)
    {
        for (qsizetype i = most; i < list.size(); ++i)
            setAside.append(keyAt(i));
        if (list.size() > most)
            list.resize(most);
    }
    // Replaces a text past the limit as a whole instead of shortening it; one of exactly `most`
    // characters stays.
    void text(QString& value, qsizetype most, const QString& fallback, const QString& key)
    {
        if (value.size() <= most)
            return;
        setAside.append(key);
        value = fallback;
    }
    // A note past the limit becomes no note at all, so what is shown is never half a sentence.
    void note(std::optional<QString>& value, const QString& key)
    {
        if (!value || value->size() <= RecordLimits::kNoteChars)
            return;
        setAside.append(key);
        value.reset();
    }
    // The container's entries past `most`, noted as one part.
    template <typename Container> void cutTail(Container& entries, qsizetype most, const QString& key)
    {
        // Entries go from the end of the container's own order: 33 days against a limit of 31 lose
        // the last two, under a single key.
        if (entries.size() <= most)
            return;
        setAside.append(key);
        while (entries.size() > most)
            entries.erase(std::prev(entries.end()));
    }

    // Bounds a member list in place. goalId is part of the keys because the same user may be a
    // member of several goals.
    void members(QList<CheckinMember>& list, const QString& goalId)
    {
        // The surplus members go first, so the loop below spends no keys on the names or notes of
        // members already dropped.
        cut(list, RecordLimits::kMembers,
            [&](qsizetype i) -> QString { return u"member:" + goalId + u':' + list.at(i).userId; });
        for (CheckinMember& member : list) {
            const QString at = goalId + u':' + member.userId;
            // The name a default-made member has stands in for one that is too long.
            text(member.name, RecordLimits::kNameChars, CheckinMember().name, u"name:" + at);
            note(member.todayNote, u"note:" + at);
            cutTail(member.monthDays, kMonthDays, u"days:" + at);
            cutTail(member.monthRecords, kMonthDays, u"records:" + at);
            // Runs after the tail was cut, so a dropped day gives no note key of its own.
            for (auto it = member.monthRecords.begin(); it != member.monthRecords.end(); ++it)
                note(it->note, u"note:" + at + u':' + it.key());
            cutTail(member.reactionCounts, RecordLimits::kEntriesPerList, u"reactions:" + at);
        }
    }
    // False when the goal itself is past the table (its title): it is set aside whole.
    bool goal(CheckinGoal& goal)
    {
        // Tested before anything else: a refused goal yields this one key, and its notes and
        // members are left as they were.
        if (goal.title.size() > RecordLimits::kTitleChars) {
            setAside.append(u"goal:" + goal.id);
            return false;
        }
        note(goal.todayNote, u"note:" + goal.id);
        members(goal.members, goal.id);
        return true;
    }
    void goals(QList<CheckinGoal>& list)
    {
        // Refused goals leave before the count is limited, so they take no place from goals that
        // can be shown. A goal that falls to the count afterwards may already have keys for its
        // parts.
        QList<CheckinGoal> shown;
        for (CheckinGoal& each : list) {
            if (goal(each))
                shown.append(std::move(each));
        }
        list = std::move(shown);
        cut(list, RecordLimits::kCircleGoals, [&](qsizetype i) -> QString { return u"goal:" + list.at(i).id; });
    }
};

} // namespace

// A manager made here is a child of this object and goes with it. One passed in keeps its owner
// and must outlive the requests sent through it.
CheckinApi::CheckinApi(QString baseUrl, TokenGetter tokenGetter, RefreshCallback onUnauthorized,
                       QNetworkAccessManager* client, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_tokenGetter(std::move(tokenGetter)),
      m_onUnauthorized(std::move(onUnauthorized)), m_client(client ? client : new QNetworkAccessManager(this))
{
}

CheckinApi::~CheckinApi() = default;

int CheckinApi::utcOffsetMinutes()
{
    // Integer division truncates toward zero, as the service expects.
    return clockNow().toLocal().toQDateTime().offsetFromUtc() / 60;
}

// The status 0 in the exception sets this failure apart from those of _request, which pass on the
// HTTP status they received.
CheckinGoal CheckinApi::_goalOf(const QJsonObject& reply)
{
    const QJsonValue goal = reply.value(QStringLiteral("goal"));
    if (!goal.isObject()) {
        throw CheckinException(QStringLiteral("服务器返回异常"), QString(), 0);
    }
    return readRecord<CheckinGoal>(goal.toObject());
}

CheckinGoal CheckinApi::_shownGoal(const QJsonObject& reply)
{
    CheckinGoal goal = _goalOf(reply);
    CircleBounds bounds;
    const bool shown = bounds.goal(goal);
    // Told before the throw, so listeners learn of a refused goal too. By then the service has
    // answered with success: the exception is about showing the goal, and the change itself was
    // accepted.
    _noteSetAside(bounds.setAside);
    if (!shown)
        throw CheckinException(QStringLiteral("这个打卡的内容超出本机能显示的范围"), QString(), 0);
    return goal;
}

void CheckinApi::_noteSetAside(const QStringList& keys)
{
    if (!keys.isEmpty())
        emit setAside(keys);
}

// Goals are bounded first, then the nudges; the keys of both leave in one signal.
QCoro::Task<CheckinListSnapshot> CheckinApi::list()
{
    const QString path = QStringLiteral("/checkin/list");
    const QJsonObject reply = co_await get(path);
    CheckinListSnapshot snapshot = readRecord<CheckinListSnapshot>(reply);
    CircleBounds bounds;
    bounds.goals(snapshot.goals);
    // A nudge with an overlong title or name is dropped whole. This precedes the cut below, so the
    // limit counts just the nudges that remain.
    snapshot.pendingNudges.removeIf([&bounds](const CheckinNudge& nudge) {
        if (nudge.goalTitle.size() <= RecordLimits::kTitleChars && nudge.fromName.size() <= RecordLimits::kNameChars)
            return false;
        bounds.setAside.append(u"nudge:" + QString::number(nudge.id));
        return true;
    });
    bounds.cut(snapshot.pendingNudges, RecordLimits::kEntriesPerList,
               [&](qsizetype i) -> QString { return u"nudge:" + QString::number(snapshot.pendingNudges.at(i).id); });
    _noteSetAside(bounds.setAside);
    co_return snapshot;
}

QCoro::Task<QList<CheckinGoal>> CheckinApi::archivedList()
{
    const QString path = QStringLiteral("/checkin/archived");
    const QJsonObject reply = co_await get(path);
    QList<CheckinGoal> goals = readList<CheckinGoal>(reply, QStringLiteral("goals"));
    CircleBounds bounds;
    bounds.goals(goals);
    _noteSetAside(bounds.setAside);
    co_return goals;
}

// The reply has members in two places, inside the goal and beside it, and both are bounded under
// the same goal id. A member past a limit in both is therefore noted twice under one key.
QCoro::Task<CheckinDetail> CheckinApi::detail(QString goalId, std::optional<QString> month)
{
    QString path = QStringLiteral("/checkin/detail?goalId=") + queryEncoded(goalId);
    // The month is joined as it stands, without encoding, so callers must pass it ready in the
    // yyyy-MM form.
    if (month) {
        path += QStringLiteral("&month=") + *month;
    }
    const QJsonObject reply = co_await get(path);
    CheckinDetail detail = readRecord<CheckinDetail>(reply);
    CircleBounds bounds;
    const bool shown = bounds.goal(detail.goal);
    bounds.members(detail.members, detail.goal.id);
    _noteSetAside(bounds.setAside);
    // Thrown after the members were bounded as well, so the signal covers the whole reply even
    // when the goal is refused.
    if (!shown)
        throw CheckinException(QStringLiteral("这个打卡的内容超出本机能显示的范围"), QString(), 0);
    co_return detail;
}

// Day entries are keyed by date and position in the reply. The position is that of the list as
// read: when entry 1 is dropped, the next one still carries "#2".
QCoro::Task<QList<CheckinDayEntry>> CheckinApi::day(QDate date)
{
    const QString path = QStringLiteral("/checkin/day?date=") + queryEncoded(dateKey(date));
    const QJsonObject reply = co_await get(path);
    QList<CheckinDayEntry> read = readList<CheckinDayEntry>(reply, QStringLiteral("records"));
    CircleBounds bounds;
    const QString day = dateKey(date);
    QList<CheckinDayEntry> entries;
    for (qsizetype i = 0; i < read.size(); ++i) {
        CheckinDayEntry& entry = read[i];
        const QString key = day + u'#' + QString::number(i);
        // Comes before the test below, so an entry that is then dropped may leave two keys,
        // "note:" and "entry:".
        bounds.note(entry.note, u"note:" + key);
        // Counts the entries kept so far, so one with an overlong title takes no place. Past the
        // limit the remaining entries are each noted and left out.
        if (entry.title.size() > RecordLimits::kTitleChars || entries.size() >= RecordLimits::kCircleGoals)
            bounds.setAside.append(u"entry:" + key);
        else
            entries.append(std::move(entry));
    }
    _noteSetAside(bounds.setAside);
    co_return entries;
}

// Returned as read, with no pass through CircleBounds; the same holds for stats and annual.
QCoro::Task<CheckinCalendar> CheckinApi::calendar(QString month)
{
    const QString path = QStringLiteral("/checkin/calendar?month=") + month;
    const QJsonObject reply = co_await get(path);
    co_return readRecord<CheckinCalendar>(reply);
}

QCoro::Task<CheckinStats> CheckinApi::stats()
{
    const QString path = QStringLiteral("/checkin/stats");
    const QJsonObject reply = co_await get(path);
    co_return readRecord<CheckinStats>(reply);
}

QCoro::Task<CheckinAnnual> CheckinApi::annual(int year)
{
    const QString path = QStringLiteral("/checkin/annual?year=") + QString::number(year);
    const QJsonObject reply = co_await get(path);
    co_return readRecord<CheckinAnnual>(reply);
}

// The body is fixed before the first attempt, so a retry after midnight still carries the same day
// and instant.
QCoro::Task<CheckinGoal> CheckinApi::check(QString goalId, std::optional<QString> note, std::optional<QString> day,
                                           OptDateTime at)
{
    QJsonObject body{{QStringLiteral("goalId"), goalId}};
    // An empty note is sent as an empty string; no note leaves the key out.
    if (note) {
        body.insert(QStringLiteral("note"), *note);
    }
    if (day && !day->isEmpty()) {
        body.insert(QStringLiteral("day"), *day);
    }
    if (at) {
        body.insert(QStringLiteral("at"), at->toUtcIsoString());
    }
    const QString path = QStringLiteral("/checkin/check");
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<CheckinGoal> CheckinApi::uncheck(QString goalId)
{
    const QString path = QStringLiteral("/checkin/uncheck");
    QJsonObject body{{QStringLiteral("goalId"), goalId}};
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<CheckinGoal> CheckinApi::create(QString title, std::optional<QString> icon, qint64 colorValue,
                                            CheckinFreq freqType, QList<int> weekdays, std::optional<int> startMinute,
                                            std::optional<int> endMinute, std::optional<int> remindMinute, bool shared)
{
    QJsonObject body = goalFields(title, icon, colorValue, freqType, weekdays, startMinute, endMinute, remindMinute);
    body.insert(QStringLiteral("shared"), shared);
    const QString path = QStringLiteral("/checkin/create");
    // The false turns retries off: a lost reply or a 500 reaches the caller at once. A 401 may
    // still lead to a second send after the token refresh, since that reply says the first was
    // refused.
    const QJsonObject reply = co_await post(path, std::move(body), false);
    co_return _shownGoal(reply);
}

QCoro::Task<CheckinGoal> CheckinApi::update(QString goalId, QString title, std::optional<QString> icon,
                                            qint64 colorValue, CheckinFreq freqType, QList<int> weekdays,
                                            std::optional<int> startMinute, std::optional<int> endMinute,
                                            std::optional<int> remindMinute, std::optional<bool> shared)
{
    QJsonObject body = goalFields(title, icon, colorValue, freqType, weekdays, startMinute, endMinute, remindMinute);
    body.insert(QStringLiteral("goalId"), goalId);
    // False and none look alike to the service: neither puts the key in the body.
    if (shared.value_or(false)) {
        body.insert(QStringLiteral("shared"), true);
    }
    const QString path = QStringLiteral("/checkin/update");
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<CheckinGoal> CheckinApi::join(QString inviteCode)
{
    const QString path = QStringLiteral("/checkin/join");
    QJsonObject body{{QStringLiteral("inviteCode"), inviteCode}};
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<void> CheckinApi::leave(QString goalId)
{
    const QString path = QStringLiteral("/checkin/leave");
    QJsonObject body{{QStringLiteral("goalId"), goalId}};
    // "not_member" counts as success just after a lost reply: the earlier attempt may have done
    // the leaving. As the answer to a first attempt it is thrown like other refusals.
    QStringList done{QStringLiteral("not_member")};
    co_await post(path, std::move(body), true, std::move(done));
}

QCoro::Task<void> CheckinApi::archive(QString goalId)
{
    const QString path = QStringLiteral("/checkin/archive");
    QJsonObject body{{QStringLiteral("goalId"), goalId}};
    // Same rule as in leave: an archive whose reply was lost finds the goal already archived when
    // it is tried again.
    QStringList done{QStringLiteral("goal_archived")};
    co_await post(path, std::move(body), true, std::move(done));
}

QCoro::Task<CheckinGoal> CheckinApi::restore(QString goalId)
{
    const QString path = QStringLiteral("/checkin/restore");
    QJsonObject body{{QStringLiteral("goalId"), goalId}};
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<CheckinGoal> CheckinApi::kick(QString goalId, QString userId)
{
    const QString path = QStringLiteral("/checkin/kick");
    QJsonObject body{{QStringLiteral("goalId"), goalId}, {QStringLiteral("userId"), userId}};
    const QJsonObject reply = co_await post(path, std::move(body));
    co_return _shownGoal(reply);
}

QCoro::Task<void> CheckinApi::nudge(QString goalId, QString toUserId)
{
    const QString path = QStringLiteral("/checkin/nudge");
    QJsonObject body{{QStringLiteral("goalId"), goalId}, {QStringLiteral("toUserId"), toUserId}};
    // One nudge a day: the retry of a nudge whose reply was lost meets its own nudge.
    QStringList done{QStringLiteral("nudge_limit")};
    co_await post(path, std::move(body), true, std::move(done));
}

// Has no done codes, so a refusal is thrown even when an earlier reply was lost.
QCoro::Task<void> CheckinApi::react(QString goalId, QString toUserId, QString emoji)
{
    const QString path = QStringLiteral("/checkin/react");
    QJsonObject body{
        {QStringLiteral("goalId"), goalId}, {QStringLiteral("toUserId"), toUserId}, {QStringLiteral("emoji"), emoji}};
    co_await post(path, std::move(body));
}

// An empty list is still posted, as an empty array.
QCoro::Task<void> CheckinApi::markNudgesSeen(QList<qint64> ids)
{
    QJsonArray list;
    for (qint64 id : ids) {
        list.append(id);
    }
    const QString path = QStringLiteral("/checkin/nudges/seen");
    QJsonObject body{{QStringLiteral("ids"), list}};
    co_await post(path, std::move(body));
}

QCoro::Task<std::pair<int, int>> CheckinApi::setDayStart(int minute)
{
    const QString path = QStringLiteral("/checkin/settings");
    QJsonObject body{{QStringLiteral("dayStartMinute"), minute}};
    const QJsonObject reply = co_await post(path, std::move(body));
    // A missing effective minute reads as 0 and a missing setting as the minute just sent. The
    // check comes after both reads, so it covers either field.
    JsonFieldReader r(reply);
    const int effective = r.optInt(u"dayStartMinute").value_or(0);
    const int setting = r.optInt(u"dayStartSetting").value_or(minute);
    if (!r.ok()) {
        failReading(r.error());
    }
    co_return std::pair{effective, setting};
}

QCoro::Task<QJsonObject> CheckinApi::get(QString path)
{
    QByteArray method = QByteArrayLiteral("GET");
    co_return co_await _request(std::move(method), std::move(path));
}

// Retries and done codes are the caller's choice; `retried` starts as false, which leaves the one
// token refresh available.
QCoro::Task<QJsonObject> CheckinApi::post(QString path, QJsonObject body, bool retryTransient, QStringList doneCodes)
{
    QByteArray method = QByteArrayLiteral("POST");
    std::optional<QJsonObject> payload = std::move(body);
    co_return co_await _request(std::move(method), std::move(path), std::move(payload), false, retryTransient,
                                std::move(doneCodes));
}

// Runs the attempts, then the refresh on a 401, then reads the reply. Parameters are taken by
// value because the coroutine outlives the caller's expression while suspended.
QCoro::Task<QJsonObject> CheckinApi::_request(QByteArray method, QString path, std::optional<QJsonObject> body,
                                              bool retried, bool retryTransient, QStringList doneCodes,
                                              bool replyLostBefore)
{
    // The object may be destroyed during an await. Each resumption here checks this before
    // touching a member, and the exception keeps the calling method from going on with a dead
    // object.
    QPointer<CheckinApi> self(this);
    const bool isPost = method == "POST";
    // Serialised once, so the attempts send identical bytes. A POST without a body sends an empty
    // object.
    const QByteArray payload =
        isPost ? QJsonDocument(body.value_or(QJsonObject())).toJson(QJsonDocument::Compact) : QByteArray();

    std::optional<ServiceAttemptReply> reply;
    // An attempt ended without a reply: the service may have carried it out all the same. That stays true
    // across the token refresh: the attempts after it may meet the change already in place.
    bool replyLost = replyLostBefore;
    // Leaves by break with a reply in hand, or by a throw, so `reply` is set below. Example: a
    // 503, then no reply, then a 200 ends at attempt 3. A 503 at attempt 3 also breaks out and is
    // turned into an exception further down.
    for (int attempt = 1;; ++attempt) {
        ServiceAttemptRequest request;
        request.verb = method;
        request.url = QUrl(m_baseUrl + path);
        request.body = payload;
        // Asked anew for each attempt, so a token renewed during a wait is used by the next one.
        request.token = m_tokenGetter ? m_tokenGetter() : std::nullopt;
        request.headers = {{QByteArrayLiteral("X-TZ-Offset"), QByteArray::number(utcOffsetMinutes())}};
        // Sent once means once: Qt's own resend after a dropped connection must not repeat it either. A change
        // that must not happen twice is not resent blindly by Qt either: only this loop tries it again, and
        // it knows that the reply was lost.
        request.oneShot = isPost && (!retryTransient || !doneCodes.isEmpty());
        // Limits one attempt, not the call: with the default, three attempts may take 45 s plus
        // the two waits between them.
        request.timeout = m_attemptTimeout;
        reply = co_await sendServiceAttempt(*m_client, std::move(request));
        if (!self) {
            throw CheckinException::network();
        }
        // A status of 500 or more does not set replyLost, since a reply did arrive; a later "done"
        // refusal is then still an error.
        if (!reply) {
            replyLost = true;
            if (!retryTransient || attempt == kMaxAttempts) {
                throw CheckinException::network();
            }
        } else if (reply->status < 500 || !retryTransient || attempt == kMaxAttempts) {
            break;
        }
        // The number passed is that of the attempt that just failed, so 1 or 2 with three
        // attempts.
        const std::chrono::milliseconds wait = m_retryWait ? m_retryWait(attempt) : serviceRetryWait(attempt);
        co_await sleepAtLeast(wait);
        if (!self) {
            throw CheckinException::network();
        }
    }

    // `retried` stops a loop: a second 401, after a refresh that worked, goes to the caller.
    if (reply->status == 401 && !retried && m_onUnauthorized) {
        // A local copy, because the callback's coroutine may still be running when this object and
        // its member are destroyed.
        const RefreshCallback refresh = m_onUnauthorized;
        const bool refreshed = co_await refresh();
        if (!self) {
            throw CheckinException::network();
        }
        // A refresh that failed falls through, and the 401 is reported like other errors.
        if (refreshed) {
            // Starts over with a full set of attempts and the new token. The arguments were only
            // copied from until now, so they can be moved; replyLost goes along so that done codes
            // still count.
            co_return co_await _request(std::move(method), std::move(path), std::move(body), true, retryTransient,
                                        std::move(doneCodes), replyLost);
        }
    }

    QJsonParseError error{};
    // Parsed before the status is looked at, so error replies must be JSON objects too. An HTML
    // page sent with a 502 gives the "no response" message with 502 in it.
    const QJsonDocument document = QJsonDocument::fromJson(reply->body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw CheckinException(QStringLiteral("服务器无响应（%1）").arg(reply->status), QString(), reply->status);
    }
    const QJsonObject object = document.object();
    if (reply->status < 400) {
        co_return object;
    }
    const QJsonValue message = object.value(QStringLiteral("error"));
    const QJsonValue code = object.value(QStringLiteral("code"));
    // The empty object suits callers that ignore the reply, as leave, archive and nudge do. Done
    // codes on a call that reads a goal would make _goalOf throw.
    if (replyLost && code.isString() && doneCodes.contains(code.toString())) {
        co_return QJsonObject();
    }
    // The service's own text is used when it is a string, otherwise a general message with the
    // status. A missing code becomes an empty string.
    throw CheckinException(message.isString() ? message.toString()
                                              : QStringLiteral("请求失败（%1）").arg(reply->status),
                           code.isString() ? code.toString() : QString(), reply->status);
}
