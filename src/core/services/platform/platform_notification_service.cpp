/*
 * Turns reminder requests into pending notifications for a platform facility, and passes the
 * facility's tap responses and delivery failures on to the base service. Until init has succeeded,
 * scheduling returns false and cancelling does nothing. One-off and recurring requests meet in
 * scheduleOne, which has notificationOf fix the instant and the button arguments before the
 * facility gets the result. guard turns each outcome into a bool and the last error.
 */
#include "platform_notification_service.h"

#include "utils/clock.h"

#include <QDebug>

PlatformNotificationService::PlatformNotificationService(std::unique_ptr<NotificationFacility> facility,
                                                         QObject* parent)
    : NotificationService(parent), m_facility(std::move(facility))
{
    connect(m_facility.get(), &NotificationFacility::responded, this, &PlatformNotificationService::onFacilityResponse);
    connect(m_facility.get(), &NotificationFacility::deliveryFailed, this,
            &PlatformNotificationService::onDeliveryFailed);
}

PlatformNotificationService::~PlatformNotificationService() = default;

void PlatformNotificationService::init()
{
    if (m_ready)
        return;
    // Set before anything can fail, so checkHealth can tell a failed start from one not yet tried.
    // After a failure m_ready stays false, and another call runs the whole setup again.
    m_initStarted = true;

    m_zone = QTimeZone::systemTimeZone();
    if (!m_zone.isValid())
        m_zone = QTimeZone(QByteArrayLiteral("Asia/Shanghai"));
    // Built from the zone settled above, fallback included; notificationOf reads wall-clock times
    // through these offsets.
    m_zoneOffsets = ZoneHourOffsets(m_zone);

    const PlatformError error = m_facility->initialize(
        {QStringLiteral("Plindo"), QStringLiteral("Norvane.App"), QString::fromLatin1(kActivatorId)});
    if (error) {
        qWarning().noquote() << QStringLiteral("通知服务初始化失败（不影响主流程）：") + *error;
        return;
    }

    // A response that launched the program is kept in the launch fields instead of going through
    // deliverTap as later ones do.
    if (const auto launch = m_facility->launchDetails()) {
        const auto response = normalizeResponse(launch->payload, launch->actionId, launch->notificationId, true);
        launchPayload = response.payload;
        launchActionId = response.actionId;
        launchNotificationId = response.notificationId;
    }
    m_ready = true;
}

bool PlatformNotificationService::schedule(int id, const QString& title, const QString& body, const DateTime& time,
                                           const QString& payload, const QList<NotificationAction>& actions)
{
    if (!m_ready || time.isNull())
        return false;
    if (time <= clockNow()) {
        // Past, so never scheduled; one of these still on the desktop stays there.
        if (m_facility->showing(id)) {
            const auto notification = notificationOf(id, title, body, time, payload, actions);
            if (const auto* kept = std::get_if<PendingNotification>(&notification))
                m_facility->keepShown(*kept);
        }
        // This path bypasses guard, so the last error stays as it was.
        return false;
    }
    return guard([&] { return scheduleOne(id, title, body, time, payload, actions); });
}

bool PlatformNotificationService::scheduleDaily(int id, const QString& title, const QString& body,
                                                const DateTime& firstTime, const QString& payload)
{
    return scheduleRecurring(id, title, body, firstTime, RepeatKind::Daily, payload);
}

bool PlatformNotificationService::scheduleWeekly(int id, const QString& title, const QString& body,
                                                 const DateTime& firstTime, const QString& payload)
{
    return scheduleRecurring(id, title, body, firstTime, RepeatKind::Weekly, payload);
}

// Walks the upcoming occurrences and schedules each future one under its own id. A failure makes
// the result false but does not stop the rest. Past occurrences are skipped and do not count as
// failures, so the result is true even when none lay ahead.
bool PlatformNotificationService::scheduleRecurring(int id, const QString& title, const QString& body,
                                                    const DateTime& firstTime, RepeatKind kind, const QString& payload)
{
    if (!m_ready)
        return false;
    const QList<DateTime> occurrences = upcomingOccurrences(firstTime, kind);
    const DateTime now = clockNow();
    bool allOk = true;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const DateTime& at = occurrences.at(i);
        if (at <= now)
            continue;
        // The id follows the position in the list, skipped entries included: if the first
        // occurrence is past, the second still gets occurrenceId(id, 1) and the plain id goes
        // unused.
        const int occurrence = i == 0 ? id : occurrenceId(id, static_cast<int>(i));
        if (!guard([&] { return scheduleOne(occurrence, title, body, at, payload, {}); }))
            allOk = false;
    }
    return allOk;
}

PlatformError PlatformNotificationService::scheduleOne(int id, const QString& title, const QString& body,
                                                       const DateTime& time, const QString& payload,
                                                       const QList<NotificationAction>& actions)
{
    const auto notification = notificationOf(id, title, body, time, payload, actions);
    if (const auto* error = std::get_if<QString>(&notification))
        return *error;
    return m_facility->schedule(std::get<PendingNotification>(notification));
}

// Gives either the finished notification or an error text. scheduleOne returns that text as its
// failure, while the past-time branch of schedule drops it.
std::variant<PendingNotification, QString>
PlatformNotificationService::notificationOf(int id, const QString& title, const QString& body, const DateTime& time,
                                            const QString& payload, const QList<NotificationAction>& actions)
{
    // A local wall-clock time (as the zone rules give it now) is read in the scheduling zone; an instant
    // stays what it is.
    std::optional<qint64> at;
    if (time.isValid())
        at = time.toMSecsSinceEpoch();
    if (at && !time.isUtc() && m_zone.isValid()) {
        const DateTime wall = DateTime::localFromMSecs(time.toMSecsSinceEpoch());
        // The date and time shown on the clock are kept and the instant is worked out anew: 09:00
        // where the zone is at UTC+8 becomes 01:00 UTC.
        at = m_zoneOffsets.instantOf(wall.date(), wall.time());
    }
    if (!at)
        return QStringLiteral("无效的提醒时间 ") + time.toIsoString();

    PendingNotification notification;
    notification.id = id;
    notification.title = title;
    notification.body = body;
    notification.at = DateTime::utcFromMSecs(*at);
    notification.launchArgument = payload;
    for (const NotificationAction& action : actions) {
        // Action "done" on id 42 with payload "item:7" gives "act:done|42|item:7".
        // PackedNotification recognises this exact form, with the same id and payload, and then
        // stores only the action; any other layout is kept whole.
        notification.buttons.append({action.label, u"act:" + action.id + u'|' + QString::number(id) + u'|' + payload});
    }
    return notification;
}

// Runs one scheduling step. Success clears the last error, failure logs and stores it.
bool PlatformNotificationService::guard(const std::function<PlatformError()>& action)
{
    const PlatformError error = action();
    if (!error) {
        setLastError(std::nullopt);
        return true;
    }
    qWarning().noquote() << QStringLiteral("提醒调度失败：") + *error;
    setLastError(*error);
    return false;
}

void PlatformNotificationService::cancel(int id)
{
    if (!m_ready)
        return;
    // Each id on its own: one that fails must not leave the later occurrences scheduled.
    (void)m_facility->cancel(id);
    // Nothing here records whether an id was recurring, so the derived ids are cancelled for
    // one-off reminders too.
    for (const int occurrence : occurrenceIds(id))
        (void)m_facility->cancel(occurrence);
}

void PlatformNotificationService::cancelAll()
{
    if (!m_ready)
        return;
    (void)m_facility->cancelAll();
}

ReminderHealth PlatformNotificationService::checkHealth() const
{
    // Before the first init nothing has failed, so all is reported well; afterwards only the first
    // value can change, following m_ready.
    if (!m_initStarted)
        return {true, true, true};
    return {m_ready, true, true};
}

void PlatformNotificationService::onFacilityResponse(const NotificationResponse& raw)
{
    deliverTap(normalizeResponse(raw.payload, raw.actionId, raw.notificationId, true));
}

void PlatformNotificationService::onDeliveryFailed(const QString& error)
{
    // A reminder that could not be shown will not ring either: the health banner should say so.
    qWarning().noquote() << QStringLiteral("提醒调度失败：") + error;
    // Stored where guard puts scheduling failures, so the next successful schedule clears it.
    setLastError(error);
}
