/*
 * Lets the user lighten, advance, pause or re-plan a wish plan from a sheet. rebuild() draws a
 * placeholder, a busy view or the options, depending on the plan, its review and m_busy; it runs
 * again on theme changes and on state changes that arrive while not busy. The buttons start
 * coroutines that write through AppState and then close the sheet. A re-plan first asks the
 * planning service, shows the differences and writes only once they are accepted. The coroutines
 * copy what they need and check guarded pointers after waiting.
 */
#include "plan_adjust_sheet.h"

#include "kit/controls/busy_spinner.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/plan_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_form_parts.h"
#include "kit/sheets/sheet_list_row.h"
#include "plan_diff_dialog.h"
#include "plans/birthday_free_request.h"
#include "plans/option_list_dialog.h"
#include "plans/wish_plan_engine.h"
#include "services/wish_plan_api.h"
#include "services/wish_plan_api_exception.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The texts are pointers to UTF-16 literals, which lets the table be constexpr; they become
// QStrings when the rows are built.
struct ModeRow {
    PlanAdjustMode mode;
    const char16_t* title;
    const char16_t* subtitle;
};

// This is the display order only. The buttons are stored by the mode's integer value, so the rows
// can be reordered here, but each value must be a valid index of m_options.
constexpr std::array<ModeRow, 4> kModes{{
    {PlanAdjustMode::replan, u"重新安排剩下的日子", u"目标日期和每周投入不变，把做不下去的换一换、挪一挪"},
    {PlanAdjustMode::extend, u"把目标延后", u"多留一些时间，节奏放缓"},
    {PlanAdjustMode::more, u"每周多投入一些", u"在原来的期限里把进度补回来"},
    {PlanAdjustMode::smaller, u"把目标缩小一点", u"期限和投入不变，先做到一个小一号的目标"},
}};

QIcon modeIcon(PlanAdjustMode mode, const QColor& color)
{
    switch (mode) {
    case PlanAdjustMode::replan:
        return LifeIcons::icon(LifeIcon::refresh, color);
    case PlanAdjustMode::extend:
        return ItemIcons::icon(ItemIcon::calendar, color);
    case PlanAdjustMode::more:
        return PlanIcons::icon(PlanIcon::trendingUp, color);
    case PlanAdjustMode::smaller:
        return PlanIcons::icon(PlanIcon::compress, color);
    }
    // Reached only for a value outside the enum; the caller then gets a null icon.
    return {};
}

// An empty role leaves the property unset, for a caller that sets the font itself, as the headline
// does.
QLabel* textLabelPlanAdjustSheet(const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("textRole", role);
    return label;
}

// The "调轻一点" box: a tinted panel around the proposed changes.
class LighterBox final : public QWidget {
public:
    explicit LighterBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The theme is read at each paint, so the box keeps no colour that could go stale.
        const AppThemeData& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = t.scheme.primaryContainer;
        fill.setAlphaF(0.5F);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// Feb 29 ten years on does not exist: the day before it then.
QDate sameDayYearsLater(QDate day, int years)
{
    // QDate does not adjust impossible dates: 29 February 2028 plus ten years is an invalid date,
    // so 28 February 2038 is returned. Other days of the year exist every year and pass through.
    const QDate later(day.year() + years, day.month(), day.day());
    return later.isValid() ? later : QDate(day.year() + years, day.month(), 28);
}

} // namespace

// The review may be empty, in which case rebuild() fetches one. The sheet may be null too; the
// closing buttons then go into the body.
PlanAdjustSheet::PlanAdjustSheet(AppState& state, QString planId, std::optional<PlanReview> review, AppSheet* sheet,
                                 QWidget* parent)
    : QWidget(parent), m_state(&state), m_planId(std::move(planId)), m_review(std::move(review)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("planAdjustSheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 20, 24, 24);
    // Changes that arrive while busy are not drawn at once. setBusy(false) rebuilds at the end and
    // so catches up with them.
    connect(&state, &AppState::changed, this, [this] {
        if (!m_busy)
            rebuild();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &PlanAdjustSheet::rebuild);
    rebuild();
}

// Offers only budgets above the current one. Whole hours are worded as hours: 120 minutes reads as
// 2 hours, while 90 stays in minutes. When no choice is larger the list is empty, and the dialog
// can only be dismissed.
QList<ListOption> PlanAdjustSheet::budgetOptions(int currentMinutes)
{
    QList<ListOption> out;
    for (int minutes : kBudgetChoices) {
        if (minutes <= currentMinutes)
            continue;
        const QString label = minutes % 60 == 0 ? QStringLiteral("每周 %1 小时").arg(minutes / 60)
                                                : QStringLiteral("每周 %1 分钟").arg(minutes);
        out.append({label, minutes});
    }
    return out;
}

// Gives null while the placeholder or busy view is showing, because rebuild() clears the array
// first.
QAbstractButton* PlanAdjustSheet::optionButton(PlanAdjustMode mode) const
{
    return m_options.at(size_t(mode));
}

// The flag and text are set before rebuild(), which chooses the body by them.
void PlanAdjustSheet::setBusy(bool busy, const QString& text)
{
    m_busy = busy;
    m_busyText = busy ? text : QString();
    rebuild();
}

// Tells the state whether a revision came from a weekly review or from the user opening the sheet
// at another time; both the lighter changes and a re-plan pass it on.
QString PlanAdjustSheet::revisionReason(const PlanReview& review) const
{
    return review.weekly ? QStringLiteral("review") : QStringLiteral("manual");
}

void PlanAdjustSheet::close()
{
    if (m_sheet)
        m_sheet->closeWith(true);
}

// Replaces the whole body instead of updating it. The order is fixed: retire the old body, forget
// its buttons, then choose the new content.
void PlanAdjustSheet::rebuild()
{
    // The old body may hold the button whose click led here: it goes once control is back in the loop.
    if (m_body) {
        // Deletion is deferred, so without hiding it the old body would still be visible beside
        // the new one until then.
        m_body->hide();
        m_layout->removeWidget(m_body);
        m_body->deleteLater();
    }
    // These point into the old body. Clearing them keeps the accessors from returning deleted
    // widgets when the new body has no such button.
    m_lighter = nullptr;
    m_advanceButton = nullptr;
    m_options.fill(nullptr);
    m_pauseButton = nullptr;
    m_dismissButton = nullptr;
    m_placeholder.clear();
    // The ways out sit in the sheet's footer while the options show; the busy and gone states have none.
    m_layout->setContentsMargins(24, 20, 24, 24);
    if (m_sheet && m_sheet->footer())
        m_sheet->setFooter(nullptr);

    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_layout->addWidget(m_body);

    // The plan is looked up afresh each time, so one removed elsewhere turns into the placeholder,
    // as does a state that is gone.
    const std::optional<WishPlan> plan = m_state ? m_state->wishPlanById(m_planId) : std::nullopt;
    if (!plan) {
        m_placeholder = QStringLiteral("这份计划已经不在了");
    } else {
        // A review describes one version of the plan. If it was made for version 3 and the plan is
        // now at 4, its figures and proposed changes no longer fit, so a new one is requested.
        if (!m_review || m_review->snapshot.plan.version != plan->version)
            m_review = m_state->planReview(m_planId, true);
        if (!m_review)
            m_placeholder = QStringLiteral("这份计划现在不能调整");
    }
    // Tested before the busy state, so a plan that disappears is reported even during a call.
    if (!m_placeholder.isEmpty()) {
        QLabel* label = textLabelPlanAdjustSheet(m_placeholder, QStringLiteral("bodyLarge"), m_body);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(120);
        column->addWidget(label);
        return;
    }
    // This view has no buttons, so no second action can be started from it while a call is
    // running.
    if (m_busy) {
        column->addSpacing(24);
        column->addWidget(new BusySpinner(36, m_body), 0, Qt::AlignHCenter);
        QLabel* text = textLabelPlanAdjustSheet(m_busyText, QStringLiteral("bodyLarge"), m_body);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        QLabel* hint = textLabelPlanAdjustSheet(QStringLiteral("大约半分钟，先别关掉。"), QStringLiteral("secondary"), m_body);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        column->addSpacing(24);
        return;
    }
    // A plan whose wish cannot be found still gets its options; the empty title just leaves out
    // that line.
    const std::optional<LifeGoal> wish = m_state->wishOfPlan(*plan);
    buildOptions(column, *m_review, wish ? wish->title : QString());
}

// Fills the column from the advice down to the closing buttons. The lighter box and the advance
// button appear only when the review calls for them; otherwise their pointers stay null.
void PlanAdjustSheet::buildOptions(QVBoxLayout* column, const PlanReview& review, const QString& wishTitle)
{
    const AppThemeData& theme = currentTheme();
    QLabel* title = textLabelPlanAdjustSheet(QStringLiteral("调整计划"), QStringLiteral("titleLarge"), m_body);
    column->addWidget(title);
    if (!wishTitle.isEmpty()) {
        QLabel* wish = textLabelPlanAdjustSheet(wishTitle, QStringLiteral("secondary"), m_body);
        // Keeps the wish title on one line, unlike the other labels here, which wrap.
        wish->setWordWrap(false);
        column->addWidget(wish);
    }
    QLabel* headline = textLabelPlanAdjustSheet(review.advice.headline, QString(), m_body);
    headline->setFont(AppTextRoles::bodyStrong(theme.text).font());
    column->addWidget(headline);
    for (const QString& reason : review.advice.reasons)
        column->addWidget(textLabelPlanAdjustSheet(QStringLiteral("· ") + reason, QStringLiteral("bodyMedium"), m_body));

    if (!review.changes.isEmpty()) {
        auto* box = new LighterBox(m_body);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(14, 12, 14, 12);
        lines->setSpacing(6);
        QLabel* heading = textLabelPlanAdjustSheet(QStringLiteral("调轻一点"), QStringLiteral("titleSmall"), box);
        lines->addWidget(heading);
        for (const PlanChange& change : review.changes)
            lines->addWidget(textLabelPlanAdjustSheet(change.line, QStringLiteral("bodyMedium"), box));
        m_lighter = new QPushButton(QStringLiteral("就这么调"), box);
        m_lighter->setCursor(Qt::PointingHandCursor);
        m_lighter->setMinimumHeight(40);
        lines->addWidget(m_lighter);
        // The review is captured by value, since a later rebuild can replace m_review. The
        // coroutine also takes it by value, so its copy survives the deletion of this button and
        // its handler.
        connect(m_lighter, &QPushButton::clicked, this, [this, review] { (void)_applyLighter(review); });
        column->addWidget(box);
    }
    if (review.advice.kind == PlanAdviceKind::advance) {
        m_advanceButton = new QPushButton(QStringLiteral("明天起进入下一阶段"), m_body);
        m_advanceButton->setProperty("variant", QStringLiteral("tonal"));
        m_advanceButton->setCursor(Qt::PointingHandCursor);
        m_advanceButton->setMinimumHeight(40);
        connect(m_advanceButton, &QPushButton::clicked, this, [this] { (void)_advance(); });
        column->addWidget(m_advanceButton);
    }

    column->addSpacing(4);
    column->addWidget(textLabelPlanAdjustSheet(QStringLiteral("让 AI 重新排"), QStringLiteral("titleSmall"), m_body));
    for (const ModeRow& row : kModes) {
        auto* icon = new QLabel;
        icon->setPixmap(modeIcon(row.mode, theme.scheme.primary).pixmap(22, 22));
        auto* chevron = new QLabel;
        chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.onSurfaceVariant).pixmap(18, 18));
        auto* option = new SheetListRow(icon, QString::fromUtf16(row.title), QString::fromUtf16(row.subtitle), chevron,
                                        m_body);
        m_options.at(size_t(row.mode)) = option;
        // The mode and review are copied, so the click uses the review that was on screen when the
        // row was built.
        connect(option, &SheetListRow::clicked, this, [this, mode = row.mode, review] { (void)_replan(mode, review); });
        column->addWidget(option);
    }
    column->addWidget(textLabelPlanAdjustSheet(QStringLiteral("重新排出来的方案会先给你看前后对比，确认了才生效。手动改过的任务不会被动。"),
                                QStringLiteral("secondary"), m_body));

    auto* actions = new QWidget(m_body);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    m_pauseButton = new QPushButton(QStringLiteral("先暂停计划"), actions);
    m_dismissButton =
        new QPushButton(review.weekly ? QStringLiteral("这周先这样") : QStringLiteral("先不调"), actions);
    for (QPushButton* button : {m_pauseButton, m_dismissButton}) {
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
    }
    row->addWidget(m_pauseButton);
    row->addStretch(1);
    row->addWidget(m_dismissButton);
    connect(m_pauseButton, &QPushButton::clicked, this, [this] { (void)_pause(); });
    connect(m_dismissButton, &QPushButton::clicked, this, [this] { (void)_dismiss(); });
    // With a sheet the buttons go through addActions(); without one they end the body, so pausing
    // and dismissing remain possible.
    if (m_sheet)
        SheetFormParts::addActions(m_layout, m_sheet, {actions});
    else
        column->addWidget(actions);
}

QCoro::Task<void> PlanAdjustSheet::_applyLighter(PlanReview review)
{
    QPointer<PlanAdjustSheet> self(this);
    // The window is noted before the wait, because the message appears after this sheet has closed
    // and may no longer exist.
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    const QString reason = revisionReason(review);
    // Writes exactly the changes listed in the box, since the review passed in is the one it was
    // drawn from.
    co_await state->applyPlanChanges(planId, review.changes, reason);
    if (self)
        self->close();
    // The undo handler holds only the guarded state and the plan id, because the bar can outlive
    // the sheet.
    if (messenger)
        showSuccessBar(messenger, QStringLiteral("计划调轻了一点"), QStringLiteral("撤销"), [state, planId] {
            if (state)
                (void)state->undoLastPlanRevision(planId);
        });
}

QCoro::Task<void> PlanAdjustSheet::_advance()
{
    QPointer<PlanAdjustSheet> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    const bool advanced = co_await state->advancePlanPhase(planId);
    // The sheet closes whether or not the phase moved on; the message with its undo appears only
    // if it did.
    if (self)
        self->close();
    if (advanced && messenger)
        showSuccessBar(messenger, QStringLiteral("明天起进入下一阶段"), QStringLiteral("撤销"), [state, planId] {
            if (state)
                (void)state->undoLastPlanRevision(planId);
        });
}

QCoro::Task<void> PlanAdjustSheet::_pause()
{
    QPointer<PlanAdjustSheet> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    co_await state->pauseWishPlan(planId);
    if (self)
        self->close();
    // Unlike the other changes this one offers no undo; the text tells the user to resume from the
    // plan.
    if (messenger)
        showInfoBar(messenger,
                    QStringLiteral("计划已暂停，计划里的事先不出现、不提醒。想继续时在计划里点「恢复」"));
}

QCoro::Task<void> PlanAdjustSheet::_dismiss()
{
    QPointer<PlanAdjustSheet> self(this);
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    // The review is marked as seen before the sheet closes, and the plan's tasks are not changed
    // from here.
    co_await state->markPlanReviewed(planId, true);
    if (self)
        self->close();
}

// The result is empty when the dialog is dismissed, and _replan() then stops before sending
// anything.
QCoro::Task<std::optional<int>> PlanAdjustSheet::_pickBudget(int currentMinutes)
{
    const QString title = QStringLiteral("每周多投入一些（现在 %1 分钟）").arg(currentMinutes);
    const QList<ListOption> options = budgetOptions(currentMinutes);
    co_return co_await showOptionListDialog(this, title, options);
}

// Runs in stages: look up the plan, ask for a date or budget if the mode needs one, call the
// service, show the differences, then write. Until the user accepts the differences the plan is
// left as it is, so stopping earlier needs no undo.
QCoro::Task<void> PlanAdjustSheet::_replan(PlanAdjustMode mode, PlanReview review)
{
    QPointer<PlanAdjustSheet> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    const std::optional<WishPlan> found = state ? state->wishPlanById(m_planId) : std::nullopt;
    if (!found)
        co_return;
    // This is the plan as it was at the click. The request is built from it, while the reply is
    // compared with the plan as it stands later.
    const WishPlan plan = *found;
    const std::optional<LifeGoal> wish = state->wishOfPlan(plan);
    WishPlanApi* api = sharedWishPlanApi();
    if (!wish || !api) {
        showInfoBar(messenger, QStringLiteral("暂时用不了，稍后再试"));
        co_return;
    }
    // Read once, so that the date limits, the request and the comparison share one day even if
    // midnight passes during a dialog or the call.
    const QDate today = LogicalDay::today();
    // An age deadline is the birthday: the service is told the birthday-free date, and what it plans to that
    // date comes back to the plan's own. The days 延后 offers count from it too, so none gives the birthday away.
    const QDate sent = BirthdayFreeRequest::sentTarget(plan.targetDate, state->lifeGoalTargetDate(*wish), today);
    PlanAdjustRequest request;
    request.today = today;
    request.mode = mode;
    if (mode == PlanAdjustMode::extend) {
        // Counts from today when the target has already passed. With today 10 March and a target
        // of 1 March, the earliest choice is 17 March and the proposed one 7 April.
        const QDate later = std::max(today, sent);
        const QDate first = later.addDays(7);
        const QDate initial = later.addDays(28);
        const QDate last = sameDayYearsLater(today, 10);
        const std::optional<QDate> picked =
            co_await showAppDatePicker(this, initial, first, last, QStringLiteral("把目标延后到哪天"));
        // Stops on a cancelled dialog and also when the sheet went away while it was open;
        // setBusy() below needs a living sheet.
        if (!picked || !self)
            co_return;
        request.newTargetDate = *picked;
    } else if (mode == PlanAdjustMode::more) {
        const std::optional<int> minutes = co_await _pickBudget(plan.weeklyBudgetMinutes);
        if (!minutes || !self)
            co_return;
        request.newWeeklyBudgetMinutes = *minutes;
    }
    const QString planId = m_planId;
    // Set only after the questions are answered, so a cancelled dialog leaves the options on
    // screen. The other two modes come straight here with no new date or budget.
    setBusy(true, QStringLiteral("正在重新排计划…"));

    // Whatever fails on the way (building the request, the call, reading the reply) returns the sheet to its
    // options with nothing changed and the reason in the error bar.
    std::optional<PlanAdjustResult> result;
    QStringList lines;
    bool targetChanged = false;
    bool budgetChanged = false;
    QString failure;
    try {
        request.tasks = state->planTaskSpecs(planId);
        request.stats = WishPlanEngine::statsPayload(review.snapshot);
        request.milestonesOverdue = WishPlanEngine::milestonesPayload(review.snapshot);
        request.feedback = WishPlanEngine::feedbackPayload(plan, clockNow());
        request.reasons = review.advice.reasons;
        request.busy = state->planBusyTable(planId);
        // The plan and the request are adapted together, so the service receives the same target
        // date in both.
        const BirthdayFreeRequest::AdjustCall call = BirthdayFreeRequest::sentAdjust(plan, request, sent);
        const PlanAdjustResult reply = co_await api->adjust(*wish, call.plan, call.request);
        // Brings the reply back to the plan's own target date before comparing; otherwise the
        // substitute date would show up as a change the user never asked for.
        result = BirthdayFreeRequest::reachingPlanTarget(reply, plan.targetDate, sent);
        if (self && state) {
            // The plan may have been edited during the call, so the differences are taken against
            // its current form. If it was deleted, the earlier copy stands in.
            const WishPlan current = state->wishPlanById(planId).value_or(plan);
            const PlanDraftDiff diff = WishPlanEngine::diffDraft(result->draft, state->planItems(planId), current,
                                                                 state->planRoutines(planId), today);
            targetChanged = result->targetDate != current.targetDate;
            budgetChanged = result->weeklyBudgetMinutes != current.weeklyBudgetMinutes;
            if (targetChanged)
                lines.append(QStringLiteral("目标日期改到 ") + result->targetDate.toString(QStringLiteral("yyyy年M月d日")));
            if (budgetChanged)
                lines.append(QStringLiteral("每周投入改为 %1 分钟").arg(result->weeklyBudgetMinutes));
            // Changes to the date and the budget come first in the list, followed by those to
            // tasks and routines.
            lines.append(diff.lines);
        }
    } catch (const WishPlanApiException& e) {
        // The text is kept rather than shown here, because the sheet must first be found alive and
        // returned to its options.
        failure = e.message();
    } catch (...) {
        failure = errorTextOf(std::current_exception());
    }
    // If the sheet was closed during the call, the reply is dropped without being applied.
    if (!self || !state)
        co_return;
    setBusy(false);
    // A failure without any text still ends here, since the result is empty then, and gets the
    // general message.
    if (!failure.isEmpty() || !result) {
        showErrorBar(messenger, failure.isEmpty() ? QStringLiteral("暂时用不了，稍后再试") : failure);
        co_return;
    }
    // No lines means the same date, the same budget and no differences in the draft, so nothing is
    // written and the sheet stays open.
    if (lines.isEmpty()) {
        showInfoBar(messenger, QStringLiteral("看了一遍，现在的安排已经合适，没有要改的"));
        co_return;
    }
    const QString summary = result->draft.summary;
    const bool adopted = co_await showPlanDiffDialog(this, summary, lines);
    // Declining returns to the options with the plan unchanged.
    if (!adopted || !self || !state)
        co_return;
    const QString reason = revisionReason(review);
    // The draft goes in together with its target date and weekly minutes, since it was planned for
    // those values.
    co_await state->applyPlanDraft(planId, result->draft, reason, result->targetDate, result->weeklyBudgetMinutes);
    if (self)
        self->close();
    if (messenger)
        showSuccessBar(messenger, QStringLiteral("计划已经按新的安排调整"), QStringLiteral("撤销"), [state, planId] {
            if (state)
                (void)state->undoLastPlanRevision(planId);
        });
}

QCoro::Task<void> showPlanAdjustSheet(QWidget* context, AppState& state, QString planId,
                                      std::optional<PlanReview> review)
{
    QPointer<AppState> guard(&state);
    // The builder owns copies of the id and review and a guarded state pointer, so it does not
    // depend on the caller's variables.
    const AppSheet::Builder build = [guard, planId, review](AppSheet& sheet) -> QWidget* {
        // The builder has to return a widget, so an empty one is given if the state is gone.
        if (!guard)
            return new QWidget;
        return new PlanAdjustSheet(*guard, planId, review, &sheet);
    };
    (void)co_await showAppEditorSheet(context, build, 0.88);
}
