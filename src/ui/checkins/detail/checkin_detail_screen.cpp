/*
 * Loads one goal for one month at a time and draws the whole page from what it holds. _load asks
 * for m_month and stores the reply in m_detail; render then picks the loading, error or detail
 * view and, for the last, throws the cards away and builds new ones. The month buttons and member
 * taps change m_month or m_viewed and come back through render. m_month and the month inside
 * m_detail differ while a new month is on its way, so code that reads days must go through
 * shownMonthDetail.
 */
#include "checkin_detail_screen.h"

#include "app/app_objects.h"
#include "app/app_pages.h"
#include "app/page_route.h"
#include "auth/auth_service.h"
#include "checkin_detail_calendar.h"
#include "checkin_detail_check_card.h"
#include "checkin_detail_header.h"
#include "checkin_detail_invite.h"
#include "checkin_detail_members.h"
#include "checkin_detail_texts.h"
#include "checkins/tab/checkin_page_states.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/goal_badge.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/focus_config.h"
#include "services/checkin_exception.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kMaxColumnWidth = 720;

// Drawn at 48 pixels and shown at 22, which leaves enough detail for a screen scaled by two. The
// colour is baked in, so render makes the icon again after a theme change.
QIcon shareIcon(const QColor& color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintShare(p, QRectF(0, 0, 48, 48), color);
    return QIcon(pixmap);
}

} // namespace

// The three guarded pointers are read from m_deps, not from the moved parameter, which works
// because m_deps is declared before them and is therefore initialised first.
CheckinDetailScreen::CheckinDetailScreen(QString goalId, CheckinDetailDeps deps, QWidget* parent)
    : QWidget(parent), m_goalId(std::move(goalId)), m_deps(std::move(deps)), m_checkins(m_deps.checkins),
      m_appState(m_deps.appState), m_focusTimer(m_deps.focusTimer), m_month(checkinMonthKey(LogicalDay::today()))
{
    setObjectName(QStringLiteral("checkin_detail:") + m_goalId);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::checkin, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("打卡详情"), content);
    m_share = new QToolButton(m_bar);
    m_share->setObjectName(QStringLiteral("detailShare"));
    m_share->setToolTip(QStringLiteral("分享海报"));
    m_share->setAccessibleName(m_share->toolTip());
    m_share->setAutoRaise(true);
    m_share->setIconSize(QSize(22, 22));
    m_share->setCursor(Qt::PointingHandCursor);
    m_bar->addTrailingWidget(m_share);
    m_menu = new ItemActionsMenu({}, false, QStringLiteral("更多"), m_bar);
    m_menu->setObjectName(QStringLiteral("detailMenu"));
    m_bar->addTrailingWidget(m_menu);
    // The spinner shares the end of the bar with the share button and the menu; setClosing shows
    // it while it hides those two.
    m_busy = new BusySpinner(22, m_bar);
    m_busy->setObjectName(QStringLiteral("detailBusy"));
    m_busy->hide();
    m_bar->addTrailingWidget(m_busy);
    column->addWidget(m_bar);

    auto* body = new QWidget(content);
    m_body = body;
    m_stack = new QStackedLayout(body);
    m_loadingView = makeCheckinLoadingView(body);
    m_stack->addWidget(m_loadingView);
    m_errorView = makeCheckinErrorView(body, &m_errorText, &m_retry);
    m_stack->addWidget(m_errorView);
    m_scroll = new QScrollArea(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 8, 16, 32);
    auto* list = new QWidget(page);
    list->setMaximumWidth(kMaxColumnWidth);
    centre->addWidget(list, 1);
    m_column = new QVBoxLayout(list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // These two are made once and live as long as the page. They are in no layout yet:
    // rebuildCards inserts them when the goal calls for them, and clearCards takes them out
    // without deleting them.
    m_checkCard = new CheckinDetailCheckCard(list);
    m_focusButton = new CheckinDetailFocusButton(list);
    m_scroll->setWidget(page);
    m_stack->addWidget(m_scroll);
    column->addWidget(body, 1);

    connect(m_bar, &PageBar::backRequested, this, &CheckinDetailScreen::backRequested);
    connect(m_retry, &QPushButton::clicked, this, [this] { (void)_load(); });
    connect(m_share, &QToolButton::clicked, this, [this] { (void)_showShareChooser(); });
    connect(m_checkCard, &CheckinDetailCheckCard::checkRequested, this, [this] { (void)_toggleCheck(); });
    connect(m_checkCard, &CheckinDetailCheckCard::noteRequested, this, [this] { (void)_editTodayNote(); });
    connect(m_focusButton, &CheckinDetailFocusButton::clicked, this, &CheckinDetailScreen::_startFocus);
    // A theme change goes through the full render because the cards and icons receive their
    // colours when they are built.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinDetailScreen::render);
    if (m_focusTimer)
        connect(m_focusTimer, &FocusTimerState::changed, this, &CheckinDetailScreen::refreshFocusButton);
    // m_loading starts as true, so the first render shows the loading view.
    render();
    (void)_load();
}

CheckinDetailScreen::~CheckinDetailScreen() = default;

CheckinDetailDeps CheckinDetailScreen::rootDeps()
{
    const AppObjects& objects = appObjects();
    CheckinDetailDeps deps;
    deps.checkins = objects.checkinState;
    deps.appState = objects.appState;
    deps.focusTimer = objects.focusTimer;
    // Held weakly, because the function below may outlive the service; it then answers with an
    // empty id, as it does when nobody is signed in.
    QPointer<AuthService> auth = objects.authService;
    deps.myUserId = [auth]() -> QString {
        if (!auth || !auth->currentUser())
            return {};
        return auth->currentUser()->id;
    };
    return deps;
}

QCoro::Task<bool> CheckinDetailScreen::open(QWidget* context, QString goalId, std::optional<CheckinDetailDeps> deps)
{
    // Given dependencies build the page directly; otherwise the route supplies it as a plain
    // widget, hence the cast below.
    QWidget* page = deps ? new CheckinDetailScreen(goalId, std::move(*deps)) : AppPages::checkinDetail(goalId);
    // Noted as it happens, so the answer holds however the page leaves.
    auto changed = std::make_shared<bool>(false);
    // The flag is shared between this coroutine and the connection, so it can still be read after
    // the page is destroyed. The page is also the connection's context, which ends the connection
    // with it.
    if (auto* detail = qobject_cast<CheckinDetailScreen*>(page))
        connect(detail, &CheckinDetailScreen::changedSet, detail, [changed] { *changed = true; });
    co_await pushPageAndWait(context, page);
    co_return *changed;
}

QString CheckinDetailScreen::view() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_loadingView)
        return QStringLiteral("loading");
    return current == m_errorView ? QStringLiteral("error") : QStringLiteral("detail");
}

QString CheckinDetailScreen::_myUserId() const
{
    return m_deps.myUserId ? m_deps.myUserId() : QString();
}

// Returns a copy, so the result stays usable after a later load replaces m_detail. Empty when
// there is no detail yet or the id is not among the members.
std::optional<CheckinMember> CheckinDetailScreen::_memberOf(const QString& userId) const
{
    if (!m_detail)
        return std::nullopt;
    for (const CheckinMember& member : m_detail->members) {
        if (member.userId == userId)
            return member;
    }
    return std::nullopt;
}

bool CheckinDetailScreen::_isCurrentMonth() const
{
    // Today is asked for on each call, so a page left open past the end of a month no longer takes
    // its month for the current one.
    return m_month == checkinMonthKey(LogicalDay::today());
}

const CheckinDetail* CheckinDetailScreen::shownMonthDetail() const
{
    // With March held and April asked for this is null, although m_detail has a value.
    return m_detail && m_detail->month == m_month ? &*m_detail : nullptr;
}

QColor CheckinDetailScreen::goalColor() const
{
    return GoalBadge::goalColor(m_detail ? m_detail->goal.colorValue : 0);
}

QStringList CheckinDetailScreen::ownShownMonthDays() const
{
    // An empty list can mean that the month has not arrived, that the user is not a member, or
    // that there are no days.
    if (!shownMonthDetail())
        return {};
    const std::optional<CheckinMember> own = _memberOf(_myUserId());
    return own ? own->monthDays : QStringList();
}

void CheckinDetailScreen::setClosing(bool closing)
{
    // The flag must be stored as well as applied: render also sets the visibility of the share
    // button and the menu, and would bring them back during the wait if it did not see it.
    // Disabling the body blocks the cards, while the bar stays enabled.
    m_closing = closing;
    m_busy->setVisible(closing);
    m_body->setEnabled(!closing);
    m_share->setVisible(m_detail.has_value() && !closing);
    m_menu->setVisible(m_detail.has_value() && !closing);
}

void CheckinDetailScreen::setChanged()
{
    // Later changes return here, so changedSet is emitted at most once per page.
    if (m_changed)
        return;
    m_changed = true;
    // Also readable as a property by an opener that only holds the page as a widget.
    setProperty("changed", true);
    emit changedSet();
}

QCoro::Task<void> CheckinDetailScreen::_load()
{
    QPointer<CheckinDetailScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    // Each load takes a new number, and a reply counts only while its number is the newest. If
    // load 4 asks for April and load 5 for May, a late April reply finds 5 in m_loadSequence and
    // leaves without touching the detail, the error or m_loading.
    const int sequence = ++m_loadSequence;
    const QString month = m_month;
    m_loading = true;
    m_error.reset();
    // Drawn before the wait, so the calendar already shows the new month as loading while the
    // other cards keep the held data.
    render();
    if (!checkins) {
        m_loading = false;
        m_error = CheckinState::kRefreshFailed;
        render();
        co_return;
    }
    bool failed = false;
    try {
        // The page may be deleted during this wait. Every path after it must test `self` before it
        // reads a member, which is why that test stands first in the conditions below.
        CheckinDetail detail = co_await checkins->detail(m_goalId, month);
        if (!self || sequence != m_loadSequence)
            co_return;
        // The month asked for, when the reply leaves it out.
        if (detail.month.isEmpty())
            detail.month = month;
        m_detail = std::move(detail);
        // Set by the first successful load only, so a partner being viewed stays selected when the
        // month changes.
        if (!m_viewed)
            m_viewed = _myUserId();
    } catch (const CheckinException& e) {
        if (!self || sequence != m_loadSequence)
            co_return;
        m_error = e.message();
        failed = true;
    } catch (...) {
        // The callers here discard the task, so an exception let through would reach nobody and
        // leave the page loading.
        if (!self || sequence != m_loadSequence)
            co_return;
        m_error = CheckinState::kRefreshFailed;
        failed = true;
    }
    // Only the newest load gets this far; an overtaken one leaves the flag to its successor.
    m_loading = false;
    // A month that could not be had gives way to the one still on screen.
    if (failed && m_detail)
        m_month = m_detail->month;
    // With a detail held, render keeps showing the cards and not the error text; error() still
    // reports it until the next load clears it.
    render();
}

void CheckinDetailScreen::_shiftMonth(int delta)
{
    // The month must move first, because _load copies m_month when it starts.
    m_month = checkinShiftedMonth(m_month, delta);
    (void)_load();
}

void CheckinDetailScreen::_viewMember(const QString& userId)
{
    // No load is needed: the held detail carries the month's days of its members.
    m_viewed = userId;
    render();
}

bool CheckinDetailScreen::isBeingTimed() const
{
    if (!m_focusTimer)
        return false;
    const std::optional<FocusTarget>& target = m_focusTimer->target();
    // The kind is compared along with the id, so a target of another kind with an equal id does
    // not count.
    return m_focusTimer->phase() == FocusPhase::focus && !m_focusTimer->atStart() && target &&
           target->kind == FocusTargetKind::checkin && target->id == m_goalId;
}

void CheckinDetailScreen::refreshFocusButton()
{
    // Touches the button alone, so a change of the timer does not rebuild the cards. The button
    // exists from construction on, even while hidden.
    m_focusButton->setTimed(isBeingTimed());
}

void CheckinDetailScreen::render()
{
    const AppThemeData& theme = currentTheme();
    m_share->setIcon(shareIcon(theme.scheme.onSurface));
    m_bar->setTitle(m_detail ? m_detail->goal.title : QStringLiteral("打卡详情"));
    m_share->setVisible(m_detail.has_value() && !m_closing);
    m_menu->setVisible(m_detail.has_value() && !m_closing);
    if (!m_detail) {
        clearCards();
        // Reaching the other branch proves that m_error has a value, which the dereference there
        // relies on.
        if (m_loading || !m_error) {
            m_stack->setCurrentWidget(m_loadingView);
        } else {
            m_errorText->setText(*m_error);
            m_stack->setCurrentWidget(m_errorView);
        }
        return;
    }
    QList<ItemAction> actions;
    const QColor iconColor = theme.scheme.onSurface;
    actions.append({QStringLiteral("补打卡（最近两天）"), ItemIcons::icon(ItemIcon::event, iconColor),
                    [this] { (void)_makeup(); }});
    // Any role other than this exact text gets the leave action. The list is rebuilt on each
    // render, since the role may come with a new detail and the icon colours with a new theme.
    if (m_detail->goal.role == QStringLiteral("owner")) {
        actions.append({QStringLiteral("编辑目标"), ItemIcons::icon(ItemIcon::edit, iconColor), [this] { (void)_edit(); }});
        actions.append({QStringLiteral("归档目标"), ItemIcons::icon(ItemIcon::inbox, iconColor),
                        [this] { (void)_archive(); }});
    } else {
        actions.append({QStringLiteral("退出结伴"), ItemIcons::icon(ItemIcon::close, theme.scheme.error),
                        [this] { (void)_leave(); }, true});
    }
    m_menu->setActions(actions);
    rebuildCards();
    m_stack->setCurrentWidget(m_scroll);
}

void CheckinDetailScreen::clearCards()
{
    for (const QPointer<QWidget>& card : std::as_const(m_cards)) {
        if (!card)
            continue;
        // Deletion waits for the event loop, so the card is taken out of the layout and hidden
        // now; otherwise it would stay visible beside its replacement.
        m_column->removeWidget(card);
        card->hide();
        // Later: the card may be the sender of the tap that brought us here.
        card->deleteLater();
    }
    m_cards.clear();
    // These point into the cards just scheduled for deletion, and the accessors should return null
    // rather than a dying card.
    m_header = nullptr;
    m_calendar = nullptr;
    m_members = nullptr;
    m_invite = nullptr;
    m_column->removeWidget(m_checkCard);
    m_column->removeWidget(m_focusButton);
    m_checkCard->hide();
    m_focusButton->hide();
    // The widgets are out by now, so what remains is the stretch from the last rebuild. Left in,
    // one more would pile up with each render.
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
}

void CheckinDetailScreen::rebuildCards()
{
    // Needs m_detail to be set, as render ensures. The order of the calls from here on is the
    // order on the page.
    clearCards();
    const CheckinDetail& detail = *m_detail;
    const CheckinGoal& goal = detail.goal;
    const QColor color = goalColor();
    QWidget* list = m_column->parentWidget();
    // Cards added this way are deleted by the next clearCards. The check card and the focus button
    // must therefore go into the column directly.
    const auto add = [this](QWidget* card) {
        m_cards.append(card);
        m_column->addWidget(card);
    };
    const std::optional<CheckinMember> own = _memberOf(_myUserId());
    // The count comes from the held detail, so during a month change it is still that of the
    // previous month; it is 0 for a user who is not a member.
    m_header = new CheckinDetailHeader(goal, color, own ? int(own->monthDays.size()) : 0, list);
    add(m_header);
    const bool hasCode = goal.shared && goal.inviteCode && !goal.inviteCode->isEmpty();
    // The invite's place depends on the company: with at most one member it stands right under the
    // header, with two or more it follows the members card further down.
    if (hasCode && detail.members.size() <= 1) {
        m_invite = new CheckinInviteCard(*goal.inviteCode, true, list);
        connect(m_invite, &CheckinInviteCard::copyRequested, this, &CheckinDetailScreen::_copyInviteCode);
        add(m_invite);
    }
    if (goal.scheduledToday) {
        // m_checking is passed on each rebuild, so a render in the middle of a check-in keeps that
        // state on the card.
        m_checkCard->setGoal(goal, m_checking);
        m_column->addWidget(m_checkCard);
        m_checkCard->show();
    }
    if (goal.status == QStringLiteral("active") && m_focusTimer) {
        refreshFocusButton();
        m_column->addWidget(m_focusButton);
        m_focusButton->show();
    }

    CheckinDetailCalendarView calendar;
    calendar.month = m_month;
    calendar.color = color;
    calendar.loading = m_loading;
    calendar.isCurrentMonth = _isCurrentMonth();
    // Today's number is set for the current month only; in another month the same number would
    // point at an unrelated day.
    if (calendar.isCurrentMonth)
        calendar.today = LogicalDay::today().day();
    const QString viewed = m_viewed.value_or(_myUserId());
    const std::optional<CheckinMember> viewedMember = _memberOf(viewed);
    if (viewedMember && viewed != _myUserId())
        calendar.otherName = viewedMember->name;
    // Left unset until the shown month has arrived, so the previous month's days are never drawn
    // into the new one. Once it has, a viewed id that matches no member gives an empty set.
    if (shownMonthDetail())
        calendar.filled = viewedMember ? checkinDayNumbers(viewedMember->monthDays) : QSet<int>();
    m_calendar = new CheckinDetailCalendar(calendar, list);
    connect(m_calendar, &CheckinDetailCalendar::shiftRequested, this, &CheckinDetailScreen::_shiftMonth);
    connect(m_calendar, &CheckinDetailCalendar::viewOwnRequested, this, [this] { _viewMember(_myUserId()); });
    // The id is captured by value, so a tapped day opens the record of the member whose days this
    // calendar was built with.
    connect(m_calendar, &CheckinDetailCalendar::dayTapped, this,
            [this, viewed](int day) { (void)_showDayRecord(viewed, day); });
    add(m_calendar);

    if (goal.shared) {
        // The strips draw the held month, so their length follows it and not m_month: with a
        // 28-day February held and March on its way they keep 28 bars. m_month is used only when
        // the detail's month cannot be parsed.
        const QDate dataMonth = checkinMonthStart(detail.month);
        const int days = dataMonth.isValid() ? dataMonth.daysInMonth() : checkinMonthStart(m_month).daysInMonth();
        m_members = new CheckinMembersCard(detail.members, _myUserId(), goal, days, color, list);
        connect(m_members, &CheckinMembersCard::memberTapped, this, &CheckinDetailScreen::_viewMember);
        // The coroutine takes the member by value, so it keeps its own copy when a render deletes
        // this card during a wait.
        connect(m_members, &CheckinMembersCard::reactRequested, this,
                [this](const CheckinMember& member) { (void)_pickReact(member); });
        connect(m_members, &CheckinMembersCard::nudgeRequested, this,
                [this](const CheckinMember& member) { (void)_nudge(member); });
        connect(m_members, &CheckinMembersCard::kickRequested, this,
                [this](const CheckinMember& member) { (void)_kick(member); });
        add(m_members);
        if (hasCode && detail.members.size() > 1) {
            m_invite = new CheckinInviteCard(*goal.inviteCode, false, list);
            connect(m_invite, &CheckinInviteCard::copyRequested, this, &CheckinDetailScreen::_copyInviteCode);
            add(m_invite);
        }
    }
    // Takes up the spare height, so a short page keeps its cards at the top.
    m_column->addStretch(1);
}
