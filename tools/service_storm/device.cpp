/*
 * Plays devices that sync with a running service over HTTP, then checks what the service kept.
 * Accounts sign in and are linked into teams first; each device then repeats push, pull and team
 * writes until a deadline, counting into a report that the devices share. What the service
 * confirmed stays in the device, and the two verify functions compare that memory with fresh pulls
 * once the storms are over. Coroutines interleave at co_await, so plain counters are enough while
 * they run on one thread.
 */
#include "device.h"

#include "service_process.h"
#include "storm_report.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

namespace {

// ISO-8601 UTC with microseconds, as the sync envelope carries it.
QString isoMicros(qint64 micros)
{
    // The format stops at milliseconds, so the last three digits are added by hand. 1000002003
    // splits into 1000002 ms and 3, giving 1970-01-01T00:16:40.002003Z; without the zero padding
    // the 3 would read as 300 microseconds.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1Z").arg(micros % 1000, 3, 10, QLatin1Char('0'));
}

// Reverses isoMicros(). Text whose first 23 characters are no valid date and time gives nullopt.
std::optional<qint64> parseIsoMicros(const QString& text)
{
    // yyyy-MM-ddTHH:mm:ss.zzz[uuu]Z as the service writes it.
    QDateTime utc = QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!utc.isValid()) {
        return std::nullopt;
    }
    // The parsed text carries no zone, so Qt takes it as local time. This keeps the clock reading
    // and declares it UTC, which has to happen before the conversion to an epoch value.
    utc.setTimeSpec(Qt::UTC);
    // With 24 characters there is just the Z after the milliseconds and nothing to add; with 27,
    // characters 23 to 25 are the microseconds.
    const qint64 extra = text.size() > 24 ? text.mid(23, 3).toLongLong() : 0;
    return utc.toMSecsSinceEpoch() * 1000 + extra;
}

// Posts JSON and waits up to 15 seconds. Gives nullopt when the wait runs out or the reply object
// is gone, and then leaves *status as the caller set it. The url, body and token are references
// held across a suspension, so await the task in the expression that makes it; stored for later,
// it would outlive its temporaries.
QCoro::Task<std::optional<QByteArray>> send(QNetworkAccessManager& network, const QString& url,
                                            const QByteArray& body, const QString& token, int* status)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    }
    QPointer<QNetworkReply> reply = network.post(request, body);
    const bool finished = co_await qCoro(reply.data()).waitForFinished(std::chrono::seconds(15));
    // The reply can be destroyed while this coroutine is suspended; the QPointer turns that into
    // null instead of a dangling pointer.
    if (!reply) {
        co_return std::nullopt;
    }
    // Deletion waits for the event loop, so the reply is still alive for abort() or readAll()
    // below, and both exits are covered by this one call.
    reply->deleteLater();
    if (!finished) {
        reply->abort();
        co_return std::nullopt;
    }
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A refused connection also counts as finished: it has no HTTP status, so *status is 0 and the
    // body is empty, not nullopt.
    co_return reply->readAll();
}

} // namespace

// Asks for a code, picks it up from the service's log through smsCode(), and exchanges it for a
// user id and token. The phone goes into the JSON unescaped, so it must be plain digits.
QCoro::Task<std::optional<Account>> signInByPhone(ServiceProcess& service, QString phone)
{
    QNetworkAccessManager network;
    int status = 0;
    co_await send(network, service.baseUrl() + QStringLiteral("/auth/sms/send"),
                  R"({"phone":")" + phone.toLatin1() + R"("})", {}, &status);
    // Waits about one second at most (100 times 10 ms). The sleep is needed, not just polite: it
    // returns to the event loop, which delivers the log output that smsCode() reads from.
    for (int i = 0; i < 100 && !service.smsCode(phone); ++i) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    const auto code = service.smsCode(phone);
    if (!code) {
        co_return std::nullopt;
    }
    const auto body = co_await send(network, service.baseUrl() + QStringLiteral("/auth/sms/login"),
                                    R"({"phone":")" + phone.toLatin1() + R"(","code":")" + code->toLatin1() + R"("})",
                                    {}, &status);
    const QJsonObject reply = QJsonDocument::fromJson(body.value_or(QByteArray())).object();
    if (status != 200) {
        co_return std::nullopt;
    }
    co_return Account{phone, reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                      reply.value(QStringLiteral("token")).toString()};
}

// Works in two passes because joining needs the next account's invite codes, which exist only
// after the first pass has created every list and circle.
QCoro::Task<QList<Team>> formTeams(QString baseUrl, QList<Account> accounts)
{
    QNetworkAccessManager network;
    QList<Team> teams;
    QList<QString> codes;
    QList<QString> circleCodes;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        int status = 0;
        const auto list = co_await send(network, baseUrl + QStringLiteral("/shared/create"),
                                        QStringLiteral(R"({"title":"清单 %1"})").arg(i).toUtf8(),
                                        accounts[i].token, &status);
        const QJsonObject listJson = QJsonDocument::fromJson(list.value_or(QByteArray())).object()[u"list"].toObject();
        const QByteArray goalBody = QStringLiteral(R"({"title":"早起 %1","icon":"","colorValue":4283282423,)"
                                                   R"("freqType":"daily","weekdays":[],"shared":true})")
                                        .arg(i)
                                        .toUtf8();
        const auto goal =
            co_await send(network, baseUrl + QStringLiteral("/checkin/create"), goalBody, accounts[i].token, &status);
        const QJsonObject goalJson = QJsonDocument::fromJson(goal.value_or(QByteArray())).object()[u"goal"].toObject();
        // A refused creation parses to an empty object, so its id becomes an empty string, which
        // the caller can test for.
        teams.append(Team{listJson[u"id"].toString(), goalJson[u"id"].toString(), accounts[i].token});
        codes.append(listJson[u"inviteCode"].toString());
        circleCodes.append(goalJson[u"inviteCode"].toString());
    }
    // The joins form a ring: with three accounts, 0 joins 1, 1 joins 2 and 2 joins 0. A single
    // account would be joining itself, so the loop is skipped.
    for (qsizetype i = 0; i < accounts.size() && accounts.size() > 1; ++i) {
        const qsizetype next = (i + 1) % accounts.size();
        int listStatus = 0;
        int circleStatus = 0;
        co_await send(network, baseUrl + QStringLiteral("/shared/join"),
                      R"({"inviteCode":")" + codes[next].toLatin1() + R"("})", accounts[i].token, &listStatus);
        co_await send(network, baseUrl + QStringLiteral("/checkin/join"),
                      R"({"inviteCode":")" + circleCodes[next].toLatin1() + R"("})", accounts[i].token, &circleStatus);
        if (listStatus != 200 || circleStatus != 200) {
            // The emptied entry is the team that could not be joined, not that of the account
            // trying to join.
            teams[next] = Team{};
        }
    }
    co_return teams;
}

Device::Device(int index, QString baseUrl, Account account, std::chrono::milliseconds think)
    : m_index(index), m_baseUrl(std::move(baseUrl)), m_account(std::move(account)), m_think(think)
{
}

// Gives strictly rising microsecond stamps within this device, though the clock ticks in
// milliseconds. If the last stamp was 5000000 and the clock still says 5000 ms, the result is
// 5000001. A clock set back does not lower it either.
qint64 Device::nextStamp()
{
    m_lastStamp = std::max(m_lastStamp + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
    return m_lastStamp;
}

// Wraps send() with this device's token and the report. A 200 adds a latency; anything else adds
// an error and no latency, so failures do not distort the percentiles. Status 0 stands for no
// reply in time.
QCoro::Task<Device::Reply> Device::post(QString path, QByteArray body, StormReport& report)
{
    QElapsedTimer timer;
    timer.start();
    Reply reply;
    const auto received = co_await send(m_network, m_baseUrl + path, body, m_account.token, &reply.status);
    if (!received || reply.status != 200) {
        ++report.errors;
        reply.status = received ? reply.status : 0;
        co_return reply;
    }
    report.latenciesMs.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    reply.body = *received;
    co_return reply;
}

// The deadline is tested between rounds, so a round already begun runs to its end. Queue, cursor
// and own ids outlive the call and carry over to the next storm; two storms must not overlap on
// one device, as both would change the queue.
QCoro::Task<> Device::storm(std::chrono::steady_clock::time_point deadline, StormReport& report)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto* random = QRandomGenerator::global();
    while (std::chrono::steady_clock::now() < deadline) {
        // Four new records and a change to one of ours, besides whatever failed before.
        for (int i = 0; i < 4; ++i) {
            // The device index and a counter that is not reset between storms keep ids unique
            // across devices: d7-12 is the twelfth record of device 7.
            const QString id = QStringLiteral("d%1-%2").arg(m_index).arg(++m_created);
            m_pending.append(Pending{id, nextStamp()});
        }
        // Only acknowledged ids are changed, so a first round queues four records and later ones
        // usually five. An id can be queued twice when an unconfirmed change meets a new one; the
        // later entry has the higher stamp.
        if (!m_ownIds.isEmpty()) {
            m_pending.append(Pending{m_ownIds.at(random->bounded(static_cast<int>(m_ownIds.size()))), nextStamp()});
        }
        QByteArray body = R"({"records":[)";
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const Pending& record = m_pending.at(i);
            // The JSON is joined by hand without escaping, which works because ids consist of
            // letters, digits and a dash.
            body += (i ? "," : "") + QByteArray(R"({"id":")") + record.id.toLatin1() +
                    R"(","entity":"item","data":{"title":"整理会议纪要 )" + record.id.toUtf8() +
                    R"(","note":"带上上周的数据","quadrant":"importantNotUrgent","status":"todo"},"updatedAt":")" +
                    isoMicros(record.updatedAt).toLatin1() + R"(","deleted":false})";
        }
        body += "]}";
        const Reply pushed = co_await post(QStringLiteral("/sync/push"), body, report);
        if (pushed.status == 200) {
            ++report.pushes;
            // Counts records sent, so one that is retried counts again.
            report.recordsPushed += m_pending.size();
            const QJsonArray accepted =
                QJsonDocument::fromJson(pushed.body).object().value(QStringLiteral("accepted")).toArray();
            QSet<QString> keys;
            for (const QJsonValue& key : accepted) {
                keys.insert(key.toString());
            }
            // Whatever the service did not list as accepted stays queued. After a failed push this
            // block is skipped and the whole queue stays, so a resend carries the same id and
            // updatedAt as before.
            QList<Pending> kept;
            for (const Pending& record : std::as_const(m_pending)) {
                const QString key = QStringLiteral("item:") + record.id;
                if (!keys.contains(key)) {
                    kept.append(record);
                    continue;
                }
                // Looking up a new key inserts 0, and real stamps are far above that, so 0 marks
                // the first acknowledgement. The id then joins m_ownIds just once, however often
                // it changes later.
                qint64& newest = m_acknowledged[key];
                if (newest == 0) {
                    m_ownIds.append(record.id);
                }
                // With two copies of one id in a push, the newest stamp is what the later check
                // must find.
                newest = std::max(newest, record.updatedAt);
            }
            m_pending = kept;
        }

        // Reads on until hasMore is false, with a ceiling of 50 pages per round. The cursor is
        // kept, so the next round continues where this one stopped, also after a failure.
        for (int page = 0; page < 50; ++page) {
            const QByteArray since = m_cursor ? QByteArray::number(*m_cursor) : QByteArrayLiteral("null");
            const Reply pulled = co_await post(QStringLiteral("/sync/pull"), R"({"since":)" + since + '}', report);
            if (pulled.status != 200) {
                break;
            }
            ++report.pulls;
            const QJsonObject reply = QJsonDocument::fromJson(pulled.body).object();
            const QJsonValue cursor = reply.value(QStringLiteral("cursor"));
            // JSON numbers arrive as doubles, exact for integers up to 2^53. A cursor that is no
            // number leaves the previous one in place.
            if (cursor.isDouble()) {
                m_cursor = static_cast<qint64>(cursor.toDouble());
            }
            if (!reply.value(QStringLiteral("hasMore")).toBool()) {
                break;
            }
        }
        if (m_team) {
            co_await writeTeam(report);
        }
        // Spreads the devices out around the mean: 250 gives 125 plus 0 to 250, so 125 to 375 ms.
        // The + 1 is there because bounded() excludes its upper limit.
        const auto pause = m_think.count() / 2 + random->bounded(static_cast<int>(m_think.count()) + 1);
        co_await QCoro::sleepFor(std::chrono::milliseconds(pause));
    }
    // Devices finish at different times; the longest run counts as the length of the storm.
    report.seconds = std::max(report.seconds, static_cast<double>(elapsed.elapsed()) / 1000.0);
}

// Needs m_team to be set, which storm() checks before calling.
QCoro::Task<> Device::writeTeam(StormReport& report)
{
    // The number comes from the tasks confirmed so far, so a creation that failed is tried again
    // under the same id in the next round.
    const QString taskId = QStringLiteral("t%1-%2").arg(m_index).arg(m_sharedTasks.size() + 1);
    const QByteArray task = QStringLiteral(R"({"id":"%1","listId":"%2","title":"买牛奶 %1"})")
                                .arg(taskId, m_team->listId)
                                .toUtf8();
    const Reply created = co_await post(QStringLiteral("/shared/task/create"), task, report);
    if (created.status == 200) {
        ++report.sharedWrites;
        // Recorded as not ticked before the tick is sent. If the tick gets no answer the entry
        // stays false, and verifySharedTasks() then accepts either state.
        m_sharedTasks.insert(taskId, false);
        const QByteArray tick = R"({"id":")" + taskId.toLatin1() + R"(","done":true})";
        const Reply ticked = co_await post(QStringLiteral("/shared/task/done"), tick, report);
        if (ticked.status == 200) {
            ++report.sharedWrites;
            m_sharedTasks[taskId] = true;
        } else {
            ++report.sharedRefused;
        }
    } else {
        ++report.sharedRefused;
    }
    const QString path = m_checkedIn ? QStringLiteral("/checkin/uncheck") : QStringLiteral("/checkin/check");
    const Reply checked = co_await post(path, R"({"goalId":")" + m_team->goalId.toLatin1() + R"("})", report);
    if (checked.status == 200) {
        ++report.checkins;
        // Flips on a 200 alone, so a failed request is repeated in the next round instead of
        // switching to its opposite.
        m_checkedIn = !m_checkedIn;
    } else {
        ++report.checkinsRefused;
    }
}

QCoro::Task<SharedVerification> verifySharedTasks(QString baseUrl, QList<Team> teams,
                                                  const std::vector<std::unique_ptr<Device>>& devices)
{
    SharedVerification result;
    QNetworkAccessManager network;
    // Copies are counted over all lists before any device is looked at, since a device may write
    // to its own account's list or to the next one's.
    QHash<QString, int> copies;
    QHash<QString, bool> done;
    for (const Team& team : teams) {
        int status = 0;
        const auto body = co_await send(network, baseUrl + QStringLiteral("/shared/pull"),
                                        R"({"listId":")" + team.listId.toLatin1() + R"(","since":0})", team.ownerToken,
                                        &status);
        if (!body || status != 200) {
            // Nothing has been tallied yet, so created is 0 and ok() is false.
            co_return result;
        }
        for (const QJsonValue& task : QJsonDocument::fromJson(*body).object()[u"tasks"].toArray()) {
            const QString id = task[u"id"].toString();
            ++copies[id];
            done.insert(id, !task[u"doneAt"].isNull());
        }
    }
    for (const auto& device : devices) {
        for (auto it = device->sharedTasks().cbegin(); it != device->sharedTasks().cend(); ++it) {
            ++result.created;
            // Each created task lands in exactly one bucket, tested in this order; value() gives 0
            // for an id that no list returned.
            const int count = copies.value(it.key());
            if (count == 0) {
                ++result.missing;
            } else if (count > 1) {
                ++result.duplicated;
            } else if (it.value() && !done.value(it.key())) {
                ++result.notDone;
            } else {
                ++result.foundOnce;
            }
        }
    }
    co_return result;
}

QCoro::Task<Verification> verifyAcknowledged(QString baseUrl, QList<Account> accounts,
                                             const std::vector<std::unique_ptr<Device>>& devices)
{
    Verification result;
    QNetworkAccessManager network;
    for (const Account& account : accounts) {
        QHash<QString, int> copies;
        QHash<QString, qint64> stored;
        // Starts from null, as a device without a cursor does, so the pull does not depend on what
        // the devices have already read.
        QByteArray since = "null";
        for (bool more = true; more;) {
            int status = 0;
            const auto body = co_await send(network, baseUrl + QStringLiteral("/sync/pull"),
                                            R"({"since":)" + since + '}', account.token, &status);
            if (!body || status != 200) {
                co_return result;
            }
            const QJsonObject reply = QJsonDocument::fromJson(*body).object();
            for (const QJsonValue& record : reply.value(QStringLiteral("records")).toArray()) {
                const QString key = QStringLiteral("item:") + record[QStringLiteral("id")].toString();
                ++copies[key];
                // An unreadable time becomes 0, lower than any acknowledged stamp, and so shows up
                // as older.
                stored.insert(key, parseIsoMicros(record[QStringLiteral("updatedAt")].toString()).value_or(0));
            }
            since = QByteArray::number(static_cast<qint64>(reply.value(QStringLiteral("cursor")).toDouble()));
            more = reply.value(QStringLiteral("hasMore")).toBool();
        }
        for (const auto& device : devices) {
            // A record is looked for in the pull of its own account. Ids contain the device index,
            // so devices of one account do not count the same record twice.
            if (device->account().userId != account.userId) {
                continue;
            }
            for (auto it = device->acknowledged().cbegin(); it != device->acknowledged().cend(); ++it) {
                ++result.acknowledged;
                const int count = copies.value(it.key());
                if (count == 0) {
                    ++result.missing;
                } else if (count > 1) {
                    ++result.duplicated;
                } else if (stored.value(it.key()) < it.value()) {
                    // A stored stamp above the acknowledged one is fine: a later change may have
                    // been saved while its answer was lost.
                    ++result.older;
                } else {
                    ++result.foundOnce;
                }
            }
        }
    }
    co_return result;
}
