/*
 * Shows the check-in tab: a title bar over a stack holding the spinner, the load error, the empty
 * body or a scrolled list of banners, a summary card and goal cards in sections. CheckinState
 * supplies the data; its changed signal runs rebuild, which picks the body and moves existing
 * cards instead of recreating them. build must come before attachState and rebuild, since both use
 * its widgets, and start runs from the event loop to make the first refresh. The coroutines hold
 * QPointers, because the screen or the state may be gone when they resume.
 */
#include "checkin_screen.h"

#include "app/app_navigator.h"
#include "app/app_objects.h"
#include "app/app_pages.h"
#include "app/page_route.h"
#include "auth/auth_service.h"
#include "checkin_archived_screen.h"
#include "checkin_page_states.h"
#include "checkin_tab_banners.h"
#include "checkin_tab_goal_card.h"
#include "checkin_tab_texts.h"
#include "kit/controls/back_button.h"
#include "kit/controls/section_header.h"
#include "kit/icons/checkin_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/shared_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/paint/skin_background.h"
#include "shell/tab_title_bar.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "utils/timer_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes the shared objects as they are at this moment; the check-in state may still be null, in
// which case start asks once more. The user id is a callable, so each read gives the account
// signed in at that time, or an empty string when there is none or the service is gone. The timers
// stay unset for the constructor to fill in.
CheckinScreen::Deps rootDeps()
{
    const AppObjects& objects = appObjects();
    CheckinScreen::Deps deps;
    deps.checkins = objects.checkinState;
    deps.app = objects.appState;
    deps.userId = [auth = QPointer<AuthService>(objects.authService)] {
        if (auth && auth->currentUser())
            return auth->currentUser()->id;
        return QString();
    };
    return deps;
}

// The done section's header: "今天已完成 n 项" with a chevron; a tap folds or unfolds the section.
class DoneHeader final : public QWidget {
public:
    DoneHeader(std::function<void()> toggle, QWidget* parent) : QWidget(parent), m_toggle(std::move(toggle))
    {
        setObjectName(QStringLiteral("checkin-done-header"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must land inside the header, so pressing and then dragging off it cancels
        // the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_toggle)
            m_toggle();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_toggle)
            m_toggle();
        else
            QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_toggle;
};

// The section widget owns the layout returned in `box`. placeSection relies on this: it compares
// box->parentWidget() with a card's parent to tell whether the card already belongs to the
// section.
QWidget* sectionBox(QWidget* parent, QVBoxLayout** box)
{
    auto* section = new QWidget(parent);
    *box = new QVBoxLayout(section);
    (*box)->setContentsMargins(0, 0, 0, 0);
    (*box)->setSpacing(10);
    return section;
}

} // namespace

// Allocated once and never deleted, so it outlives the screens connected to it. A code set before
// a screen exists sends that screen no signal, which is why start also calls _onPendingJoin.
Observable<std::optional<QString>>& CheckinScreen::pendingJoinCode()
{
    static auto* const code = new Observable<std::optional<QString>>;
    return *code;
}

// A change of the counter is itself the request: each connected screen answers with
// _maybeCheckClipboardInvite and does not read the number.
RequestCounter& CheckinScreen::clipboardJoinChecks()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}

// The flag lets start fetch the shared objects again if they were missing here; a screen given its
// own Deps does not do that. Setting it after the delegated constructor is early enough, because
// start is only queued there.
CheckinScreen::CheckinScreen(QWidget* parent) : CheckinScreen(rootDeps(), parent)
{
    m_fromRoot = true;
}

CheckinScreen::CheckinScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // The destructor cancels linger timers through this pointer, so it is filled in before
    // anything else runs.
    if (!m_deps.timers)
        m_deps.timers = &TimerSource::qtTimers();
    setObjectName(QStringLiteral("checkinScreen"));
    setAccessibleName(QStringLiteral("打卡"));
    build();
    connect(&pendingJoinCode(), &ObservableBase::changed, this, &CheckinScreen::_onPendingJoin);
    // A QCoro task begins at once and keeps running when its Task object is dropped, so the void
    // casts in this class start work without waiting for it.
    connect(&clipboardJoinChecks(), &ObservableBase::changed, this, [this] { (void)_maybeCheckClipboardInvite(); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinScreen::restyle);
    if (m_deps.checkins)
        attachState();
    else
        rebuild();
    // Queued, because start looks at showsBack and the navigator, and a caller can set those up
    // only after construction.
    QTimer::singleShot(0, this, [this] { (void)start(); });
}

// Called by the constructor when the state is present, otherwise by start once the shared objects
// have arrived. A second call would double the connections and the create button.
void CheckinScreen::attachState()
{
    // followOwner uses the state without a null check; that holds here because the state itself is
    // the sender.
    connect(m_deps.checkins, &CheckinState::changed, this, [this] {
        _reportPendingError();
        followOwner();
        rebuild();
    });
    if (m_deps.app)
        connect(m_deps.app, &AppState::changed, this, &CheckinScreen::rebuild);
    // A null body is allowed: the host then stays blank but is still a page the stack can show.
    m_emptyBody = makeEmptyBody(m_emptyHost);
    if (m_emptyBody)
        m_emptyHost->layout()->addWidget(m_emptyBody);
    m_floating = makeCreateButton(this);
    placeFloating();
    rebuild();
}

CheckinScreen::~CheckinScreen()
{
    // The timers are known here only by their ids, so deleting child objects would not stop them.
    for (const int timer : std::as_const(m_lingerTimers))
        m_deps.timers->cancel(timer);
    m_lingerTimers.clear();
    // The nudges seen here are let go after the screen has gone.
    if (QPointer<CheckinState> checkins = m_deps.checkins) {
        // Clearing at once could emit changed into this screen while it is being torn down and
        // still connected. By the next turn of the event loop those connections are gone, and with
        // the state as context the call is dropped if the state goes first.
        QTimer::singleShot(0, checkins, [checkins] {
            if (checkins)
                checkins->clearVisibleNudges();
        });
    }
}

// Lays out what does not depend on the data. The empty body, the create button, the cards, the
// banners and the join hint are added later by attachState and rebuild.
void CheckinScreen::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::checkin, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    m_back = new BackButton(content);
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &CheckinScreen::backRequested);
    barRow->addWidget(m_back, 0, Qt::AlignBottom);
    m_bar = new TabTitleBar(QStringLiteral("打卡"), content);
    barRow->addWidget(m_bar, 1);
    column->addLayout(barRow);

    m_body = new QWidget(content);
    m_stack = new QStackedLayout(m_body);
    m_loadingView = makeCheckinLoadingView(m_body);
    m_stack->addWidget(m_loadingView);
    m_errorView = makeCheckinErrorView(m_body, &m_errorText, &m_retry);
    m_stack->addWidget(m_errorView);
    m_emptyHost = new QWidget(m_body);
    (new QVBoxLayout(m_emptyHost))->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_emptyHost);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* scrolled = new QWidget;
    auto* centre = new QHBoxLayout(scrolled);
    centre->setContentsMargins(16, 4, 16, kListBottomSpace);
    m_list = new QWidget(scrolled);
    m_list->setMaximumWidth(kMaxListWidth);
    centre->addWidget(m_list, 1, Qt::AlignTop);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    auto* banners = new QWidget(m_list);
    m_bannerBox = new QVBoxLayout(banners);
    m_bannerBox->setContentsMargins(0, 0, 0, 12);
    m_bannerBox->setSpacing(8);
    list->addWidget(banners);

    m_hero = new CheckinHeroCard(m_list);
    list->addWidget(m_hero);
    list->addSpacing(12);

    m_pendingSection = new QWidget(m_list);
    auto* pending = new QVBoxLayout(m_pendingSection);
    pending->setContentsMargins(0, 0, 0, 16);
    pending->setSpacing(0);
    m_pendingHeader = new SectionHeader(QString(), m_pendingSection);
    pending->addWidget(m_pendingHeader);
    pending->addWidget(sectionBox(m_pendingSection, &m_pendingBox));
    list->addWidget(m_pendingSection);

    m_doneSection = new QWidget(m_list);
    auto* done = new QVBoxLayout(m_doneSection);
    done->setContentsMargins(0, 0, 0, 16);
    done->setSpacing(4);
    m_doneHeader = new DoneHeader([this] { _toggleDone(); }, m_doneSection);
    auto* headerRow = new QHBoxLayout(m_doneHeader);
    headerRow->setContentsMargins(4, 6, 4, 6);
    m_doneHeaderText = new QLabel(m_doneHeader);
    m_doneHeaderText->setProperty("textRole", QStringLiteral("secondary"));
    headerRow->addWidget(m_doneHeaderText);
    headerRow->addStretch(1);
    m_doneChevron = new QLabel(m_doneHeader);
    m_doneChevron->setFixedSize(20, 20);
    headerRow->addWidget(m_doneChevron);
    done->addWidget(m_doneHeader);
    // The cards have their own widget inside the section, so folding can hide them while the
    // header stays to unfold them again.
    m_doneCards = sectionBox(m_doneSection, &m_doneBox);
    done->addWidget(m_doneCards);
    list->addWidget(m_doneSection);

    m_notDueSection = new QWidget(m_list);
    auto* notDue = new QVBoxLayout(m_notDueSection);
    notDue->setContentsMargins(0, 0, 0, 16);
    notDue->setSpacing(0);
    m_notDueHeader = new SectionHeader(QString(), m_notDueSection);
    notDue->addWidget(m_notDueHeader);
    notDue->addWidget(sectionBox(m_notDueSection, &m_notDueBox));
    list->addWidget(m_notDueSection);

    m_joinSlot = new QWidget(m_list);
    m_joinSlot->setObjectName(QStringLiteral("checkinJoinSlot"));
    auto* joinColumn = new QVBoxLayout(m_joinSlot);
    joinColumn->setContentsMargins(0, 0, 0, 0);
    m_joinButton = new QPushButton(QStringLiteral("加入结伴打卡"), m_joinSlot);
    m_joinButton->setObjectName(QStringLiteral("checkinJoinEntry"));
    m_joinButton->setProperty("variant", QStringLiteral("text"));
    m_joinButton->setCursor(Qt::PointingHandCursor);
    connect(m_joinButton, &QPushButton::clicked, this, [this] { (void)_joinCircle(); });
    joinColumn->addWidget(m_joinButton, 0, Qt::AlignLeft);
    list->addWidget(m_joinSlot);
    list->addStretch(1);

    m_scroll->setWidget(scrolled);
    // setWidget turned it on: a filled body counts as opaque, so the tab fade's frames leave the tab it left
    // beneath the page's own background.
    scrolled->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
    column->addWidget(m_body, 1);

    // The icons are left empty here; restyle sets them in the theme's colour, now and after each
    // theme change.
    m_refresh = m_bar->addAction(QIcon(), QStringLiteral("刷新"));
    m_stats = m_bar->addAction(QIcon(), QStringLiteral("成就统计"));
    m_more = m_bar->addAction(QIcon(), QStringLiteral("更多"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { (void)_refresh(); });
    connect(m_stats, &QToolButton::clicked, this, &CheckinScreen::_openStats);
    connect(m_more, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        QAction* archived = menu.addAction(QStringLiteral("已归档目标"));
        archived->setData(QStringLiteral("archived"));
        // exec returns null when the menu is dismissed, so the comparison covers that case as
        // well.
        if (menu.exec(m_more->mapToGlobal(QPoint(0, m_more->height()))) == archived)
            (void)_openArchived();
    });
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key acts only while the focus is inside this screen, so it is not taken from
    // other pages in the same window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { (void)_refresh(); });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Not silent, unlike the title bar's refresh: the error view is up, so there is no list on
        // show to preserve.
        if (m_deps.checkins)
            (void)m_deps.checkins->refresh(false);
    });
    // This must stay last: when a state is present restyle already calls rebuild, which needs the
    // stack, the sections and the join button.
    restyle();
}

// Runs the first load in a fixed order: refresh, mark the page as seen, then handle a join code
// that was already waiting. The pointers are tested again after the awaits, and m_started stays
// false if the run is cut short.
QCoro::Task<void> CheckinScreen::start()
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    if (!checkins && m_fromRoot) {
        // The home shell may be built before the root lends its objects: take them now.
        Deps root = rootDeps();
        if (root.checkins) {
            // rootDeps leaves the timers null, so the source chosen in the constructor is carried
            // over before the Deps are replaced.
            root.timers = m_deps.timers;
            m_deps = std::move(root);
            checkins = m_deps.checkins;
            attachState();
        }
    }
    _reportPendingError();
    if (!checkins) {
        m_started = true;
        co_return;
    }
    // Until this is set followOwner does nothing, so changes arriving before the first refresh do
    // not cause another one.
    m_owner = checkins->ownerId();
    // Data from an earlier refresh makes this one silent; a state that has never refreshed gets
    // the ordinary kind.
    const bool silent = checkins->lastRefreshedAt().has_value();
    co_await checkins->refresh(silent);
    if (!self || !checkins)
        co_return;
    co_await checkins->markCheckinPageSeen();
    if (!self)
        co_return;
    _onPendingJoin();
    // Pushed as a page, the screen looks at the clipboard itself; as a tab the shell asks it to.
    AppNavigator* navigator = navigatorOf(this);
    if (showsBack() && navigator && navigator->top() == this && navigator->first() != this)
        co_await _maybeCheckClipboardInvite();
    if (self)
        m_started = true;
}

void CheckinScreen::followOwner()
{
    // The program builds its tabs before it binds the check-ins to the signed-in account, and a bind starts
    // the account's list afresh: the start's first refresh is then made once more for the bound account.
    CheckinState* checkins = m_deps.checkins;
    const QString owner = checkins->ownerId();
    // Only the last followed owner is remembered. A second change under account A is ignored, but
    // going from A to B and back to A counts as a new owner again.
    if (!m_owner || owner == CheckinState::kLocalOwner || m_followedOwner == owner)
        return;
    // A finished, running or failed load each rules out the extra refresh. A failure is thus left
    // to the retry button and not repeated on every change.
    if (checkins->lastRefreshedAt() || checkins->loading() || checkins->error())
        return;
    m_followedOwner = owner;
    // Checked again when it runs, since another refresh may have completed in the meantime.
    QTimer::singleShot(0, this, [checkins = m_deps.checkins] {
        if (checkins && !checkins->lastRefreshedAt())
            (void)checkins->refresh(false);
    });
}

void CheckinScreen::setShowsBack(bool shows)
{
    m_back->setVisible(shows);
}

bool CheckinScreen::showsBack() const
{
    // isHidden reports the button's own hidden flag, not whether it is on screen, so the answer
    // also holds while the page or its tab is not showing.
    return !m_back->isHidden();
}

QString CheckinScreen::title() const
{
    return QStringLiteral("打卡");
}

QString CheckinScreen::userId() const
{
    return m_deps.userId ? m_deps.userId() : QString();
}

// Gives "empty" as well while there is no state, because rebuild then selects the empty host.
QString CheckinScreen::view() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_loadingView)
        return QStringLiteral("loading");
    if (current == m_errorView)
        return QStringLiteral("error");
    return current == m_emptyHost ? QStringLiteral("empty") : QStringLiteral("list");
}

void CheckinScreen::_reportPendingError()
{
    CheckinState* checkins = m_deps.checkins;
    if (!checkins || !checkins->pendingError())
        return;
    // The message is copied before it is cleared, and cleared before it is shown, so a further
    // change signal finds nothing and the bar appears once. Showing it is queued to keep it out of
    // the state's signal, and is dropped if the screen goes first.
    const QString message = *checkins->pendingError();
    checkins->clearPendingError();
    QTimer::singleShot(0, this, [this, message] { showWarningBar(this, message); });
}

// Goals take precedence over the load state: with goals present the list stays up during a refresh
// or after a failed one. Only without goals does loading come first, then an error, then the empty
// body.
void CheckinScreen::rebuild()
{
    CheckinState* checkins = m_deps.checkins;
    if (!checkins) {
        // Without the check-in state (no root yet) the page is its bare title.
        m_stack->setCurrentWidget(m_emptyHost);
        return;
    }
    ++m_rebuilds;
    const QList<CheckinGoal> goals = checkins->goals();
    if (goals.isEmpty()) {
        // A goal list shown before keeps no cards once it is gone.
        for (CheckinGoalCard* card : std::as_const(m_cards))
            card->deleteLater();
        // The cards are deleted later, not here, because a card's own action may have led to this
        // rebuild; the map must forget them at once.
        m_cards.clear();
        if (checkins->loading()) {
            m_stack->setCurrentWidget(m_loadingView);
        } else if (checkins->error()) {
            m_errorText->setText(*checkins->error());
            m_stack->setCurrentWidget(m_errorView);
        } else {
            m_stack->setCurrentWidget(m_emptyHost);
        }
        return;
    }
    m_stack->setCurrentWidget(m_scroll);
    rebuildBanners();
    rebuildHero();
    placeCards();
}

void CheckinScreen::rebuildBanners()
{
    const QList<CheckinNudge> nudges = m_deps.checkins->visibleNudges();
    // Ids are compared in order, and the size test keeps the index in range. Banners 4, 7 against
    // nudges 4, 7 are left alone, while 7 alone or 7, 4 replaces them all.
    bool same = nudges.size() == m_banners.size();
    for (int i = 0; same && i < nudges.size(); ++i)
        same = nudges[i].id == m_banners[i]->nudgeId();
    if (same)
        return;
    for (CheckinNudgeBanner* banner : std::as_const(m_banners))
        delete banner;
    m_banners.clear();
    const QPointer<CheckinState> checkins = m_deps.checkins;
    for (const CheckinNudge& nudge : nudges) {
        auto* banner = new CheckinNudgeBanner(
            nudge,
            [checkins](qint64 id) {
                if (checkins)
                    checkins->dismissNudge(id);
            },
            m_bannerBox->parentWidget());
        m_bannerBox->addWidget(banner);
        m_banners.append(banner);
    }
    m_bannerBox->parentWidget()->setVisible(!m_banners.isEmpty());
}

void CheckinScreen::rebuildHero()
{
    CheckinState* checkins = m_deps.checkins;
    const int total = checkins->todayTotalCount();
    // Goals may exist with nothing counted for today; the card is then hidden and set is not
    // called, so it is not given a total of zero.
    m_hero->setVisible(total > 0);
    if (total <= 0)
        return;
    const int done = checkins->todayDoneCount();
    m_hero->set(checkinHeroText(checkins->goals(), total, done, userId()), done, total);
}

// A choice made by tapping the header wins. Before the first tap the app's setting decides, and
// without an app state the section is open.
bool CheckinScreen::doneExpanded() const
{
    if (m_doneExpanded)
        return *m_doneExpanded;
    return !(m_deps.app && m_deps.app->checkinDoneCollapsed());
}

void CheckinScreen::_toggleDone()
{
    // Negates what is in effect, not the stored choice: if the setting folds the section, the
    // first tap stores true and opens it. The app's setting is not changed.
    m_doneExpanded = !doneExpanded();
    rebuild();
}

// Keeps one card per goal id in m_cards and works in three steps: drop cards whose goal is gone,
// create or update the rest, then sort them into sections. Every card must exist before
// placeSection, which looks cards up without a null check.
void CheckinScreen::placeCards()
{
    CheckinState* checkins = m_deps.checkins;
    const QList<CheckinGoal> goals = checkins->goals();
    const CheckinTabSections sections = checkinTabSections(goals, m_lingeringIds);

    QSet<QString> listed;
    for (const CheckinGoal& goal : goals)
        listed.insert(goal.id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        // erase returns the next entry, so the iterator is advanced by hand only for cards that
        // stay.
        it = m_cards.erase(it);
    }

    CheckinCardContext context;
    context.userId = userId();
    context.daysStyle = m_deps.app ? m_deps.app->checkinDaysStyle() : CheckinDaysStyle::kept;
    for (const CheckinGoal& goal : goals) {
        CheckinGoalCard* card = m_cards.value(goal.id);
        if (!card) {
            card = new CheckinGoalCard(goal.id, cardActions(), m_list);
            m_cards.insert(goal.id, card);
        }
        // One context serves all cards, so both per-goal flags must be set anew for each goal or
        // they would carry over from the previous one.
        context.busy = m_busyIds.contains(goal.id);
        context.lingering = m_lingeringIds.contains(goal.id);
        card->display(goal, context);
    }

    placeSection(m_pendingBox, sections.pending);
    m_pendingHeader->setTitle(QStringLiteral("今天待打卡 ") + QString::number(sections.pending.size()));
    m_pendingSection->setVisible(!sections.pending.isEmpty());

    placeSection(m_doneBox, sections.done);
    const bool expanded = doneExpanded();
    m_doneHeaderText->setText(QStringLiteral("今天已完成 %1 项").arg(sections.done.size()));
    // The chevron is redrawn only when the fold changes. restyle empties m_chevronUp, which
    // differs from both true and false and so forces a redraw in the new colour.
    if (m_chevronUp != expanded) {
        m_chevronUp = expanded;
        m_doneChevron->setPixmap(TodayIcons::icon(expanded ? TodayIcon::expandLess : TodayIcon::expandMore,
                                                  currentTheme().scheme.onSurfaceVariant)
                                     .pixmap(QSize(20, 20), devicePixelRatioF()));
    }
    m_doneHeader->setAccessibleName(m_doneHeaderText->text());
    m_doneCards->setVisible(expanded);
    m_doneSection->setVisible(!sections.done.isEmpty());

    placeSection(m_notDueBox, sections.notDue);
    m_notDueHeader->setTitle(QStringLiteral("今日无安排 · ") + QString::number(sections.notDue.size()));
    m_notDueSection->setVisible(!sections.notDue.isEmpty());

    const bool anyShared = std::any_of(goals.begin(), goals.end(), [](const CheckinGoal& g) { return g.shared; });
    rebuildJoinEntry(anyShared);
}

void CheckinScreen::placeSection(QVBoxLayout* box, const QList<CheckinGoal>& goals)
{
    // Only the cards out of place move: a check-in moves one card, and the others keep their layout items.
    QWidget* section = box->parentWidget();
    // Places before i are final when i is handled. With A, B, C in the box and goals B, C, the
    // order becomes B, A, C, then B, C, A, and the loop below drops the item of A.
    for (int i = 0; i < goals.size(); ++i) {
        CheckinGoalCard* card = m_cards.value(goals[i].id);
        QLayoutItem* at = box->itemAt(i);
        if (at && at->widget() == card)
            continue;
        if (card->parentWidget() != section) {
            card->setParent(section); // its old section's layout lets go of it
        } else {
            box->removeWidget(card);
        }
        box->insertWidget(i, card);
        // Changing a widget's parent hides it, so a card that came from another section must be
        // shown again.
        card->setVisible(true);
    }
    // Whatever stands after the section's goals has left it.
    while (box->count() > goals.size()) {
        QLayoutItem* item = box->takeAt(box->count() - 1);
        // Only the layout item goes. The card stays a child of this section until its new section
        // takes it over or its deferred deletion runs.
        delete item;
    }
}

// With a shared goal the join button shows, otherwise the hint card. The hint is made on first
// need and then only hidden or shown; if none can be made, the whole slot is hidden.
void CheckinScreen::rebuildJoinEntry(bool anyShared)
{
    m_joinButton->setVisible(anyShared);
    if (!anyShared && !m_joinHint) {
        m_joinHint = makeJoinHintCard(m_joinSlot);
        if (m_joinHint)
            m_joinSlot->layout()->addWidget(m_joinHint);
    }
    if (m_joinHint)
        m_joinHint->setVisible(!anyShared);
    m_joinSlot->setVisible(anyShared || m_joinHint);
}

void CheckinScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    const QColor icon = theme.scheme.onSurfaceVariant;
    if (m_refresh)
        m_refresh->setIcon(LifeIcons::icon(LifeIcon::refresh, icon));
    if (m_stats)
        m_stats->setIcon(CheckinIcons::icon(CheckinIcon::insights, icon));
    if (m_more)
        m_more->setIcon(ItemIcons::icon(ItemIcon::moreVert, icon));
    m_joinButton->setIcon(SharedIcons::icon(SharedIcon::groupAdd, theme.scheme.primary));
    m_hero->restyle();
    m_chevronUp.reset();
    for (CheckinNudgeBanner* banner : std::as_const(m_banners))
        banner->restyle();
    for (CheckinGoalCard* card : std::as_const(m_cards))
        card->restyle();
    // The cards and banners are restyled above; rebuild then draws the chevron that was reset.
    if (m_deps.checkins)
        rebuild();
}

void CheckinScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

// The button is in no layout, so each resize must place it again, 24 px from the right and bottom
// edges. A 56 by 56 button on a 400 by 700 screen goes to 320, 620. Resizes before attachState
// find no button.
void CheckinScreen::placeFloating()
{
    if (!m_floating)
        return;
    const QSize size = m_floating->sizeHint();
    m_floating->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(), size.height());
    // Raised so that the page's content, a sibling widget, does not cover it.
    m_floating->raise();
}

// The cast holds because only placeSection fills these boxes, and only with goal cards.
// isVisibleTo ignores whether the list itself is on screen, so the ids can be read while another
// tab is open.
QStringList CheckinScreen::pendingIds() const
{
    QStringList out;
    for (int i = 0; i < m_pendingBox->count(); ++i)
        out << static_cast<CheckinGoalCard*>(m_pendingBox->itemAt(i)->widget())->goalId();
    return m_pendingSection->isVisibleTo(m_list) ? out : QStringList();
}

// Folded cards are listed too, since folding hides m_doneCards and not the section.
QStringList CheckinScreen::doneIds() const
{
    QStringList out;
    for (int i = 0; i < m_doneBox->count(); ++i)
        out << static_cast<CheckinGoalCard*>(m_doneBox->itemAt(i)->widget())->goalId();
    return m_doneSection->isVisibleTo(m_list) ? out : QStringList();
}

QStringList CheckinScreen::notDueIds() const
{
    QStringList out;
    for (int i = 0; i < m_notDueBox->count(); ++i)
        out << static_cast<CheckinGoalCard*>(m_notDueBox->itemAt(i)->widget())->goalId();
    return m_notDueSection->isVisibleTo(m_list) ? out : QStringList();
}

// Empty while the section is hidden, as the header behind it would still carry a count of 0.
QString CheckinScreen::pendingTitle() const
{
    return m_pendingSection->isVisibleTo(m_list) ? m_pendingHeader->title() : QString();
}

QString CheckinScreen::doneTitle() const
{
    return m_doneSection->isVisibleTo(m_list) ? m_doneHeaderText->text() : QString();
}

QString CheckinScreen::notDueTitle() const
{
    return m_notDueSection->isVisibleTo(m_list) ? m_notDueHeader->title() : QString();
}

void CheckinScreen::_openStats()
{
    (void)pushPageAndWait(this, AppPages::checkinStats());
}

// The list is refreshed only when the archived page reports a restored goal; the screen and the
// state are tested again, since either may have gone while that page was open.
QCoro::Task<void> CheckinScreen::_openArchived()
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    if (!checkins)
        co_return;
    const bool restored = co_await CheckinArchivedScreen::open(this, *checkins);
    if (restored && self && checkins)
        co_await checkins->refresh(true);
}

// Serves both the title bar button and the refresh key. The page is marked as seen after the
// refresh, in the same order as in start.
QCoro::Task<void> CheckinScreen::_refresh()
{
    QPointer<CheckinScreen> self(this);
    QPointer<CheckinState> checkins = m_deps.checkins;
    if (!checkins)
        co_return;
    co_await checkins->refresh(true);
    if (self && checkins)
        co_await checkins->markCheckinPageSeen();
}
