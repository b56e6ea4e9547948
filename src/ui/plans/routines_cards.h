#pragma once

#include "models/routine.h"
#include "models/wish_plan.h"

#include <QWidget>

class AppSwitch;
class ItemActionsMenu;
class QLabel;

// One routine of the user's own on the routines page: the repeat icon on its quadrant's tint, the title
// (dimmed while switched off), when it repeats and how early it reminds, the switch and "编辑" / "删除".
// A click edits it.
class RoutineCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutineCard)
public:
    explicit RoutineCard(const Routine& routine, QWidget* parent = nullptr);

    // The fixed colour of a quadrant on these cards.
    static QColor quadrantColor(Quadrant quadrant);

    const QString& routineId() const { return m_id; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    AppSwitch* toggle() const { return m_switch; }
    ItemActionsMenu* menu() const { return m_menu; }
    bool isDimmed() const { return m_dimmed; }

signals:
    void editRequested(const QString& id);
    void toggleRequested(const QString& id);
    void deleteRequested(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_id;
    bool m_dimmed;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    AppSwitch* m_switch = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};

// One routine of a wish plan: a neutral route icon, the title (normal only while live and switched on),
// when it repeats and until when (current) or from when (later), the switch only while live, and "编辑",
// "查看计划", "转为普通例行", "删除". Live: current and its plan active.
class PlanRoutineCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanRoutineCard)
public:
    PlanRoutineCard(const WishPlan& plan, const Routine& routine, bool current, QWidget* parent = nullptr);

    // "周一 09:00 · 到6月30日" for a current card, "… · 7月1日开始" for a later one.
    static QString subtitleFor(const WishPlan& plan, const Routine& routine, bool current);

    const QString& routineId() const { return m_id; }
    bool isLive() const { return m_live; }
    bool isCurrent() const { return m_current; }
    bool isDimmed() const { return m_dimmed; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // Null unless live.
    AppSwitch* toggle() const { return m_switch; }
    ItemActionsMenu* menu() const { return m_menu; }

signals:
    void editRequested(const QString& id);
    void toggleRequested(const QString& id);
    void planRequested();
    void detachRequested(const QString& id);
    void deleteRequested(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_id;
    bool m_current;
    bool m_live;
    bool m_dimmed;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    AppSwitch* m_switch = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};
