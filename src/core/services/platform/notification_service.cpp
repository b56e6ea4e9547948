/*
 * Supplies what a notification service needs whatever shows the notifications: the process-wide
 * instance, ids hashed from key texts, the expansion of a repeating reminder into single times,
 * and the decoding of clicks. Occurrence ids continue the same hash over the reminder's id and an
 * index, so they can be computed again whenever a reminder is cancelled. The focus helpers use
 * fixed ids and go through the virtual schedule() and cancel().
 */
#include "notification_service.h"

#include "linux_notification_facility.h"
#include "platform_notification_service.h"
#include "reminder_agent.h"
#include "reminder_duty.h"
#include "services/storage/prefs_store.h"

namespace {
NotificationService* g_installedNotificationService = nullptr;
}

NotificationService::NotificationService(QObject* parent) : QObject(parent) {}

NotificationService* NotificationService::instance()
{
    if (g_installedNotificationService)
        return g_installedNotificationService;
    // Built only when no other service is installed at the time of the call, and never deleted, so
    // removing an installed one brings back the same object.
    static auto* const service = new PlatformNotificationService(std::make_unique<LinuxNotificationFacility>(
        PrefsStore::instance(), nullptr,
        std::make_unique<BusReminderDuty>(ReminderShownMark::besidePrefs(ReminderAgent::defaultPrefsPath()))));
    return service;
}

void NotificationService::setInstance(NotificationService* service)
{
    g_installedNotificationService = service;
}

namespace {

quint32 hashUnit(quint32 h, char16_t unit)
{
    // The low 31 bits of a product depend only on the low 31 bits of its factors, so masking at
    // each step gives the same result as masking once at the end.
    return ((h ^ unit) * 0x01000193u) & 0x7FFFFFFFu;
}

// The hash continued over the decimal text of the value; no text is built (a reminder rebuild asks for
// occurrence ids tens of thousands of times).
quint32 hashNumber(quint32 h, int value)
{
    char digits[12];
    qsizetype count = 0;
    // Widened to 64 bits because the negation below would overflow an int for -2147483648.
    qint64 rest = value;
    if (rest < 0) {
        h = hashUnit(h, u'-');
        rest = -rest;
    }
    // The body runs at least once, so that 0 is hashed as the digit "0" and not as nothing.
    do {
        digits[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    // The digits were produced lowest first and are hashed backwards: 42 is held as "2", "4" and
    // enters the hash as "4", "2", as its text would.
    while (count > 0)
        h = hashUnit(h, char16_t(digits[--count]));
    return h;
}

constexpr quint32 kHashStart = 0x811C9DC5u;

} // namespace

int NotificationService::idFor(QStringView key)
{
    quint32 h = kHashStart;
    for (const QChar unit : key)
        h = hashUnit(h, unit.unicode());
    // The start value itself has the top bit set: an empty key must still give an id below 2^31.
    return static_cast<int>(h & 0x7FFFFFFFu);
}

int NotificationService::occurrenceId(int id, int index)
{
    // The id of the key "<id>#<index>".
    return static_cast<int>(hashNumber(hashUnit(hashNumber(kHashStart, id), u'#'), index) & 0x7FFFFFFFu);
}

std::array<int, NotificationService::kOccurrenceIdCount> NotificationService::occurrenceIds(int id)
{
    // The part the keys have in common is hashed once; for id 42 it is "42#", continued to "42#1"
    // up to "42#6". The results must equal those of occurrenceId(), or cancelling would miss
    // occurrences.
    const quint32 prefix = hashUnit(hashNumber(kHashStart, id), u'#');
    std::array<int, kOccurrenceIdCount> ids{};
    for (int i = 0; i < kOccurrenceIdCount; ++i)
        ids[i] = static_cast<int>(hashNumber(prefix, i + 1) & 0x7FFFFFFFu);
    return ids;
}

QList<DateTime> NotificationService::upcomingOccurrences(const DateTime& first, RepeatKind kind)
{
    QList<DateTime> result;
    if (first.isNull())
        return result;
    const DateTime start = first.isUtc() ? first.toLocal() : first;
    const QDate firstDate = start.date();
    // Seconds are dropped: 09:30:45 repeats at 09:30. Each occurrence is built from a date and
    // this time, not by adding 24 hours, so it keeps its wall-clock time across a daylight saving
    // change.
    const QTime wallTime(start.hour(), start.minute());

    int target = 1;
    switch (kind) {
    case RepeatKind::Daily:
        target = 7;
        break;
    case RepeatKind::Weekly:
        target = 4;
        break;
    case RepeatKind::Monthly:
        target = 3;
        break;
    case RepeatKind::Once:
        break;
    }

    // The 12 extra rounds make up for months that are left out. A monthly reminder from 31 January
    // skips February and April and yields 31 January, 31 March and 31 May within five rounds.
    for (int i = 0; result.size() < target && i < target + 12; ++i) {
        QDate date;
        switch (kind) {
        case RepeatKind::Daily:
            date = firstDate.addDays(i);
            break;
        case RepeatKind::Weekly:
            date = firstDate.addDays(7 * i);
            break;
        case RepeatKind::Monthly:
            // The day is carried over as the calendar does (the 31st of a 30-day month is the 1st of
            // the next), then months without that day are left out.
            date = QDate(firstDate.year(), firstDate.month(), 1).addMonths(i).addDays(firstDate.day() - 1);
            if (date.day() != firstDate.day())
                continue;
            break;
        case RepeatKind::Once:
            date = firstDate;
            break;
        }
        result.append(DateTime::local(date, wallTime));
    }
    return result;
}

NotificationResponse NotificationService::normalizeResponse(const std::optional<QString>& payload,
                                                            const std::optional<QString>& actionId,
                                                            std::optional<int> notificationId, bool platformFlag)
{
    if (!platformFlag)
        return {actionId, notificationId, payload};

    const std::optional<QString>& text = actionId ? actionId : payload;
    if (text && text->startsWith(u"act:")) {
        // The payload may itself contain "|", so everything after the second one is joined again:
        // "act:done|42|a|b" gives action "done", id 42 and payload "a|b". An id that is no number
        // is dropped while action and payload are kept; with fewer than three parts the text is
        // treated as an ordinary click.
        const QStringList parts = text->mid(4).split(u'|');
        if (parts.size() >= 3) {
            bool ok = false;
            const int id = parts.at(1).toInt(&ok, 10);
            return {parts.at(0), ok ? std::optional<int>(id) : std::nullopt, parts.mid(2).join(u'|')};
        }
    }
    // A click on the notification's body arrives with the same text in both places; it is then
    // kept as payload only, so that it is not taken for a button.
    const bool actionIsPayload = actionId && payload && *actionId == *payload;
    return {actionIsPayload ? std::nullopt : actionId, notificationId, payload};
}

QList<NotificationAction> NotificationService::itemActions()
{
    return {{QStringLiteral("done"), QStringLiteral("完成")}, {QStringLiteral("tomorrow"), QStringLiteral("改到明天")}};
}

bool NotificationService::scheduleFocusFinish(const QString& title, const QString& body, const DateTime& time)
{
    return schedule(kFocusFinishId, title, body, time, QStringLiteral("focus"));
}

void NotificationService::cancelFocusFinish()
{
    cancel(kFocusFinishId);
}

bool NotificationService::showFocusLive(const QString&, const QString&, const OptDateTime&, const OptDateTime&)
{
    return false;
}

void NotificationService::cancelFocusLive()
{
    cancel(kFocusLiveId);
}

void NotificationService::setLastError(const std::optional<QString>& error)
{
    if (m_lastError == error)
        return;
    // Set before the signal, so that a listener reading lastError() finds the new value.
    m_lastError = error;
    emit lastErrorChanged();
}

void NotificationService::deliverTap(const NotificationResponse& response)
{
    if (onNotificationTap)
        onNotificationTap(response.payload, response.actionId, response.notificationId);
}
