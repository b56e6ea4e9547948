#pragma once

#include <QCoroTask>
#include <QWidget>

class AppState;
class ElidedLabel;
class QPushButton;
class Routine;
class WishPlan;
struct PlanReview;
enum class PlanFeedbackKind;

// A wish plan's card on the Today tab: an icon, one line of text and small text buttons at the right; a
// click anywhere else opens the plan.
class TodayPlanCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayPlanCard)
public:
    // The review card (shield) of a due review, and the notice (tune) of a plan that lightened itself.
    static TodayPlanCard* review(AppState& state, const PlanReview& review, QWidget* parent = nullptr);
    static TodayPlanCard* autoNotice(AppState& state, const WishPlan& plan, QWidget* parent = nullptr);

    const QString& planId() const { return m_planId; }
    QString text() const;
    QList<QPushButton*> buttons() const { return m_buttons; }
    QPushButton* button(const QString& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TodayPlanCard(const QIcon& icon, const QString& text, QString planId, QWidget* parent);
    QPushButton* addButton(const QString& label);

    QString m_planId;
    ElidedLabel* m_text = nullptr;
    QList<QPushButton*> m_buttons;
};

// The plan-routine menu's feedback from the Today tab: recorded, then "记下了…" for easy, the adjust sheet
// for hard and busy, while `screen` is still there.
QCoro::Task<void> givePlanRoutineFeedback(QWidget* screen, AppState& state, Routine routine, PlanFeedbackKind kind);
