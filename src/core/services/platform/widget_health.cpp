/*
 * Decides whether to report a missed widget rollover, from a JSON record read through the widget
 * bridge and a snooze date kept in the preferences. pending() gathers both and the current day,
 * and evaluate() judges them without touching any store. snooze() writes the date that later calls
 * compare against.
 */
#include "widget_health.h"

#include "home_widget_bridge.h"
#include "services/storage/prefs_store.h"
#include "services/storage/storage_error.h"
#include "utils/clock.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<WidgetRolloverMiss> WidgetHealth::pending()
{
    QString record;
    if (HomeWidgetBridge::current().readData(QString::fromLatin1(kRecordEntry), record))
        return std::nullopt;
    std::optional<QDate> snoozedUntil;
    // A snooze text that does not parse counts as no snooze.
    if (const auto text = PrefsStore::instance().text(QString::fromLatin1(kSnoozeKey))) {
        if (const auto until = DateTime::parse(*text))
            snoozedUntil = until->toLocal().date();
    }
    return evaluate(record, clockNow().date(), snoozedUntil);
}

void WidgetHealth::snooze(int days)
{
    // Runs to the start of a local day: one day from the 5th is silent on the 5th and over on the
    // 6th.
    const DateTime until = DateTime::local(clockNow().date().addDays(days));
    try {
        PrefsStore::instance().setText(QString::fromLatin1(kSnoozeKey), until.toIsoString());
    } catch (const StorageError& error) {
        qWarning().noquote() << QStringLiteral("小部件提示暂停失败：") + error.message();
    }
}

std::optional<WidgetRolloverMiss> WidgetHealth::evaluate(const QString& recordJson, QDate today,
                                                         std::optional<QDate> snoozedUntil)
{
    const QJsonObject record = QJsonDocument::fromJson(recordJson.toUtf8()).object();
    const QDate on = QDate::fromString(record.value(QStringLiteral("on")).toString(), Qt::ISODate);
    const QDate since = QDate::fromString(record.value(QStringLiteral("since")).toString(), Qt::ISODate);
    // Malformed JSON gives an empty object and so invalid dates, which end here like a record of
    // another day.
    if (!on.isValid() || !since.isValid() || on != today)
        return std::nullopt;
    if (snoozedUntil && today < *snoozedUntil)
        return std::nullopt;
    return WidgetRolloverMiss{since};
}
