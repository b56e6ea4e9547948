#pragma once

#include "models/life_goal.h"
#include "models/routine.h"
#include "models/wish_plan.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <optional>

class PlanRoutineCard;
class QLabel;

// The routines of one running or paused wish plan: a header with the wish's dot and title and where the
// plan stands (a tap opens the plan), the routines of now, and those of later phases folded under a row
// that unfolds them by start day.
class RoutinePlanGroup final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutinePlanGroup)
public:
    RoutinePlanGroup(const WishPlan& plan, const QList<Routine>& routines, const std::optional<LifeGoal>& wish,
                     QDate today, bool unfolded, QWidget* parent = nullptr);

    // "已暂停", "<M月d日> 开始", "计划的日子已走完" or "第 <n> 阶段 · <phase title>".
    static QString statusLine(const WishPlan& plan, QDate today);

    const QString& planId() const { return m_planId; }
    QString wishTitle() const;
    QString statusText() const;
    // Null without later routines.
    QWidget* foldRow() const { return m_foldRow; }
    QString foldText() const;
    // The dimmed "现在没有要做的例行", or null.
    QLabel* nothingNowLabel() const { return m_nothingNow; }
    QList<PlanRoutineCard*> cards() const { return m_cards; }
    QWidget* header() const { return m_header; }

signals:
    void planRequested(const QString& planId);
    void foldToggled(const QString& planId);
    void editRequested(const QString& routineId);
    void toggleRequested(const QString& routineId);
    void detachRequested(const QString& routineId);
    void deleteRequested(const QString& routineId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlanRoutineCard* addCard(const WishPlan& plan, const Routine& routine, bool current);

    QString m_planId;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_foldRow = nullptr;
    QLabel* m_foldLabel = nullptr;
    QLabel* m_nothingNow = nullptr;
    QList<PlanRoutineCard*> m_cards;
};
