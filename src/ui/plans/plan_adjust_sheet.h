#pragma once

#include "plans/plan_review.h"
#include "services/wish_plan_replies.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class AppSheet;
class AppState;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;
struct ListOption;

// Where the user changes a running plan: the engine's lightening as proposed, an early move into the next
// phase, a re-plan by the service in one of four ways (previewed before it applies), a pause, or the review
// put off. Every change goes through the central state's plan operations.
class PlanAdjustSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanAdjustSheet)
public:
    static constexpr std::array<int, 7> kBudgetChoices{60, 120, 180, 240, 300, 420, 600};

    // sheet may be null (nothing to close then).
    PlanAdjustSheet(AppState& state, QString planId, std::optional<PlanReview> review, AppSheet* sheet,
                    QWidget* parent = nullptr);

    // The weekly budgets above the current one: "每周 <h> 小时" for whole hours, else "每周 <m> 分钟".
    static QList<ListOption> budgetOptions(int currentMinutes);

    bool isBusy() const { return m_busy; }
    QString busyText() const { return m_busyText; }
    // The review the sheet stands on (re-taken when the plan's version moved on).
    const std::optional<PlanReview>& review() const { return m_review; }
    // The single line shown instead of the options ("这份计划已经不在了", "这份计划现在不能调整"), else empty.
    QString placeholderText() const { return m_placeholder; }
    QPushButton* lighterButton() const { return m_lighter; }
    QPushButton* advanceButton() const { return m_advanceButton; }
    QAbstractButton* optionButton(PlanAdjustMode mode) const;
    QPushButton* pauseButton() const { return m_pauseButton; }
    QPushButton* dismissButton() const { return m_dismissButton; }

    QCoro::Task<void> _applyLighter(PlanReview review);
    QCoro::Task<void> _advance();
    QCoro::Task<void> _replan(PlanAdjustMode mode, PlanReview review);
    QCoro::Task<std::optional<int>> _pickBudget(int currentMinutes);
    QCoro::Task<void> _pause();
    QCoro::Task<void> _dismiss();

private:
    void rebuild();
    void buildOptions(QVBoxLayout* column, const PlanReview& review, const QString& wishTitle);
    void setBusy(bool busy, const QString& text = {});
    QString revisionReason(const PlanReview& review) const;
    void close();

    QPointer<AppState> m_state;
    QString m_planId;
    std::optional<PlanReview> m_review;
    AppSheet* m_sheet;
    bool m_busy = false;
    QString m_busyText;
    QString m_placeholder;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    QPushButton* m_lighter = nullptr;
    QPushButton* m_advanceButton = nullptr;
    std::array<QAbstractButton*, 4> m_options{};
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_dismissButton = nullptr;
};

// Opens the adjust sheet of that plan, with the review the opener holds if any; completes when it closes.
QCoro::Task<void> showPlanAdjustSheet(QWidget* context, AppState& state, QString planId,
                                      std::optional<PlanReview> review = std::nullopt);
