#pragma once

#include "models/checkin.h"
#include "models/checkin_reply.h"
#include "models/checkin_stats.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;

// The client of the service's check-in API (/checkin/*). Every request carries the machine's UTC offset;
// transport failures and statuses of 500 or more are tried up to 3 times (15 s each) with a growing,
// jittered wait, except the creation of a goal, which is sent exactly once; a 401 runs the shared token
// refresh and, when it worked, the whole request once more. Failures arrive as CheckinException with a
// ready message; a reply whose fields have the wrong JSON types fails with FormatException.
class CheckinApi final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinApi)

public:
    using TokenGetter = std::function<std::optional<QString>()>;
    using RefreshCallback = std::function<QCoro::Task<bool>()>;

    static constexpr int kMaxAttempts = 3;
    static constexpr std::chrono::milliseconds kAttemptTimeout{15'000};

    // `baseUrl` without a trailing slash; https, or http on a loopback address (the local service). Without
    // `client` the instance makes its own. Without `onUnauthorized` a 401 goes straight to the caller.
    CheckinApi(QString baseUrl, TokenGetter tokenGetter, RefreshCallback onUnauthorized = {},
               QNetworkAccessManager* client = nullptr, QObject* parent = nullptr);
    ~CheckinApi() override;

    QCoro::Task<CheckinListSnapshot> list();
    QCoro::Task<QList<CheckinGoal>> archivedList();
    // `month` as yyyy-MM; left out when none.
    QCoro::Task<CheckinDetail> detail(QString goalId, std::optional<QString> month = std::nullopt);
    QCoro::Task<QList<CheckinDayEntry>> day(QDate date);
    QCoro::Task<CheckinCalendar> calendar(QString month);
    QCoro::Task<CheckinStats> stats();
    QCoro::Task<CheckinAnnual> annual(int year);

    // `day` (yyyy-MM-dd) is left out when empty; `at` is sent as a UTC instant.
    QCoro::Task<CheckinGoal> check(QString goalId, std::optional<QString> note = std::nullopt,
                                   std::optional<QString> day = std::nullopt, OptDateTime at = std::nullopt);
    QCoro::Task<CheckinGoal> uncheck(QString goalId);
    // One attempt only: a lost reply may hide a goal that was created, and a second try would make another.
    QCoro::Task<CheckinGoal> create(QString title, std::optional<QString> icon, qint64 colorValue, CheckinFreq freqType,
                                    QList<int> weekdays, std::optional<int> startMinute, std::optional<int> endMinute,
                                    std::optional<int> remindMinute, bool shared);
    // `shared` is sent only as true, to turn a personal goal into a circle.
    QCoro::Task<CheckinGoal> update(QString goalId, QString title, std::optional<QString> icon, qint64 colorValue,
                                    CheckinFreq freqType, QList<int> weekdays, std::optional<int> startMinute,
                                    std::optional<int> endMinute, std::optional<int> remindMinute,
                                    std::optional<bool> shared = std::nullopt);
    QCoro::Task<CheckinGoal> join(QString inviteCode);
    QCoro::Task<void> leave(QString goalId);
    QCoro::Task<void> archive(QString goalId);
    QCoro::Task<CheckinGoal> restore(QString goalId);
    QCoro::Task<CheckinGoal> kick(QString goalId, QString userId);
    QCoro::Task<void> nudge(QString goalId, QString toUserId);
    QCoro::Task<void> react(QString goalId, QString toUserId, QString emoji);
    QCoro::Task<void> markNudgesSeen(QList<qint64> ids);
    // The pair (effective minute, setting) the service answers.
    QCoro::Task<std::pair<int, int>> setDayStart(int minute);

    // The reply's "goal" read as a goal; the "服务器返回异常" CheckinException when it is not an object.
    static CheckinGoal _goalOf(const QJsonObject& reply);

    // The machine's UTC offset now, in whole minutes (480 for UTC+8, negative west of Greenwich).
    static int utcOffsetMinutes();

    const QString& baseUrl() const { return m_baseUrl; }
    // The whole-reply limit of one attempt; tests shorten it.
    void setAttemptTimeout(std::chrono::milliseconds timeout) { m_attemptTimeout = timeout; }
    // The wait before attempt n + 1; tests shorten it. Empty: the jittered back-off.
    void setRetryWait(std::function<std::chrono::milliseconds(int attempt)> wait) { m_retryWait = std::move(wait); }

signals:
    // Parts of circles others write that were past what the device shows (RecordLimits) and were left out of a
    // reply as read: goals, members, names, notes, days and reactions, each by a key of its own.
    void setAside(const QStringList& keys);

private:
    // _goalOf with what is past the table left out (a goal whose title is, refused with a CheckinException).
    CheckinGoal _shownGoal(const QJsonObject& reply);
    // Tells of what a reply's reading left out.
    void _noteSetAside(const QStringList& keys);

    // The request routine: method "GET" or "POST", the path with its query, the body of a POST.
    // `doneCodes`: the refusals that mean "this change is already in place". After an attempt whose reply
    // was lost, such a refusal of a later attempt is the lost reply's success and gives an empty object.
    // `replyLostBefore`: an attempt before the token refresh that led here ended without a reply.
    QCoro::Task<QJsonObject> _request(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                      bool retried = false, bool retryTransient = true, QStringList doneCodes = {},
                                      bool replyLostBefore = false);
    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body, bool retryTransient = true,
                                  QStringList doneCodes = {});

    QString m_baseUrl;
    TokenGetter m_tokenGetter;
    RefreshCallback m_onUnauthorized;
    QNetworkAccessManager* m_client;
    std::chrono::milliseconds m_attemptTimeout = kAttemptTimeout;
    std::function<std::chrono::milliseconds(int)> m_retryWait;
};
