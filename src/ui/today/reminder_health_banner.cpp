/*
 * Decides whether the banner shows, and with which text, from the last health answer, the
 * service's last error and a dismissed flag. check() fetches new health and then calls refresh();
 * the error signal and the close button call refresh() alone, which reuses the health already
 * held.
 */
#include "reminder_health_banner.h"

#include "services/platform/notification_service.h"

#include <QGuiApplication>

namespace {
// Kept outside the class so that a banner built later in the same run stays hidden too.
bool g_dismissed = false;
}

ReminderHealthBanner::ReminderHealthBanner(QWidget* parent)
    : WarningCard(Icon::bellOff, QStringLiteral("本次不再提示"), parent)
{
    setVisible(false);
    connect(this, &WarningCard::closeClicked, this, [this] {
        g_dismissed = true;
        refresh();
    });
    connect(NotificationService::instance(), &NotificationService::lastErrorChanged, this,
            &ReminderHealthBanner::refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            check();
    });
    check();
}

bool ReminderHealthBanner::dismissedForThisRun()
{
    return g_dismissed;
}

void ReminderHealthBanner::check()
{
    m_health = NotificationService::instance()->checkHealth();
    refresh();
}

void ReminderHealthBanner::refresh()
{
    const bool failedToSchedule = NotificationService::instance()->lastError().has_value();
    if (g_dismissed || !m_health || (m_health->ready && !failedToSchedule)) {
        setVisible(false);
        return;
    }
    // Ready health gets this far only with a scheduling error, since the test above has returned
    // otherwise.
    if (m_health->ready) {
        setTexts(QStringLiteral("有提醒没能设置成功，到点可能不会响"),
                 QStringLiteral("请检查系统的通知与省电设置，必要时把本应用加入后台白名单。"));
    } else {
        setTexts(QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响"),
                 QStringLiteral("提醒是这个应用的核心，建议现在就开启。"));
    }
    setVisible(true);
}
