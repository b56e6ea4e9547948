#pragma once

#include "models/item.h"
#include "models/routine.h"
#include "models/wish_plan.h"
#include "plans/plan_snapshot.h"

#include <QHash>
#include <QWidget>
#include <optional>

class DoneCheck;
class ItemActionsMenu;
class WishPlanScreen;

// What a phase block needs of the page: the plan, its day and its entries by id.
struct PlanPageData {
    WishPlan plan;
    QDate today;
    QHash<QString, Item> items;
    QHash<QString, Routine> routines;
    QHash<QString, PlanTaskStat> stats; // by task key
};

// One phase: its title with "当前"/"已结束", the dates and goal, and a row per task whose entry still exists.
class PlanPhaseBlock final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanPhaseBlock)
public:
    PlanPhaseBlock(WishPlanScreen& screen, const PlanPageData& data, const PlanPhase& phase,
                   QWidget* parent = nullptr);
};

// "3月7日 完成", "没排日子", "3月7日 20:00", "3月7日前" as the row shows it; overdue when not done and dated
// before today.
struct PlanItemDate {
    QString text;
    bool overdue = false;
    static PlanItemDate of(const PlanTask& task, const Item& item, QDate today);
};

class PlanItemRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanItemRow)
public:
    PlanItemRow(WishPlanScreen& screen, const PlanPageData& data, const PlanTask& task, const Item& item,
                QWidget* parent = nullptr);

    const QString& itemId() const { return m_itemId; }
    DoneCheck* doneCheck() const { return m_check; }
    // Null while the plan is not open.
    ItemActionsMenu* menu() const { return m_menu; }
    QString dateText() const { return m_date.text; }
    bool overdue() const { return m_date.overdue; }

private:
    QString m_itemId;
    PlanItemDate m_date;
    DoneCheck* m_check = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};

class PlanRoutineRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanRoutineRow)
public:
    PlanRoutineRow(WishPlanScreen& screen, const PlanPageData& data, const PlanPhase& phase, const PlanTask& task,
                   const Routine& routine, QWidget* parent = nullptr);

    const QString& routineId() const { return m_routineId; }
    QString scheduleText() const { return m_schedule; }
    bool switchedOff() const { return m_off; }
    ItemActionsMenu* menu() const { return m_menu; }

private:
    QString m_routineId;
    QString m_schedule;
    bool m_off = false;
    ItemActionsMenu* m_menu = nullptr;
};
