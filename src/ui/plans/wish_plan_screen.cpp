/*
 * Draws one wish plan as a scrolling page and runs the dialogs and state calls behind its buttons.
 * A change in the state or the theme leads to rebuild(), which fetches the plan anew, gathers its
 * entries and figures into a PlanPageData and lets buildPage() stack the cards and sections.
 * Clicks start coroutines that await a dialog or a state operation; these do not patch widgets,
 * since the redraw comes from the state's changed signal. Any await can outlast the page, so the
 * coroutines keep guarded pointers and their own copy of the plan id, and check them again after
 * resuming.
 */
#include "wish_plan_screen.h"

#include "app/app_navigator.h"
#include "kit/controls/app_card.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/plan_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "kit/sheets/sheet_list_row.h"
#include "plan_adjust_sheet.h"
#include "plans/option_list_dialog.h"
#include "plans/plan_task_actions.h"
#include "plans/wish_plan_engine.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "wish_plan_cards.h"
#include "wish_plan_rows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Upper limit on the history rows drawn, counted from the newest revision; older ones stay in the
// plan but are not shown.
constexpr int kHistoryRows = 12;

// Weekdays count from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek() does. Any other number
// gives an empty string, so a caller's sentence simply loses its weekday: 3 gives "周三", 0 gives
// nothing.
QString weekdayLabel(int weekday)
{
    static const std::array<const char16_t*, 7> names{u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    return weekday >= 1 && weekday <= 7 ? QString::fromUtf16(names.at(size_t(weekday - 1))) : QString();
}

QLabel* mutedLabelWishPlanScreen(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("secondary"));
    label->setWordWrap(true);
    return label;
}

// A free function rather than a method, because it runs from the info bar after _abandon() has
// asked the page to close. The undo record is taken by value so that it lives in the coroutine
// frame while the restore is pending.
QCoro::Task<void> restoreAbandoned(QPointer<QWidget> messenger, AppState& state, PlanAbandonUndo undo)
{
    // The restore runs whether or not the window survives; the window matters just for the message
    // afterwards. No status means the plan was not restored, and a paused status means it came
    // back without becoming active.
    const std::optional<WishPlanStatus> status = co_await state.restoreAbandonedPlan(undo);
    if (!messenger)
        co_return;
    if (!status)
        showWarningBar(messenger, QStringLiteral("这个心愿已经有新的计划了，没法恢复这一份"));
    else if (*status == WishPlanStatus::paused)
        showInfoBar(messenger, QStringLiteral("同时进行的计划已满，这份计划先恢复成了暂停"));
    else
        showInfoBar(messenger, QStringLiteral("计划已恢复"));
}

} // namespace

// Matches the stored reason exactly. A reason not listed here, including an empty one, falls
// through to the label for a manual adjustment.
QString planRevisionLabel(const QString& reason)
{
    if (reason == u"created")
        return QStringLiteral("生成计划");
    if (reason == u"review")
        return QStringLiteral("体检后调整");
    if (reason == u"auto")
        return QStringLiteral("自动微调");
    if (reason == u"feedback")
        return QStringLiteral("按反馈调整");
    if (reason == u"advance")
        return QStringLiteral("提前进入下一阶段");
    if (reason == u"undo")
        return QStringLiteral("撤销");
    return QStringLiteral("手动调整");
}

WishPlanScreen::WishPlanScreen(AppState& state, QString planId, QWidget* parent)
    : ScrollPage(QStringLiteral("心愿计划"), 720, QMargins(20, 8, 20, 28), parent), m_state(&state),
      m_planId(std::move(planId))
{
    // Reads the member, since the planId parameter has already been moved from in the initializer
    // list.
    setObjectName(QStringLiteral("wish_plan:") + m_planId);
    // The menu belongs to the page bar and not to m_content, so it survives every rebuild and
    // merely gets new actions.
    m_menu = new ItemActionsMenu({}, false, QStringLiteral("更多"), pageBar());
    m_menu->setObjectName(QStringLiteral("planMenu"));
    pageBar()->addTrailingWidget(m_menu);
    connect(&state, &AppState::changed, this, &WishPlanScreen::rebuild);
    // Icons and card colours are picked from the current theme while the widgets are built, so a
    // theme change needs a full rebuild to reach them.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &WishPlanScreen::rebuild);
    // Must come after the menu exists, because rebuild() sets the menu's actions and visibility
    // without a null check.
    rebuild();
}

AppState* WishPlanScreen::state() const
{
    return m_state;
}

// Reads the plan afresh on each call, so the answer follows the current status and not what was
// last drawn. The order here is the order in the menu: a paused plan that counts as open gives
// "resume", "abandon". A missing plan or state gives an empty list.
QStringList WishPlanScreen::menuValues() const
{
    const std::optional<WishPlan> plan = m_state ? m_state->wishPlanById(m_planId) : std::nullopt;
    QStringList out;
    if (!plan)
        return out;
    if (plan->status == WishPlanStatus::active)
        out << QStringLiteral("adjust") << QStringLiteral("pause");
    if (plan->status == WishPlanStatus::paused)
        out << QStringLiteral("resume");
    if (plan->isOpen())
        out << QStringLiteral("abandon");
    return out;
}

void WishPlanScreen::rebuild()
{
    // A rebuild can be set off by a click on a button inside the old content, so that content is
    // hidden and taken out of the layout now but destroyed later from the event loop. Deleting it
    // at once could destroy the sender while its signal is still being delivered.
    if (m_content) {
        m_content->hide();
        column()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget(body());
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    column()->addWidget(m_content);
    // Cleared on every pass, so the placeholder text does not linger if the plan can be found
    // again.
    m_placeholder.clear();

    const std::optional<WishPlan> plan = m_state ? m_state->wishPlanById(m_planId) : std::nullopt;
    // Without a plan there is nothing to act on: the menu is emptied and hidden, and the early
    // return keeps the code below free to dereference plan and m_state.
    if (!plan) {
        m_placeholder = QStringLiteral("这份计划已经不在了");
        m_menu->setActions({});
        m_menu->hide();
        auto* label = new QLabel(m_placeholder, m_content);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(240);
        content->addWidget(label);
        return;
    }

    // The menu is rebuilt with the page, so it always offers what the plan's status allows now.
    static const QHash<QString, QString> labels{{QStringLiteral("adjust"), QStringLiteral("调整计划")},
                                                {QStringLiteral("pause"), QStringLiteral("暂停计划")},
                                                {QStringLiteral("resume"), QStringLiteral("恢复计划")},
                                                {QStringLiteral("abandon"), QStringLiteral("放弃计划")}};
    QList<ItemAction> entries;
    QPointer<WishPlanScreen> self(this);
    for (const QString& value : menuValues()) {
        // Each action captures its own copy of the value and a guarded page pointer, as the loop
        // variable is gone by the time it fires. The task can be dropped because QCoro coroutines
        // start at once and keep running without their Task object.
        entries.append({labels.value(value), QIcon(), [self, value] {
                            if (self)
                                (void)self->_onMenu(value);
                        }});
    }
    m_menu->setActions(entries);
    m_menu->setVisible(!entries.isEmpty());

    PlanPageData data{*plan, {}, {}, {}, {}};
    // The snapshot's day is preferred over the system date, so that the rows are judged against
    // the same day as the figures in the snapshot.
    const std::optional<PlanSnapshot> snapshot = m_state->planSnapshot(m_planId);
    data.today = snapshot ? snapshot->today : QDate::currentDate();
    // Entries are indexed by id so that a task can look up its item or routine directly. A task
    // whose entry is absent from these hashes has no row to show.
    for (const Item& item : m_state->planItems(m_planId))
        data.items.insert(item.id, item);
    for (const Routine& routine : m_state->planRoutines(m_planId))
        data.routines.insert(routine.id, routine);
    // Without a snapshot the stats stay empty, so code reading them by task key has to cope with a
    // missing key.
    if (snapshot) {
        for (const PlanTaskStat& stat : snapshot->taskStats)
            data.stats.insert(stat.task.key, stat);
    }
    // Only an active plan is reviewed. For any other status the review stays unset, and
    // buildPage() then adds no advice card.
    std::optional<PlanReview> review;
    if (plan->status == WishPlanStatus::active)
        review = m_state->planReview(m_planId, true);

    const std::optional<LifeGoal> wish = m_state->wishOfPlan(*plan);
    // The header needs a snapshot in any case, so one made from just the plan and the day stands
    // in when the state has none.
    content->addWidget(new PlanHeaderCard(*plan, wish, snapshot.value_or(PlanSnapshot(*plan, data.today)), review,
                                          m_content));
    buildPage(content, data, review);
}

// Fixes the order of the page from top to bottom: notices first, then the phases, settings,
// history and footer. Inside this method the column parameter hides the inherited column(), so
// widgets go into the layout of m_content, which the next rebuild discards, and not into the
// page's own layout.
void WishPlanScreen::buildPage(QVBoxLayout* column, const PlanPageData& data, const std::optional<PlanReview>& review)
{
    const WishPlan& plan = data.plan;
    if (plan.status == WishPlanStatus::active && plan.autoNoticeAt)
        column->addWidget(autoNotice(plan));
    if (review && review->advice.callsForAction())
        column->addWidget(adviceCard(plan, *review));
    if (plan.status == WishPlanStatus::paused)
        column->addWidget(pausedCard(plan));
    for (const PlanPhase& phase : plan.phases)
        column->addWidget(new PlanPhaseBlock(*this, data, phase, m_content));
    if (plan.isOpen())
        column->addWidget(settingsSection(plan));
    // historySection() returns null for a plan without revisions, and a null widget must not be
    // added to the layout.
    if (QWidget* history = historySection(plan))
        column->addWidget(history);
    column->addWidget(footer(plan));
}

// Tells the user that the plan was adjusted automatically, using the newest revision's summary as
// the explanation. With an empty history the card still appears, just without body text.
QWidget* WishPlanScreen::autoNotice(const WishPlan& plan)
{
    QStringList body;
    if (!plan.history.isEmpty())
        body << plan.history.last().summary;
    auto* card = new PlanNoticeCard(TodayIcons::icon(TodayIcon::tune, currentTheme().scheme.primary),
                                    QStringLiteral("计划自己调轻了一点"), body, std::nullopt, m_content);
    card->setObjectName(QStringLiteral("planAutoNotice"));
    QPointer<WishPlanScreen> self(this);
    // The undo button depends on the state's own answer, so it is not offered for a revision the
    // state would refuse to take back.
    if (m_state->canUndoPlanRevision(plan.id))
        connect(card->addButton(QStringLiteral("撤销")), &QPushButton::clicked, this, [self] {
            if (self)
                (void)self->_undo();
        });
    // The button does not hide the card itself. The card goes when a later rebuild finds
    // autoNoticeAt unset or the plan no longer active.
    connect(card->addButton(QStringLiteral("知道了")), &QPushButton::clicked, this, [self] {
        if (self && self->m_state)
            (void)self->m_state->markPlanReviewed(self->m_planId, false);
    });
    return card;
}

// One card with two forms. Wrap-up advice gets a flag, a button to mark the wish as achieved and
// one to extend the plan; all other advice gets the health icon and a single button to look at
// adjustments. The adjust button opens the same sheet in both forms.
QWidget* WishPlanScreen::adviceCard(const WishPlan& plan, const PlanReview& review)
{
    const bool wrapUp = review.advice.kind == PlanAdviceKind::wrapUp;
    const QColor accent = currentTheme().scheme.primary;
    const QIcon icon = wrapUp ? ItemIcons::icon(ItemIcon::flag, accent) : PlanIcons::icon(PlanIcon::healthSafety, accent);
    auto* card = new PlanNoticeCard(icon, review.advice.headline, review.advice.reasons, std::nullopt, m_content);
    card->setObjectName(QStringLiteral("planAdviceCard"));
    QPointer<WishPlanScreen> self(this);
    const std::optional<LifeGoal> wish = m_state->wishOfPlan(plan);
    // Offered just while the wish exists and is not yet achieved. _achieve() ends in a toggle, so
    // starting it for an achieved wish would take the mark away.
    if (wrapUp && wish && !wish->achievedAt)
        connect(card->addButton(QStringLiteral("圆梦了")), &QPushButton::clicked, this, [self] {
            if (self)
                (void)self->_achieve();
        });
    QPushButton* adjust = card->addButton(wrapUp ? QStringLiteral("还没有，延长计划") : QStringLiteral("看看怎么调"));
    // The review is captured by value because the reference points at a local of rebuild(), which
    // is long gone when the button is clicked. The sheet thus works from the same review the card
    // displays.
    connect(adjust, &QPushButton::clicked, this, [self, review] {
        if (self && self->m_state)
            (void)showPlanAdjustSheet(self, *self->m_state, self->m_planId, review);
    });
    return card;
}

QWidget* WishPlanScreen::pausedCard(const WishPlan& plan)
{
    QString title = QStringLiteral("计划暂停中");
    for (const PlanPause& pause : plan.pauses) {
        // A pause without an end is the one still running. With one pause closed on 5 March and
        // another open since 20 March, the title names 20 March. If no pause is open, the general
        // title set above stays.
        if (!pause.to) {
            title = QStringLiteral("计划从 ") + WishPlanEngine::md(pause.from) + QStringLiteral(" 起暂停");
            break;
        }
    }
    const AppThemeData& theme = currentTheme();
    auto* card = new PlanNoticeCard(PlanIcons::icon(PlanIcon::pauseCircle, theme.scheme.onSurfaceVariant), title,
                                    {QStringLiteral("计划里的事不出现在今日页，也不提醒；暂停的日子不算掉队。")},
                                    theme.scheme.surfaceContainerHigh, m_content);
    card->setObjectName(QStringLiteral("planPausedCard"));
    QPointer<WishPlanScreen> self(this);
    connect(card->addButton(QStringLiteral("恢复计划")), &QPushButton::clicked, this, [self] {
        if (self)
            (void)self->_resume();
    });
    return card;
}

QWidget* WishPlanScreen::settingsSection(const WishPlan& plan)
{
    auto* section = new QWidget(m_content);
    section->setObjectName(QStringLiteral("planSettings"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SectionHeader(QStringLiteral("体检与调整"), section));
    auto* card = new AppCard(section);
    auto* rows = new QVBoxLayout(card);
    rows->setSpacing(4);
    // The hour in this text is fixed; only the weekday comes from the plan. It is worded to match
    // the options in _pickReviewDay().
    auto* review = new SheetListRow(nullptr, QStringLiteral("每周体检"),
                                    weekdayLabel(plan.reviewWeekday) +
                                        QStringLiteral("晚上 8 点看看这周的进度，跟不上就提醒调整"),
                                    nullptr, card);
    review->setObjectName(QStringLiteral("planReviewDayRow"));
    QPointer<WishPlanScreen> self(this);
    connect(review, &SheetListRow::clicked, this, [self] {
        if (self)
            (void)self->_pickReviewDay();
    });
    rows->addWidget(review);
    auto* autoRow = new SwitchRow(QStringLiteral("自动微调"),
                                  plan.autoAdjust ? QStringLiteral("每周体检发现吃力时直接调轻一点（降一档频率、缩短时长、"
                                                                   "顺延没做的待办），改了会告诉你，可以撤销")
                                                  : QStringLiteral("关着：体检只给建议，由你决定调不调"),
                                  card);
    autoRow->setObjectName(QStringLiteral("planAutoRow"));
    // Set before toggled is connected, so showing the stored value cannot be mistaken for a user's
    // change and written back to the state.
    autoRow->setOn(plan.autoAdjust);
    connect(autoRow, &SwitchRow::toggled, this, [self](bool on) {
        if (self)
            (void)self->_toggleAuto(on);
    });
    rows->addWidget(autoRow);
    column->addWidget(card);
    return section;
}

// Lists revisions newest first and returns null when there are none, which the caller uses to
// leave out the whole section, heading included.
QWidget* WishPlanScreen::historySection(const WishPlan& plan)
{
    if (plan.history.isEmpty())
        return nullptr;
    auto* section = new QWidget(m_content);
    section->setObjectName(QStringLiteral("planHistory"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionHeader(QStringLiteral("调整记录"), section));
    const bool undoable = plan.isOpen() && m_state->canUndoPlanRevision(plan.id);
    QPointer<WishPlanScreen> self(this);
    // The index walks back from the end of the history while shown counts the rows. With 15
    // revisions it draws indexes 14 down to 3, which is 12 rows; with 3 revisions it stops after
    // index 0. The index has to be signed, or the test for i >= 0 would never fail.
    for (qsizetype i = plan.history.size() - 1, shown = 0; i >= 0 && shown < kHistoryRows; --i, ++shown) {
        const PlanRevision& revision = plan.history.at(i);
        auto* row = new QWidget(section);
        row->setObjectName(QStringLiteral("planRevisionRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* day = new QLabel(QStringLiteral("%1月%2日").arg(revision.at.date().month()).arg(revision.at.date().day()),
                               row);
        day->setProperty("textRole", QStringLiteral("labelMedium"));
        line->addWidget(day, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* label = new QLabel(planRevisionLabel(revision.reason) + QStringLiteral(" · 第 %1 版").arg(revision.version),
                                 row);
        label->setObjectName(QStringLiteral("revisionLabel"));
        texts->addWidget(label);
        if (!revision.summary.isEmpty())
            texts->addWidget(mutedLabelWishPlanScreen(revision.summary, row));
        line->addLayout(texts, 1);
        // Only the top row can carry the button, because the state takes back the last revision
        // and has no call here for an older one.
        if (shown == 0 && undoable) {
            auto* undo = new QPushButton(QStringLiteral("撤销"), row);
            undo->setObjectName(QStringLiteral("planHistoryUndo"));
            undo->setProperty("variant", QStringLiteral("text"));
            undo->setProperty("size", QStringLiteral("compact"));
            connect(undo, &QPushButton::clicked, this, [self] {
                if (self)
                    (void)self->_undo();
            });
            line->addWidget(undo, 0, Qt::AlignTop);
        }
        column->addWidget(row);
    }
    return section;
}

// Closes the page for every plan, whatever its status. The plan's summary gets a line only if
// there is one; the weekly minutes and start date are shown in any case.
QWidget* WishPlanScreen::footer(const WishPlan& plan)
{
    auto* box = new QWidget(m_content);
    box->setObjectName(QStringLiteral("planFooter"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    auto* tag = new AppTag(QStringLiteral("AI 生成，仅供参考"), box);
    tag->setIcon(ItemIcons::icon(ItemIcon::sparkle));
    column->addWidget(tag, 0, Qt::AlignLeft);
    if (!plan.summary.isEmpty())
        column->addWidget(mutedLabelWishPlanScreen(plan.summary, box));
    column->addWidget(mutedLabelWishPlanScreen(QStringLiteral("每周约 %1 分钟 · %2 开始")
                                     .arg(plan.weeklyBudgetMinutes)
                                     .arg(plan.startDate.toString(QStringLiteral("yyyy年M月d日"))),
                                 box));
    return box;
}

// Looks for the nearest AppNavigator among the parents and asks to go back only if this page is on
// top of it. If another page has been opened above, nothing happens, since going back would close
// that one instead. A page outside any navigator is left alone too.
void WishPlanScreen::closePage()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w)) {
            if (navigator->top() == this)
                emit backRequested();
            return;
        }
    }
}

// Carries out a menu entry by the value that menuValues() gave it; an unknown value does nothing.
// The value is a by-value parameter so that the coroutine owns it across its awaits.
QCoro::Task<void> WishPlanScreen::_onMenu(QString value)
{
    QPointer<WishPlanScreen> self(this);
    // Messages are shown on the top-level window and not on the page, so they can still appear
    // after the page has closed.
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    if (value == u"adjust") {
        co_await showPlanAdjustSheet(this, *state, planId);
    } else if (value == u"pause") {
        co_await state->pauseWishPlan(planId);
        if (messenger)
            showInfoBar(messenger, QStringLiteral("计划已暂停，计划里的事先不出现、不提醒"));
    } else if (value == u"resume") {
        co_await _resume();
    } else if (value == u"abandon") {
        co_await _abandon();
    }
}

// Asks before taking back the newest revision. The history button and the automatic notice both
// lead here, so they share the same question and result message.
QCoro::Task<void> WishPlanScreen::_undo()
{
    QPointer<WishPlanScreen> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    const std::optional<WishPlan> plan = state ? state->wishPlanById(m_planId) : std::nullopt;
    if (!plan || plan->history.isEmpty())
        co_return;
    // Refers into the local copy of the plan held by the coroutine, not into the state, so a
    // change in the state cannot invalidate it.
    const PlanRevision& newest = plan->history.last();
    const QString message = planRevisionLabel(newest.reason) + QStringLiteral("：") + newest.summary +
                            QStringLiteral("\n\n撤销后，这次改过的任务恢复成之前的样子。");
    // Taken before the dialog: the page may be gone when it answers.
    const QString planId = m_planId;
    const bool confirmed =
        co_await showDangerConfirmDialog(this, message, QStringLiteral("撤销这次调整？"), QStringLiteral("撤销调整"));
    // The state is checked again because it may have been destroyed while the dialog was open.
    if (!confirmed || !state)
        co_return;
    const bool undone = co_await state->undoLastPlanRevision(planId);
    if (undone && messenger)
        showInfoBar(messenger, QStringLiteral("已撤销，计划回到了调整之前"));
}

// Resumes the plan and, if the remaining schedule looks hard to keep, offers the adjust sheet
// straight away. Shared by the menu entry and the button on the paused card.
QCoro::Task<void> WishPlanScreen::_resume()
{
    QPointer<WishPlanScreen> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    const bool resumed = co_await state->resumeWishPlan(planId);
    // A refused resume is reported as the limit on plans running at once, and the plan is left for
    // the user to retry later.
    if (!resumed) {
        if (messenger)
            showWarningBar(messenger, QStringLiteral("同时进行的计划已经有 3 个了，先暂停或结束一个"));
        co_return;
    }
    // The follow-up dialog needs the page as its parent, so a page that has gone ends the flow
    // here, with the resume already done.
    if (!self || !state)
        co_return;
    const std::optional<PlanSnapshot> snapshot = state->planSnapshot(planId);
    if (!snapshot) {
        showInfoBar(messenger, QStringLiteral("计划已恢复"));
        co_return;
    }
    // One of three signs is enough: the end date has passed, the pace is behind, or fewer than 14
    // days remain. With 13 days left the question is asked even at a good pace; with exactly 14
    // the other two decide.
    const bool tight = snapshot->today > snapshot->plan.endDate() || snapshot->pace == PlanPace::behind ||
                       snapshot->daysLeft() < 14;
    if (!tight) {
        showInfoBar(messenger, QStringLiteral("计划已恢复"));
        co_return;
    }
    const QList<DialogChoice> choices{
        {QStringLiteral("先按原来的"), QString(), QStringLiteral("text")},
        {QStringLiteral("看看怎么调"), QStringLiteral("adjust"), QStringLiteral("filled")},
    };
    const std::optional<QString> answer = co_await showChoiceDialog(
        this, QStringLiteral("计划已恢复"),
        QStringLiteral("停了一段时间，按剩下的日子原来的安排可能有点紧。要不要重新排一下？"), choices);
    // A dismissed dialog holds no value and compares unequal to the text, so no separate check is
    // needed before the comparison.
    if (answer == u"adjust" && self && state)
        co_await showPlanAdjustSheet(self, *state, planId);
}

// Ends the plan after asking what should happen to the routines and items it created, then closes
// the page and leaves an info bar from which the step can be undone.
QCoro::Task<void> WishPlanScreen::_abandon()
{
    QPointer<WishPlanScreen> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    const std::optional<WishPlan> plan = state ? state->wishPlanById(m_planId) : std::nullopt;
    if (!plan)
        co_return;
    // The wish may no longer exist. The question is then still asked, with nothing between the
    // title's quotation marks.
    const std::optional<LifeGoal> wish = state->wishOfPlan(*plan);
    const QList<DialogChoice> choices{
        {QStringLiteral("取消"), QString(), QStringLiteral("text")},
        {QStringLiteral("保留，变成普通事项"), QStringLiteral("keep"), QStringLiteral("text")},
        {QStringLiteral("一起删除"), QStringLiteral("delete"), QStringLiteral("danger")},
    };
    const QString message = QStringLiteral("心愿「") + (wish ? wish->title : QString()) +
                            QStringLiteral("」本身不受影响，以后还可以重新规划。\n计划排出来的例行和待办怎么处理？");
    // Taken before the dialog: the page may be gone when it answers.
    const QString planId = m_planId;
    const std::optional<QString> answer =
        co_await showChoiceDialog(this, QStringLiteral("放弃这份计划？"), message, choices);
    if (!answer || !state)
        co_return;
    const bool deleteEntries = *answer == u"delete";
    const std::optional<PlanAbandonUndo> undo = co_await state->abandonWishPlan(planId, deleteEntries);
    // Closing comes after the state call, and the code below works without the page: it uses the
    // window, the guarded state and local values.
    if (self)
        self->closePage();
    if (!messenger)
        co_return;
    InfoBarOptions options;
    // Ten seconds, during which the undo action below stays within reach.
    options.durationMs = 10'000;
    if (undo) {
        options.actionLabel = QStringLiteral("撤销");
        // The bar outlives both this coroutine and the page, so the callback owns a copy of the
        // undo record and holds guarded pointers to the state and window. Capturing the page here
        // would leave the undo useless once it has closed.
        options.onAction = [state, messenger, record = *undo] {
            if (state)
                (void)restoreAbandoned(messenger, *state, record);
        };
    }
    showInfoBar(messenger,
                deleteEntries ? QStringLiteral("计划已放弃，计划里的事进了回收站")
                              : QStringLiteral("计划已放弃，正在做的事保留成了普通例行和待办"),
                options);
}

// Marks the plan's wish as achieved after a confirmation. It works on the wish and not on the
// plan, and stops early if either cannot be found.
QCoro::Task<void> WishPlanScreen::_achieve()
{
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    const std::optional<WishPlan> plan = state ? state->wishPlanById(m_planId) : std::nullopt;
    const std::optional<LifeGoal> wish = plan ? state->wishOfPlan(*plan) : std::nullopt;
    if (!wish)
        co_return;
    const bool go = co_await confirmAchieveWish(this, *state, *wish);
    if (!go || !state)
        co_return;
    const QString wishId = wish->id;
    // The wish held here is a copy taken before the toggle, so its title is still at hand for the
    // message whatever the state does with the original.
    co_await state->toggleLifeGoalAchieved(wishId);
    if (messenger)
        showSuccessBar(messenger, QStringLiteral("恭喜圆梦！「") + wish->title + QStringLiteral("」已移入已圆梦"));
}

// Records the feedback first and then reacts: "easy" is just acknowledged, as it waits for the
// next adjustment, while every other kind opens the adjust sheet at once. The task is passed by
// value because a rebuild during the await can discard the data it came from.
QCoro::Task<void> WishPlanScreen::_feedback(PlanTask task, PlanFeedbackKind kind)
{
    QPointer<WishPlanScreen> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    co_await state->addPlanFeedback(planId, task.key, kind);
    if (!self || !state)
        co_return;
    if (kind == PlanFeedbackKind::easy)
        showInfoBar(messenger, QStringLiteral("记下了。下次调整计划时会把它加一点量"));
    else
        co_await showPlanAdjustSheet(self, *state, planId);
}

// Sends the new switch value and leaves the weekday argument empty; _pickReviewDay() does the
// reverse, so each changes one setting. The row's explanatory text follows with the next rebuild.
QCoro::Task<void> WishPlanScreen::_toggleAuto(bool on)
{
    QPointer<AppState> state(m_state);
    if (!state)
        co_return;
    const QString planId = m_planId;
    co_await state->updateWishPlanSettings(planId, on, std::nullopt);
}

QCoro::Task<void> WishPlanScreen::_pickReviewDay()
{
    QPointer<AppState> state(m_state);
    const std::optional<WishPlan> plan = state ? state->wishPlanById(m_planId) : std::nullopt;
    if (!plan)
        co_return;
    QList<ListOption> options;
    // Each option carries its weekday number, 1 to 7, as its value, so the pick goes to the state
    // without translation. The plan's present weekday is passed along as the current choice.
    for (int weekday = 1; weekday <= 7; ++weekday)
        options.append({weekdayLabel(weekday) + QStringLiteral(" 晚上 8 点"), weekday});
    // Taken before the dialog: the page may be gone when it answers.
    const QString planId = m_planId;
    const std::optional<int> picked =
        co_await showOptionListDialog(this, QStringLiteral("每周哪天体检"), options, plan->reviewWeekday);
    // Closing the dialog without a pick leaves the setting alone. The page itself is not needed
    // past this point, so just the state is checked.
    if (!picked || !state)
        co_return;
    co_await state->updateWishPlanSettings(planId, std::nullopt, *picked);
}
