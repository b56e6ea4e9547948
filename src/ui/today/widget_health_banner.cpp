/*
 * Shows a warning card while WidgetHealth reports a pending miss, and hides it otherwise. The
 * state is read at construction and each time the application becomes active. Closing the card
 * snoozes for 7, and going through the guide snoozes for 1.
 */
#include "widget_health_banner.h"

#include "kit/sheets/reminder_guide_sheet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

WidgetHealthBanner::WidgetHealthBanner(QWidget* parent)
    : WarningCard(Icon::widgets, QStringLiteral("一周内不再提示"), parent)
{
    // Hidden before the first check, which shows it if there is a miss.
    setVisible(false);
    auto* allow = new QPushButton(QStringLiteral("去放行"), this);
    actionRow()->addWidget(allow);
    actionRow()->addStretch(1);
    connect(allow, &QPushButton::clicked, this, [this] { openGuide(); });
    connect(this, &WarningCard::closeClicked, this, [this] {
        showMiss(std::nullopt);
        WidgetHealth::snooze(7);
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            check();
    });
    check();
}

void WidgetHealthBanner::check()
{
    showMiss(WidgetHealth::pending());
}

void WidgetHealthBanner::showMiss(const std::optional<WidgetRolloverMiss>& miss)
{
    // Without a miss the old texts stay in the hidden card; they are replaced before it is shown
    // again.
    m_miss = miss;
    if (!miss) {
        setVisible(false);
        return;
    }
    setTexts(QStringLiteral("桌面小部件没能自己翻到今天"),
             QStringLiteral("它们停在了 ") + miss->since.toString(QStringLiteral("M月d日")) +
                 QStringLiteral("，打开Plindo才更新。系统没让Plindo在后台运行，放行一次，以后过了零点就会自己翻页。"));
    setVisible(true);
}

QCoro::Task<> WidgetHealthBanner::openGuide()
{
    // The banner can be destroyed while the sheet is open, so it is reached through a guarded
    // pointer afterwards. The snooze needs no banner and is set either way.
    QPointer<WidgetHealthBanner> self(this);
    co_await showWidgetGuideSheet(this);
    WidgetHealth::snooze(1);
    if (self)
        self->showMiss(std::nullopt);
}
