/*
 * Turns link text and notification payloads into destinations in plain steps without side effects.
 * A link is first split into host and decoded parameters, and LinkRoute then picks the destination
 * by host and reads the parameters that host uses. Notification payloads take a separate path and
 * are matched by prefix. Unreadable input gives default values, not an error.
 */
#include "app_link.h"

#include "date_time.h"

#include <QUrlQuery>

AppLink AppLink::parse(const QUrl& url)
{
    AppLink link;
    if (!url.isValid())
        return link;
    link.host = url.host(QUrl::FullyDecoded).toLower();
    if (link.host.isEmpty() || !url.hasQuery())
        return link;
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        link.parameters.append({name, value});
    return link;
}

AppLink AppLink::parse(const QString& text)
{
    return parse(QUrl(text, QUrl::TolerantMode));
}

QString AppLink::value(QStringView name) const
{
    // With a repeated name the first one wins; a parameter present but empty looks the same as an
    // absent one.
    for (const auto& [key, value] : parameters) {
        if (key == name)
            return value;
    }
    return {};
}

LinkRoute LinkRoute::of(const AppLink& link)
{
    LinkRoute route;
    const QString& host = link.host;
    if (host.isEmpty())
        return route;
    route.action = link.value(u"action");

    // Host "shared" with code " ab12 " and list "7" gives joinCode "AB12" and listId "7"; a code
    // of spaces leaves joinCode unset.
    if (host == u"checkin" || host == u"shared") {
        route.destination = host == u"checkin" ? LinkDestination::checkin : LinkDestination::shared;
        const QString code = link.value(u"code").trimmed();
        if (!code.isEmpty())
            route.joinCode = code.toUpper();
        if (route.destination == LinkDestination::shared)
            route.listId = link.value(u"list");
    } else if (host == u"focus") {
        route.destination = LinkDestination::focus;
    } else if (host == u"schedule") {
        route.destination = LinkDestination::schedule;
        // Here "day" is a date, and an unreadable one leaves the day unset; under "moments" the
        // same name carries an identifier.
        if (const auto when = DateTime::parse(link.value(u"day")))
            route.day = when->date();
    } else if (host == u"capture") {
        route.destination = LinkDestination::capture;
    } else if (host == u"moments") {
        route.destination = LinkDestination::moments;
        route.specialDayId = link.value(u"day");
    } else if (host == u"notification") {
        route.destination = LinkDestination::notification;
        route.notificationArgument = link.value(u"arg");
        route.notificationProof = link.value(u"proof");
    } else if (host == u"inspiration") {
        route.destination = LinkDestination::inspiration;
        route.noteId = link.value(u"note");
    } else {
        // An unknown host also lands here, so only a link without a host yields none.
        route.destination = LinkDestination::today;
        route.routineId = link.value(u"routine");
        route.itemId = link.value(u"item");
    }
    return route;
}

NotificationRoute NotificationRoute::of(const std::optional<QString>& payload)
{
    NotificationRoute route;
    if (!payload || payload->isEmpty())
        return route;
    const QString& text = *payload;
    if (text == u"checkin") {
        route.destination = NotificationDestination::checkin;
    } else if (text.startsWith(u"plan:")) {
        route.destination = NotificationDestination::plan;
        // Skips the five characters of "plan:", so "plan:42" gives "42"; the 11 below is the
        // length of "specialday:".
        route.id = text.mid(5);
    } else if (text.startsWith(u"specialday:")) {
        route.destination = NotificationDestination::specialDay;
        route.id = text.mid(11);
    } else {
        // Unrecognised text still opens today, with an empty id.
        route.destination = NotificationDestination::today;
        if (text.startsWith(u"item:"))
            route.id = text.mid(5);
    }
    return route;
}
