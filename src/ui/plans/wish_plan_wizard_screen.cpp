/*
 * Runs the planning wizard as a small state machine: conditions, questions if the service has
 * some, a working page, then the preview of a stored plan. The members hold the state; setStep and
 * render throw the current view away and build the next one from them, while changes to the
 * conditions are pushed into the existing view. Work that waits for the service, a sheet or
 * storage runs in coroutines, which keep a QPointer to the page and test it before they touch
 * members again. The page ends once, through closeWith or the destructor, and completes its
 * promise with a plan id or an empty string.
 */
#include "wish_plan_wizard_screen.h"

#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/wish_editor_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_list_row.h"
#include "plans/plan_draft_task_editor.h"
#include "services/wish_plan_api.h"
#include "services/wish_plan_api_exception.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "wish_plan_wizard_preview.h"
#include "wish_plan_wizard_views.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WishPlanWizardRules;

namespace {

const QString kAskingMessage = QStringLiteral("正在想几个要问你的问题…");
const QString kPlanningMessage = QStringLiteral("正在为你排计划…");

// The message is taken by value because the coroutine keeps running after the call expression,
// when a referenced string might be gone. Pressing the button and dismissing the dialog have the
// same effect, so the answer is ignored.
QCoro::Task<void> showRefusal(QWidget* context, QString message)
{
    const QList<DialogChoice> choices{{QStringLiteral("知道了"), QStringLiteral("ok"), QStringLiteral("filled")}};
    const std::optional<QString> answer =
        co_await showChoiceDialog(context, QStringLiteral("这个心愿没法排计划"), message, choices);
    (void)answer;
}

// "加一件事": which kind of task; none when the sheet was dismissed.
QCoro::Task<std::optional<PlanTaskKind>> pickTaskKind(QWidget* context)
{
    const AppSheet::Builder build = [](AppSheet& sheet) -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("addTaskSheet"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 16, 12, 16);
        column->setSpacing(4);
        const QColor color = currentTheme().scheme.onSurfaceVariant;
        auto* routine = new SheetListRow(new IconBox(WishIcons::icon(WishIcon::repeatCalendar, color), 24),
                                         QStringLiteral("重复做的事"), QStringLiteral("每天、每周几或每月某日，到点提醒"));
        auto* item = new SheetListRow(new IconBox(WishIcons::icon(WishIcon::checkBox, color), 24),
                                      QStringLiteral("做一次的事"), QStringLiteral("排在某一天"));
        column->addWidget(routine);
        column->addWidget(item);
        // The sheet is the context object of the connection, so the slot is cut off when the sheet
        // is destroyed and the captured reference is not used after that.
        QObject::connect(routine, &SheetListRow::clicked, &sheet,
                         [&sheet] { sheet.closeWith(int(PlanTaskKind::routine)); });
        QObject::connect(item, &SheetListRow::clicked, &sheet, [&sheet] { sheet.closeWith(int(PlanTaskKind::item)); });
        return box;
    };
    const std::optional<QVariant> chosen = co_await showAppEditorSheet(context, build);
    if (!chosen)
        co_return std::nullopt;
    // Reverses the int conversion of the two slots above, which are the only values this builder
    // closes the sheet with.
    co_return PlanTaskKind(chosen->toInt());
}

} // namespace

// Given a pending plan, the page opens directly on the preview and skips the other steps.
// m_openedOnPending remembers this, because m_pending is also filled later by a fresh plan, and
// _confirmLeave must tell the two cases apart.
WishPlanWizardScreen::WishPlanWizardScreen(AppState& state, WishPlanApi* api, QString wishId,
                                           std::optional<PlanAiStatus> status, std::optional<PendingPlan> pending,
                                           QWidget* parent)
    : QWidget(parent), m_state(&state), m_api(api), m_wishId(std::move(wishId)), m_status(std::move(status)),
      m_openedOnPending(pending.has_value()), m_step(pending ? Step::preview : Step::conditions),
      m_pending(std::move(pending))
{
    setObjectName(QStringLiteral("wish_plan_wizard:") + m_wishId);
    // The promise is started before anything can close the page, so that whoever waits on its
    // future sees a running operation until a result is added.
    m_promise.start();
    if (const std::optional<LifeGoal> wish = _wish()) {
        // The wish's own date becomes the preselected deadline only when it can be used; otherwise
        // m_deadline keeps its initial value.
        if (targetUsable(state.lifeGoalTargetDate(*wish), LogicalDay::today()))
            m_deadline = WizardDeadline::wishAge;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(content);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 8, 0);
    barRow->setSpacing(6);
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("wizardClose"));
    m_close->setFixedSize(40, 40);
    m_close->setIconSize(QSize(22, 22));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    barRow->addWidget(m_close);
    barRow->addWidget(m_title, 1);
    column->addWidget(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body, 1);
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));

    // QCoro tasks start when called and go on after the returned Task is dropped. The (void) casts
    // in this class rely on that.
    connect(m_close, &QToolButton::clicked, this, [this] { (void)requestLeave(); });
    connect(&state, &AppState::changed, this, &WishPlanWizardScreen::watchWish);
    // Views take icons and colours from the theme when they are built, so a theme change needs a
    // full rebuild and not just a repaint.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &WishPlanWizardScreen::render);
    render();
}

// A page destroyed without closeWith, for example along with its parent, still completes the
// promise, so the waiting caller gets an empty id instead of waiting forever.
WishPlanWizardScreen::~WishPlanWizardScreen()
{
    if (!m_closed) {
        m_closed = true;
        m_promise.addResult(QString());
        m_promise.finish();
    }
}

// Looks the wish up anew on each call, so edits made elsewhere are seen at the next use. A missing
// state and a missing wish both give no value.
std::optional<LifeGoal> WishPlanWizardScreen::_wish() const
{
    return m_state ? m_state->lifeGoalById(m_wishId) : std::nullopt;
}

bool WishPlanWizardScreen::wishGone() const
{
    return !_wish().has_value();
}

// Returns the wish's date only if targetUsable accepts it for the given day. The caller passes
// today in, so that this check and the caller's own calculation use the same day.
std::optional<QDate> WishPlanWizardScreen::usableWishTarget(QDate today) const
{
    std::optional<QDate> wishTarget;
    if (const std::optional<LifeGoal> wish = _wish(); wish && m_state) {
        wishTarget = m_state->lifeGoalTargetDate(*wish);
        if (!targetUsable(wishTarget, today))
            wishTarget.reset();
    }
    return wishTarget;
}

QDate WishPlanWizardScreen::_targetDate() const
{
    const QDate today = LogicalDay::today();
    return targetDate(m_deadline, today, usableWishTarget(today), m_customDate);
}

// Counterpart of _targetDate for what leaves the device: the requests are built from this date,
// while the stored plan keeps the one from _targetDate. Mixing them up would send the exact date
// or store the altered one.
QDate WishPlanWizardScreen::_sentTargetDate() const
{
    const QDate today = LogicalDay::today();
    return sentTargetDate(m_deadline, today, usableWishTarget(today), m_customDate);
}

QList<PlanAnswer> WishPlanWizardScreen::_answers() const
{
    return answers(m_questions, m_chosen, m_typed);
}

QStringList WishPlanWizardScreen::preferredSlots() const
{
    return orderedSlots(m_slots);
}

// This accessor and the three after it return null whenever the current view belongs to another
// step or there is none, so they also serve as a test of what is on screen.
WishPlanConditionsView* WishPlanWizardScreen::conditionsView() const
{
    return qobject_cast<WishPlanConditionsView*>(m_view.data());
}

WishPlanQuestionsView* WishPlanWizardScreen::questionsView() const
{
    return qobject_cast<WishPlanQuestionsView*>(m_view.data());
}

WishPlanWorkingView* WishPlanWizardScreen::workingView() const
{
    return qobject_cast<WishPlanWorkingView*>(m_view.data());
}

WishPlanPreviewView* WishPlanWizardScreen::previewView() const
{
    return qobject_cast<WishPlanPreviewView*>(m_view.data());
}

// The message is kept only for the working step and cleared for the others. It lives in a member
// because a theme change during the wait makes render build the working view again.
void WishPlanWizardScreen::setStep(Step step, const QString& message)
{
    m_step = step;
    m_workingMessage = step == Step::working ? message : QString();
    render();
}

void WishPlanWizardScreen::watchWish()
{
    // Only the disappearance of the wish changes the page; everything else it reads on demand.
    if (wishGone() && !m_goneLabel)
        render();
}

// Replaces the whole view from the members, so they must be up to date before the call. It may run
// from a slot of the very view it replaces, as when a card's remove button leads to removeTask.
void WishPlanWizardScreen::render()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.titleLarge.font());
    m_close->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurface));
    if (m_view) {
        // Deleting at once would destroy the sender in the middle of its signal. deleteLater waits
        // for the event loop, and hiding keeps the old view from showing next to the new one until
        // then.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = nullptr;
    const std::optional<LifeGoal> wish = _wish();
    // A missing wish overrides every step. The close button is shown again because the working
    // step may have hidden it, and the label is created only once however often render runs.
    if (!wish) {
        m_title->setText(QStringLiteral("帮我规划"));
        m_close->setVisible(true);
        if (!m_goneLabel) {
            m_goneLabel = new QLabel(QStringLiteral("这个心愿已经不在了"), this);
            m_goneLabel->setObjectName(QStringLiteral("wishGone"));
            m_goneLabel->setAlignment(Qt::AlignCenter);
            m_goneLabel->setProperty("textRole", QStringLiteral("secondary"));
            m_body->addWidget(m_goneLabel, 1);
        }
        return;
    }
    m_title->setText(m_step == Step::preview ? QStringLiteral("计划预览") : QStringLiteral("帮我规划"));
    // Matches requestLeave, which refuses to leave during the working step while the wish exists.
    m_close->setVisible(m_step != Step::working);
    QWidget* view = nullptr;
    switch (m_step) {
    case Step::conditions: {
        auto* conditions = new WishPlanConditionsView(*wish, conditionValues(*wish), this);
        connect(conditions, &WishPlanConditionsView::deadlineChosen, this, &WishPlanWizardScreen::chooseDeadline);
        connect(conditions, &WishPlanConditionsView::customDateRequested, this, [this] { (void)_pickCustomDate(); });
        connect(conditions, &WishPlanConditionsView::budgetChosen, this, &WishPlanWizardScreen::chooseBudget);
        connect(conditions, &WishPlanConditionsView::slotToggled, this, &WishPlanWizardScreen::toggleSlot);
        connect(conditions, &WishPlanConditionsView::nextPressed, this, [this] { (void)_askQuestions(); });
        view = conditions;
        break;
    }
    case Step::questions: {
        auto* questions = new WishPlanQuestionsView(*wish, m_questions, m_chosen, m_typed, this);
        connect(questions, &WishPlanQuestionsView::generateRequested, this,
                [this](bool skip) { (void)_generate(skip); });
        view = questions;
        break;
    }
    case Step::working:
        view = new WishPlanWorkingView(m_workingMessage, this);
        break;
    case Step::preview: {
        // Without a pending plan there is nothing to show, and the function returns below with the
        // body left empty.
        if (!m_pending)
            break;
        auto* preview = new WishPlanPreviewView(*wish, *m_pending, LogicalDay::today(), m_adopting, this);
        connect(preview, &WishPlanPreviewView::editRequested, this, [this](int index) { (void)_editTask(index); });
        connect(preview, &WishPlanPreviewView::removeRequested, this, &WishPlanWizardScreen::removeTask);
        connect(preview, &WishPlanPreviewView::addRequested, this, [this](int phase) { (void)_addTask(phase); });
        connect(preview, &WishPlanPreviewView::adoptRequested, this, [this] { (void)_adopt(); });
        connect(preview, &WishPlanPreviewView::laterRequested, this, [this] { (void)requestLeave(); });
        view = preview;
        break;
    }
    }
    if (!view)
        return;
    m_view = view;
    m_body->addWidget(view, 1);
    view->show();
    // Does something only on the conditions step, since conditionsView() is null for the other
    // views.
    refreshConditions();
}

// Collects a snapshot for the conditions view from the members and the wish, with one reading of
// today for all date checks.
WizardConditions WishPlanWizardScreen::conditionValues(const LifeGoal& wish) const
{
    WizardConditions values;
    values.today = LogicalDay::today();
    values.deadline = m_deadline;
    values.customDate = m_customDate;
    values.weeklyBudget = m_weeklyBudget;
    values.freeSlots = m_slots;
    const std::optional<QDate> target = m_state ? m_state->lifeGoalTargetDate(wish) : std::nullopt;
    // Three cases come out of this: no target gives neither a date nor the passed flag, a usable
    // target gives the date, and a target that is present but unusable gives only the flag.
    const bool usable = targetUsable(target, values.today);
    values.wishTarget = usable ? target : std::nullopt;
    values.wishTargetPassed = target && !usable;
    values.targetAge = wish.targetAge;
    values.provider = m_status ? m_status->provider : QString();
    return values;
}

// Updates the existing view in place, so a click on a condition does not replace the widget being
// clicked.
void WishPlanWizardScreen::refreshConditions()
{
    WishPlanConditionsView* view = conditionsView();
    const std::optional<LifeGoal> wish = _wish();
    if (view && wish)
        view->setValues(conditionValues(*wish));
}

void WishPlanWizardScreen::chooseDeadline(WizardDeadline deadline)
{
    m_deadline = deadline;
    refreshConditions();
}

// Sets the date and the custom deadline together, so the custom choice made here always has a date
// behind it. An invalid date changes nothing.
void WishPlanWizardScreen::setCustomDate(QDate date)
{
    if (!date.isValid())
        return;
    m_customDate = date;
    m_deadline = WizardDeadline::custom;
    refreshConditions();
}

QCoro::Task<void> WishPlanWizardScreen::_pickCustomDate()
{
    QPointer<WishPlanWizardScreen> self(this);
    const QDate today = LogicalDay::today();
    // The picker offers a week from today up to ten years ahead, and the initial date is forced
    // into that range: a kept date three days ahead becomes one seven days ahead.
    const QDate first = today.addDays(7);
    const QDate last = today.addYears(10);
    // A custom date kept from an earlier day may lie before the first day offered now.
    const QDate initial = std::clamp(m_customDate.value_or(fallbackTarget(today)), first, last);
    const std::optional<QDate> picked =
        co_await showAppDatePicker(this, initial, first, last, QStringLiteral("打算哪天之前做到"));
    // A cancelled picker leaves the members alone. The values are still pushed to the view, so
    // that it shows the deadline that is actually in force.
    if (self && picked)
        self->setCustomDate(*picked);
    else if (self)
        self->refreshConditions();
}

void WishPlanWizardScreen::chooseBudget(int minutes)
{
    m_weeklyBudget = minutes;
    refreshConditions();
}

void WishPlanWizardScreen::toggleSlot(const QString& name)
{
    // remove() returns false when the name was not in the set, and only then is it inserted, which
    // makes the call a toggle.
    if (!m_slots.remove(name))
        m_slots.insert(name);
    refreshConditions();
}

// Asks the service for questions and moves to the questions step, or goes straight on to planning
// when it has none. The check for the working step stops a second request while one is running.
QCoro::Task<void> WishPlanWizardScreen::_askQuestions()
{
    const std::optional<LifeGoal> wish = _wish();
    QPointer<WishPlanApi> api = m_api;
    if (!wish || !api || m_step == Step::working)
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    const QDate today = LogicalDay::today();
    // Worded from the date the generate request carries, so an age deadline's birthday is not given away here either.
    const QString timeLeft = spanText(today, _sentTargetDate());
    setStep(Step::working, kAskingMessage);
    // The exception is stored because C++ does not allow co_await inside a catch handler, and
    // handling the failure has to wait for a dialog.
    std::exception_ptr failure;
    try {
        PlanQuestions reply = co_await api->questions(timeLeft, *wish);
        if (!self)
            co_return;
        m_questions = reply.questions;
        if (m_questions.isEmpty()) {
            // The step must leave working first, since _generate returns at once when it finds the
            // page in that step. It also makes the conditions the page to come back to if planning
            // fails.
            setStep(Step::conditions);
            co_await _generate();
            co_return;
        }
        setStep(Step::questions);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await handleFailure(failure, Step::conditions);
}

// Sends the request, stores the resulting plan and then shows it. Everything the request needs is
// read before the first wait, so later changes to the members do not alter it.
QCoro::Task<void> WishPlanWizardScreen::_generate(bool skipAnswers)
{
    const std::optional<LifeGoal> wish = _wish();
    QPointer<WishPlanApi> api = m_api;
    QPointer<AppState> state = m_state;
    if (!wish || !api || !state || m_step == Step::working)
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    // The page to return to after a failure has to be worked out now: m_step is overwritten with
    // working below, but whether there were questions is still known from the list.
    const Step back = m_questions.isEmpty() ? Step::conditions : Step::questions;
    PlanGenerateRequest request;
    // Skipping sends an empty list even if some answers were already chosen or typed.
    request.answers = skipAnswers ? QList<PlanAnswer>() : _answers();
    request.targetDate = _sentTargetDate();
    // The plan keeps the deadline's own date; only the request leaves the birthday out.
    const QDate target = _targetDate();
    request.preferredSlots = preferredSlots();
    request.today = LogicalDay::today();
    request.startDate = request.today;
    request.weeklyBudgetMinutes = m_weeklyBudget;
    request.busy = state->planBusyTable();
    const QString wishId = m_wishId;
    setStep(Step::working, kPlanningMessage);
    std::exception_ptr failure;
    try {
        PlanGenerateResult reply = co_await api->generate(*wish, request);
        // A draft that arrives after the page closed is not kept.
        if (!self || !state)
            co_return;
        PendingPlan pending;
        pending.wishId = wishId;
        pending.draft = reachingTarget(reply.draft, target);
        pending.startDate = draftStart(reply.draft);
        pending.targetDate = target;
        // Budget, slots and answers are copied from the request and not from the members, so the
        // stored plan records exactly what the draft was made from.
        pending.weeklyBudgetMinutes = request.weeklyBudgetMinutes;
        pending.preferredSlots = request.preferredSlots;
        pending.answers = request.answers;
        pending.savedAt = clockNow();
        pending.shiftedDays = 0;
        // Saved before it is shown: if the write throws, m_pending stays as it was and the page
        // goes back to the earlier step with an error.
        co_await state->savePendingPlan(pending);
        if (!self)
            co_return;
        m_pending = pending;
        setStep(Step::preview);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await handleFailure(failure, back);
}

// Common end of both service calls. The step is restored first, so the page is usable behind the
// error bar or dialog. A refusal is final and closes the page with an empty id; any other failure
// lets the user try again.
QCoro::Task<void> WishPlanWizardScreen::handleFailure(std::exception_ptr error, Step back)
{
    QPointer<WishPlanWizardScreen> self(this);
    setStep(back);
    // Carries the refusal text out of the catch block, because the dialog can only be awaited
    // after it.
    std::optional<QString> refusal;
    try {
        std::rethrow_exception(error);
    } catch (const WishPlanApiException& planError) {
        if (planError.isRefused())
            refusal = planError.message();
        else
            showErrorBar(this, planError.message());
    } catch (...) {
        // Any other failure (a storage write, say) leaves the page usable too.
        showErrorBar(this, errorTextOf(std::current_exception()));
    }
    if (!refusal)
        co_return;
    co_await showRefusal(this, *refusal);
    if (self)
        self->closeWith(QString());
}

// Writes the current pending plan to storage and reports a failure in an error bar without undoing
// the change on screen. It catches its own exceptions, so removeTask can start it and drop the
// task.
QCoro::Task<void> WishPlanWizardScreen::storePending()
{
    QPointer<AppState> state = m_state;
    if (!state || !m_pending)
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    // The coroutine works on its own copy, because the page and its m_pending may be gone or
    // changed while the write is running.
    const PendingPlan pending = *m_pending;
    try {
        co_await state->savePendingPlan(pending);
    } catch (...) {
        if (self && state)
            showErrorBar(self, errorTextOf(std::current_exception()));
    }
}

// Turns the draft into a real plan and closes the page with the new plan's id. The checks come
// before m_adopting is set, so a warning leaves the page exactly as it was.
QCoro::Task<void> WishPlanWizardScreen::_adopt()
{
    const std::optional<LifeGoal> wish = _wish();
    QPointer<AppState> state = m_state;
    if (!wish || !state || !m_pending || m_adopting)
        co_return;
    if (m_pending->draft.tasks.isEmpty()) {
        showWarningBar(this, QStringLiteral("计划里一件事都没有了，至少留一件"));
        co_return;
    }
    if (!state->canRunAnotherPlan()) {
        showWarningBar(this, QStringLiteral("同时进行的计划已经有 3 个了，先暂停或结束一个"));
        co_return;
    }
    QPointer<WishPlanWizardScreen> self(this);
    // From here the buttons are disabled and requestLeave refuses to close. Each path that keeps
    // the page open must therefore clear the flag and render again, or the user would be stuck.
    m_adopting = true;
    render();
    const PendingPlan pending = *m_pending;
    const QString wishId = m_wishId;
    std::exception_ptr failure;
    try {
        WishPlan plan =
            co_await state->adoptWishPlan(pending.answers, pending.draft, pending.preferredSlots,
                                          draftStart(pending.draft), adoptTarget(pending), pending.weeklyBudgetMinutes,
                                          *wish);
        if (plan.id.isEmpty()) {
            // Refused (the state says why): the draft stays to adopt later.
            if (self) {
                m_adopting = false;
                render();
            }
            co_return;
        }
        // The pending plan is removed only after a non-empty id has come back, so a refused
        // adoption leaves the stored draft in place.
        if (state)
            co_await state->clearPendingPlan(wishId);
        if (self)
            self->closeWith(plan.id);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_adopting = false;
    render();
    showErrorBar(this, errorTextOf(failure));
}

// Opens the editor on a copy of the task and writes the result back into the draft. The index
// comes from a card and is checked against the current list before use.
QCoro::Task<void> WishPlanWizardScreen::_editTask(int taskIndex)
{
    if (!m_pending || taskIndex < 0 || taskIndex >= m_pending->draft.tasks.size() || wishGone())
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    const PlanDraftTask task = m_pending->draft.tasks.at(taskIndex);
    // Falls back to the first phase when no phase has the task's index. value(0) gives a default
    // phase instead of failing if the draft has no phases.
    PlanPhase phase = m_pending->draft.phases.value(0);
    for (const PlanPhase& candidate : std::as_const(m_pending->draft.phases)) {
        if (candidate.index == task.phase) {
            phase = candidate;
            break;
        }
    }
    const std::optional<PlanDraftTask> saved = co_await showPlanDraftTaskEditor(this, task, phase, false);
    if (!self || !saved || !m_pending)
        co_return;
    // The list may have changed while the sheet was open: the task is found again by its key.
    for (PlanDraftTask& candidate : m_pending->draft.tasks) {
        // If no key matches, for instance because the task was removed in the meantime, the edit
        // is dropped and the draft stays unchanged.
        if (candidate.key == saved->key) {
            candidate = *saved;
            break;
        }
    }
    render();
    co_await storePending();
}

// Two waits follow each other: the sheet for the kind, then the editor for the new task.
// Dismissing the sheet ends it with nothing changed.
QCoro::Task<void> WishPlanWizardScreen::_addTask(int phaseIndex)
{
    if (!m_pending || wishGone())
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    const std::optional<PlanTaskKind> kind = co_await pickTaskKind(this);
    if (!self || !kind || !m_pending)
        co_return;
    // Looked up after the sheet has closed, so the new task is built from the phase as it is now
    // and not as it was at the click.
    PlanPhase phase = m_pending->draft.phases.value(0);
    for (const PlanPhase& candidate : std::as_const(m_pending->draft.phases)) {
        if (candidate.index == phaseIndex)
            phase = candidate;
    }
    const qint64 micros = clockNow().toMicrosSinceEpoch();
    co_await _editNewTask(newDraftTask(*kind, phase, micros));
}

// The new task is held outside the draft while the editor is open, so cancelling needs no
// clean-up. It joins the list only when saved.
QCoro::Task<void> WishPlanWizardScreen::_editNewTask(PlanDraftTask task)
{
    if (!m_pending)
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    PlanPhase phase = m_pending->draft.phases.value(0);
    for (const PlanPhase& candidate : std::as_const(m_pending->draft.phases)) {
        if (candidate.index == task.phase)
            phase = candidate;
    }
    const std::optional<PlanDraftTask> saved = co_await showPlanDraftTaskEditor(this, task, phase, true);
    if (!self || !saved || !m_pending)
        co_return;
    // Appending at the end leaves the indexes of the existing tasks unchanged.
    m_pending->draft.tasks.append(*saved);
    render();
    co_await storePending();
}

// Removes by draft index and ignores an index that is out of range. Later tasks move down by one:
// removing 1 of four turns the old 2 and 3 into 1 and 2. The cards must be rebuilt right away, as
// their slots hold the old numbers.
void WishPlanWizardScreen::removeTask(int taskIndex)
{
    if (!m_pending || taskIndex < 0 || taskIndex >= m_pending->draft.tasks.size())
        return;
    m_pending->draft.tasks.removeAt(taskIndex);
    render();
    (void)storePending();
}

QCoro::Task<bool> WishPlanWizardScreen::_confirmLeave()
{
    // Asks only about a plan made during this visit. A plan the page was opened on, an earlier
    // step or a missing wish lets the user leave without a question.
    if (m_step != Step::preview || m_openedOnPending || wishGone())
        co_return true;
    const QList<DialogChoice> choices{{QStringLiteral("再看看"), QString()},
                                      {QStringLiteral("先不加"), QStringLiteral("leave"), QStringLiteral("filled")}};
    const std::optional<QString> answer = co_await showChoiceDialog(
        this, QStringLiteral("先不加入日程？"),
        QStringLiteral("排好的计划会在本机留 7 天，回来点「帮我规划」可以接着看，不用重新排。"), choices);
    // Only the presence of an answer counts, not which one: any answer that comes back is taken as
    // a wish to leave.
    co_return answer.has_value();
}

// Single way out for the close button, Esc and the later button. The working step blocks it unless
// the wish is gone, since then nothing else is left to do on the page.
QCoro::Task<void> WishPlanWizardScreen::requestLeave()
{
    if (m_closed || m_leaving || (m_step == Step::working && !wishGone()) || m_adopting)
        co_return;
    QPointer<WishPlanWizardScreen> self(this);
    // Stops a second dialog from opening when Esc or the close button is pressed again during the
    // question. It is cleared after the answer, so a user who stays can ask to leave later.
    m_leaving = true;
    const bool leave = co_await _confirmLeave();
    if (!self)
        co_return;
    m_leaving = false;
    if (leave)
        closeWith(QString());
}

// Completes the promise and leaves hiding or deleting the widget to others. The flag is set before
// the result is added, so a nested call stops at the check and the destructor does not add a
// second result.
void WishPlanWizardScreen::closeWith(const QString& planId)
{
    if (m_closed)
        return;
    m_closed = true;
    m_promise.addResult(planId);
    m_promise.finish();
}

void WishPlanWizardScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        (void)requestLeave();
        // Returning without the base call leaves the event accepted, so Esc does not travel on to
        // the parent, even when requestLeave refuses to leave.
        return;
    }
    QWidget::keyPressEvent(event);
}
