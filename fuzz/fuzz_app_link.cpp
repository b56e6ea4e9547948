// libFuzzer entry for the app-link and notification-payload readers and a check-in link's invite code: any
// text gives a route without crashing, and what the route carries keeps its promises.
#include "checkins/invite_code.h"
#include "utils/app_link.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "app_link: %s for input \"%s\"\n", what, input.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    // The same text as a whole link and as the query of a link of each host, so that short inputs reach
    // every host's parameters.
    const AppLink whole = AppLink::parse(input);
    const LinkRoute wholeRoute = LinkRoute::of(whole);
    if ((wholeRoute.destination == LinkDestination::none) != whole.host.isEmpty())
        fail("destination and host disagree", input);
    if (whole.host != whole.host.toLower())
        fail("host not in lower case", input);

    for (const char* host : {"checkin", "shared", "focus", "schedule", "capture", "moments", "inspiration", "x"}) {
        const QString text = QStringLiteral("tavrel://") + QString::fromLatin1(host) + u'?' + input;
        const LinkRoute route = LinkRoute::of(AppLink::parse(text));
        if (route.joinCode && (route.joinCode->isEmpty() || *route.joinCode != route.joinCode->trimmed() ||
                               *route.joinCode != route.joinCode->toUpper()))
            fail("join code not trimmed upper case", text);
        if (route.day && !route.day->isValid())
            fail("invalid day", text);
        // The router's code and the clipboard's reading of the same link agree: a well-formed code is found
        // as it is, anything else is not found at all.
        if (route.joinCode && route.destination == LinkDestination::checkin) {
            const QString again = QStringLiteral("tavrel://checkin?code=") + *route.joinCode;
            const bool wellFormed = inviteCodeIn(*route.joinCode) == *route.joinCode;
            if (wellFormed != (inviteCodeFromInviteText(again, InviteKind::checkin) == *route.joinCode))
                fail("link code and clipboard reading disagree", text);
        }
    }

    const NotificationRoute notification = NotificationRoute::of(input);
    if ((notification.destination == NotificationDestination::none) != input.isEmpty())
        fail("payload destination", input);
    if (!input.contains(notification.id))
        fail("id not from the payload", input);
    return 0;
}
