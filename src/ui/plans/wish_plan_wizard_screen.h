#pragma once

#include "models/life_goal.h"
#include "models/plan_draft.h"
#include "plans/wish_plan_wizard_rules.h"
#include "services/wish_plan_replies.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QWidget>
#include <exception>
#include <optional>

class AppState;
class QLabel;
class QToolButton;
class QVBoxLayout;
class WishPlanApi;
class WishPlanConditionsView;
class WishPlanPreviewView;
class WishPlanQuestionsView;
class WishPlanWorkingView;
struct WizardConditions;

// The planning wizard: one full page that turns a wish into a plan draft (conditions, the service's
// questions, a working view while the service is asked, the preview) and adopts it. A generated draft is
// stored at once as the wish's pending plan and again after every edit of it, so leaving loses nothing.
// Replies that arrive after the page closed change nothing.
class WishPlanWizardScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanWizardScreen)
public:
    enum class Step { conditions, questions, working, preview };

    // `status` names the model service in the privacy note; with `pending` the page opens on its preview.
    WishPlanWizardScreen(AppState& state, WishPlanApi* api, QString wishId, std::optional<PlanAiStatus> status,
                         std::optional<PendingPlan> pending, QWidget* parent = nullptr);
    ~WishPlanWizardScreen() override;

    // The adopted plan's id; empty when the page closed without one (or went away). Whoever pushed the page
    // takes it off the navigator then.
    QFuture<QString> outcome() { return m_promise.future(); }
    bool isClosed() const { return m_closed; }

    Step step() const { return m_step; }
    QString workingMessage() const { return m_workingMessage; }
    std::optional<LifeGoal> _wish() const;
    QDate _targetDate() const;
    // What the generate request carries for the target: never the birthday.
    QDate _sentTargetDate() const;
    QList<PlanAnswer> _answers() const;
    WizardDeadline deadline() const { return m_deadline; }
    std::optional<QDate> customDate() const { return m_customDate; }
    int weeklyBudget() const { return m_weeklyBudget; }
    QStringList preferredSlots() const;
    const QList<PlanQuestion>& questions() const { return m_questions; }
    const std::optional<PendingPlan>& pendingPlan() const { return m_pending; }
    bool isAdopting() const { return m_adopting; }

    QLabel* titleLabel() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    // The "这个心愿已经不在了" text, shown once the wish is gone; else null.
    QLabel* goneLabel() const { return m_goneLabel; }
    // The view of the current step (null for another step).
    WishPlanConditionsView* conditionsView() const;
    WishPlanQuestionsView* questionsView() const;
    WishPlanWorkingView* workingView() const;
    WishPlanPreviewView* previewView() const;

    void chooseDeadline(WizardDeadline deadline);
    // A date picked for the custom chip: it becomes the custom date and selects it.
    void setCustomDate(QDate date);
    QCoro::Task<void> _pickCustomDate();
    void chooseBudget(int minutes);
    void toggleSlot(const QString& name);

    QCoro::Task<void> _askQuestions();
    QCoro::Task<void> _generate(bool skipAnswers = false);
    QCoro::Task<void> _adopt();
    // The editor sheet on a task of the draft; a new task joins the draft only once saved.
    QCoro::Task<void> _editTask(int taskIndex);
    QCoro::Task<void> _addTask(int phaseIndex);
    QCoro::Task<void> _editNewTask(PlanDraftTask task);
    void removeTask(int taskIndex);
    // True when the page may close.
    QCoro::Task<bool> _confirmLeave();
    // Any attempt to leave (the close control, Esc, "先不加").
    QCoro::Task<void> requestLeave();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStep(Step step, const QString& message = {});
    void render();
    WizardConditions conditionValues(const LifeGoal& wish) const;
    void refreshConditions();
    void watchWish();
    void closeWith(const QString& planId);
    QCoro::Task<void> handleFailure(std::exception_ptr error, Step back);
    QCoro::Task<void> storePending();
    bool wishGone() const;
    // The wish's target date while it lies at least a week ahead.
    std::optional<QDate> usableWishTarget(QDate today) const;

    QPointer<AppState> m_state;
    QPointer<WishPlanApi> m_api;
    QString m_wishId;
    std::optional<PlanAiStatus> m_status;
    bool m_openedOnPending;

    Step m_step;
    QString m_workingMessage;
    WizardDeadline m_deadline = WizardDeadline::m3;
    std::optional<QDate> m_customDate;
    int m_weeklyBudget = 120;
    QSet<QString> m_slots{QStringLiteral("evening")};
    QList<PlanQuestion> m_questions;
    QHash<QString, QString> m_chosen;
    QHash<QString, QString> m_typed;
    std::optional<PendingPlan> m_pending;
    bool m_adopting = false;
    bool m_leaving = false;
    bool m_closed = false;

    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPointer<QWidget> m_view;
    QLabel* m_goneLabel = nullptr;
    QPromise<QString> m_promise;
};
