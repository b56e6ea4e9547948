#pragma once

// The plans area: wishes, wish plans and their wizard, routines, plan changes and reviews.

#include "kit/pages/scroll_page.h"
#include "models/wish_plan.h"

#include <QCoroTask>
#include <QPointer>

class AppState;
class ItemActionsMenu;
class QVBoxLayout;
struct ItemAction;
struct PlanPageData;
struct PlanReview;

// The label of a revision's reason in the history and the undo question.
QString planRevisionLabel(const QString& reason);

// The page of one wish plan: header, notices, advice, phases with their routines and items, settings,
// history with the undo of the newest revision, and the menu that adjusts, pauses, resumes or abandons it.
// It holds only the plan id and rebuilds from the central state whenever that changes; every change goes
// through the state's plan operations, the adjust sheet or the plan task actions.
class WishPlanScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanScreen)
public:
    WishPlanScreen(AppState& state, QString planId, QWidget* parent = nullptr);

    const QString& planId() const { return m_planId; }
    AppState* state() const;
    // The app bar's menu; hidden when the plan offers no entry.
    ItemActionsMenu* menu() const { return m_menu; }
    // The entries the menu offers now, by value ("adjust", "pause", "resume", "abandon").
    QStringList menuValues() const;
    // "这份计划已经不在了" on the missing-plan page, else empty.
    QString placeholderText() const { return m_placeholder; }

    QCoro::Task<void> _onMenu(QString value);
    QCoro::Task<void> _undo();
    QCoro::Task<void> _resume();
    QCoro::Task<void> _abandon();
    QCoro::Task<void> _achieve();
    QCoro::Task<void> _feedback(PlanTask task, PlanFeedbackKind kind);
    QCoro::Task<void> _toggleAuto(bool on);
    QCoro::Task<void> _pickReviewDay();

private:
    void rebuild();
    void buildPage(QVBoxLayout* column, const PlanPageData& data, const std::optional<PlanReview>& review);
    QWidget* autoNotice(const WishPlan& plan);
    QWidget* adviceCard(const WishPlan& plan, const PlanReview& review);
    QWidget* pausedCard(const WishPlan& plan);
    QWidget* settingsSection(const WishPlan& plan);
    QWidget* historySection(const WishPlan& plan);
    QWidget* footer(const WishPlan& plan);
    void closePage();

    QPointer<AppState> m_state;
    QString m_planId;
    QString m_placeholder;
    ItemActionsMenu* m_menu = nullptr;
    QPointer<QWidget> m_content;
};
