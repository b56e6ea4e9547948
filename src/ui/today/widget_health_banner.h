#pragma once

#include "services/platform/widget_health.h"
#include "warning_card.h"

#include <QCoroTask>

// Warns on the Today tab when home-screen widgets missed the change of day. The desktop has no
// home-screen widgets, so here it never shows.
class WidgetHealthBanner final : public WarningCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetHealthBanner)
public:
    explicit WidgetHealthBanner(QWidget* parent = nullptr);

    void check();

private:
    void showMiss(const std::optional<WidgetRolloverMiss>& miss);
    QCoro::Task<> openGuide();

    std::optional<WidgetRolloverMiss> m_miss;
};
