#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

// A link of the application's scheme (tavrel://<host>?<query>) as the link router reads it. Links come
// from outside the program, so any text at all gives a value: a link that cannot be read has no host.
struct AppLink {
    QString host;                              // lower case; empty when the link has none
    QList<QPair<QString, QString>> parameters; // percent-decoded, in the link's order

    // The scheme is not looked at.
    static AppLink parse(const QUrl& url);
    static AppLink parse(const QString& text);

    // The first value of the parameter (names are case-sensitive); empty when absent.
    QString value(QStringView name) const;
};

enum class LinkDestination { none, checkin, shared, focus, schedule, capture, moments, inspiration, today, notification };

// Where a link leads and what it carries, before any record is looked up.
struct LinkRoute {
    LinkDestination destination = LinkDestination::none;
    // "checkin" and "shared": the invite code, trimmed and in upper case; none when blank.
    std::optional<QString> joinCode;
    QString action;
    QString listId;           // "shared": the list to open
    std::optional<QDate> day; // "schedule": the day asked for, when "day" reads as an ISO-8601 date-time
    QString specialDayId;     // "moments": the special day ("day")
    QString noteId;           // "inspiration": the note to open
    QString routineId;        // today: the routine to check in
    QString itemId;           // today: the item to open or finish
    // "notification": a click on one of the program's notifications that the reminder agent showed, as
    // the clicked element's argument ("arg"): the notification's payload or a button's "act:..." text;
    // with the proof ("proof") that the link was made for it by our own side.
    QString notificationArgument;
    QString notificationProof;

    static LinkRoute of(const AppLink& link);
};

enum class NotificationDestination { none, checkin, plan, specialDay, today };

// Where a click on one of the program's notifications leads, by its payload.
struct NotificationRoute {
    NotificationDestination destination = NotificationDestination::none;
    // The plan or special day named by the payload; for the today tab the item of an "item:<id>" payload.
    QString id;

    static NotificationRoute of(const std::optional<QString>& payload);
};
