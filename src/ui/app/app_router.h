#pragma once

#include "models/item.h"
#include "utils/app_link.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class AppState;
class FocusTimerState;
class QWidget;

// Turns app links and notification clicks into navigation, from outside the screen tree: it reaches the
// pages through the root navigator, switches tabs through the shell's tab request and hands data to tab
// screens through their request hooks. Both routers act only while somebody is signed in (invite codes
// excepted, which wait for their screens). No message is shown for a link or click that leads nowhere.
class AppRouter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)
public:
    // Signed in: the account service has both a user and an access token.
    using SignedIn = std::function<bool()>;

    static constexpr const char* kQuickAddTitle = "添加到今天";

    AppRouter(AppState& state, SignedIn signedIn, QObject* parent = nullptr);

    // The link router. Returns at once; the navigation happens after the next frame.
    void _handleAppLink(const QUrl& link);
    // The notification router: a click on a notification (no action id) or on one of its buttons.
    void _handleNotificationTap(const std::optional<QString>& payload, const std::optional<QString>& actionId,
                                std::optional<int> notificationId);
    // What a notification link must prove it was made with (NotificationLink); start-up sets it. A
    // notification link without the proof opens what its notification would and only offers its action.
    void setNotificationLinkSecret(const QByteArray& secret) { m_notificationLinkSecret = secret; }
    // "done" and "tomorrow" of an item reminder, applied at once, each with a bar offering "撤销".
    void applyItemNotificationAction(const Item& item, const QString& action, std::optional<int> notificationId);
    // What a link to the today tab asks for: quick add, a routine check-in or an item; an item's "done" is
    // offered on the opened item, never applied by the link.
    void openTodayFromWidget(const LinkRoute& route);
    void _openInspirationFromWidget(const LinkRoute& route);
    // "action=start" starts the focus timer unless it runs already.
    void openFocusFromWidget(const LinkRoute& route);
    // The timer that focus links drive; start-up sets it.
    void setFocusTimer(FocusTimerState* timer);

private:
    void routeLink(const LinkRoute& route);
    // The notification router; an action not known to come from one of our notifications is only offered.
    void routeNotification(const std::optional<QString>& payload, const std::optional<QString>& actionId,
                           std::optional<int> notificationId, bool actionProven);
    static void storeJoinCode(const LinkRoute& route);
    void openItem(const Item& item);
    void markItemDone(const Item& item);
    // A bar with "完成" that completes the item (with the usual undo) only when the user taps it.
    void offerItemDone(const Item& item);
    // A reminder's action as a bar over the opened item: "done" as offerItemDone, "tomorrow" with "改到明天";
    // any other action offers nothing.
    void offerItemNotificationAction(const Item& item, const QString& action, std::optional<int> notificationId);
    // A bar asking `question` whose `label` applies `apply` to the item as it is by then, if it still exists.
    void offerItemAction(const Item& item, const QString& question, const QString& label,
                         std::function<void(AppRouter&, const Item&)> apply);
    void showUndoBar(const QString& message, std::function<void()> undo);
    // Runs the step once the frame being prepared has been drawn, so that tab switches and pops are done.
    void afterNextFrame(std::function<void()> step);
    static void requestTab(int tab);
    static void push(QWidget* page);

    AppState& m_state;
    SignedIn m_signedIn;
    QPointer<FocusTimerState> m_focusTimer;
    QByteArray m_notificationLinkSecret;
};
