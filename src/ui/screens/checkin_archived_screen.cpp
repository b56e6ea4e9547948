/*
 * Shows the archived goals in a body that switches between a spinner, an error, an empty view and
 * a list. Loading and restoring are coroutines that record their outcome in members and leave the
 * drawing to rebuild(), which picks the view from those members. The constructor starts the first
 * load, the retry button starts another, and a successful restore ends with one too. Since the
 * page can close during any wait, the coroutines check a guarded pointer before touching members
 * again.
 */
#include "checkin_archived_screen.h"

#include "app/page_route.h"
#include "checkin_archived_tile.h"
#include "checkin_page_states.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "widgets/app_feedback.h"
#include "widgets/checkin_icons.h"
#include "widgets/choice_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/page_bar.h"
#include "widgets/skin_background.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kMaxListWidth = 720;

QString confirmMessage(const CheckinGoal& goal)
{
    if (goal.shared)
        return QStringLiteral("恢复「") + goal.title + QStringLiteral("」后，全部伙伴都将重新看到它，打卡历史保留。");
    return QStringLiteral("恢复「") + goal.title + QStringLiteral("」后它将回到打卡列表，打卡历史保留。");
}

} // namespace

CheckinArchivedScreen::CheckinArchivedScreen(CheckinState& checkins, QWidget* parent)
    : QWidget(parent), m_checkins(&checkins)
{
    setObjectName(QStringLiteral("checkin_archived"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::checkin, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("已归档目标"), content);
    column->addWidget(m_bar);

    auto* body = new QWidget(content);
    m_stack = new QStackedLayout(body);
    m_loadingView = makeCheckinLoadingView(body);
    m_stack->addWidget(m_loadingView);
    m_errorView = makeCheckinErrorView(body, &m_errorText, &m_retry);
    m_stack->addWidget(m_errorView);
    m_emptyHost = new QWidget(body);
    auto* emptyColumn = new QVBoxLayout(m_emptyHost);
    emptyColumn->setContentsMargins(24, 0, 24, 80);
    m_stack->addWidget(m_emptyHost);
    m_scroll = new QScrollArea(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
    column->addWidget(body, 1);

    connect(m_bar, &PageBar::backRequested, this, &CheckinArchivedScreen::backRequested);
    connect(m_retry, &QPushButton::clicked, this, [this] { (void)_load(); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinArchivedScreen::rebuild);
    (void)_load();
}

CheckinArchivedScreen::~CheckinArchivedScreen() = default;

QCoro::Task<bool> CheckinArchivedScreen::open(QWidget* context, CheckinState& checkins)
{
    // The flag is shared between this coroutine and the connection on the page, because the page
    // may already be destroyed when the wait ends and the value is read.
    auto* page = new CheckinArchivedScreen(checkins);
    // Noted as it happens, so the answer holds however the page leaves.
    auto restored = std::make_shared<bool>(false);
    connect(page, &CheckinArchivedScreen::goalRestored, page, [restored] { *restored = true; });
    co_await pushPageAndWait(context, page);
    co_return *restored;
}

QString CheckinArchivedScreen::view() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_loadingView)
        return QStringLiteral("loading");
    if (current == m_errorView)
        return QStringLiteral("error");
    return current == m_emptyHost ? QStringLiteral("empty") : QStringLiteral("list");
}

QCoro::Task<void> CheckinArchivedScreen::_load()
{
    // Guards against the page being deleted while the fetch is pending; each path after the wait
    // tests it before writing a member.
    QPointer<CheckinArchivedScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    m_loading = true;
    m_error.reset();
    // Draws the spinner before the fetch begins, which also takes any older tiles or error message
    // off the screen.
    rebuild();
    if (!checkins)
        co_return;
    try {
        QList<CheckinGoal> goals = co_await checkins->archivedList();
        if (!self)
            co_return;
        // Replaced only on success. After a failed reload the earlier list stays here, but
        // rebuild() tests the error first and so doesn't show it.
        m_goals = std::move(goals);
    } catch (const CheckinException& e) {
        if (!self)
            co_return;
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = CheckinState::kRefreshFailed;
    }
    m_loading = false;
    rebuild();
}

QCoro::Task<void> CheckinArchivedScreen::_restore(CheckinGoal goal)
{
    QPointer<CheckinArchivedScreen> self(this);
    // Taken before the first wait, while the page surely exists, so that a message can still be
    // shown on the window after the page has gone.
    QPointer<QWidget> host = window();
    const QList<DialogChoice> choices{{QStringLiteral("取消"), QString()},
                                      {QStringLiteral("恢复"), QStringLiteral("restore"), QString()}};
    const QString message = confirmMessage(goal);
    const std::optional<QString> answer = co_await showChoiceDialog(this, QStringLiteral("恢复目标"), message, choices);
    // No answer at all also differs from "restore", so dismissing the dialog ends here just as
    // cancelling does.
    if (!self || answer != QStringLiteral("restore") || !m_checkins)
        co_return;
    QPointer<CheckinState> checkins = m_checkins;
    try {
        co_await checkins->restore(goal.id);
    } catch (const CheckinException& e) {
        if (self && host)
            showErrorBar(host, e.message());
        co_return;
    } catch (...) {
        if (self && host)
            showErrorBar(host, QStringLiteral("恢复失败"), std::current_exception());
        co_return;
    }
    // Success is reported even if the page was closed meanwhile, as the goal has been restored by
    // then; the failure bars above need the page as well.
    if (host)
        showSuccessBar(host, QStringLiteral("「") + goal.title + QStringLiteral("」已恢复"));
    if (!self)
        co_return;
    // Recorded and announced before the reload, so open() returns true even when the user leaves
    // during that reload or the reload fails.
    m_changed = true;
    emit goalRestored(goal.id);
    co_await _load();
}

void CheckinArchivedScreen::clearList()
{
    // The scroll area gives up ownership here, and deletion waits for the event loop so that a
    // tile whose signal is still being handled isn't destroyed under it. The tile pointers are
    // dropped at once because they would soon dangle.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_tiles.clear();
}

void CheckinArchivedScreen::rebuild()
{
    // Loading wins over an error, and both win over whatever goals are held. The goals are unset
    // until a first fetch succeeds, which the test below treats like an empty list.
    if (m_loading || m_error) {
        clearList();
        if (m_error)
            m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_loading ? m_loadingView : m_errorView);
        return;
    }
    if (!m_goals || m_goals->isEmpty()) {
        clearList();
        if (!m_empty) {
            EmptyStateContent empty;
            empty.icon = CheckinIcons::icon(CheckinIcon::inventory, currentTheme().scheme.primary);
            empty.title = QStringLiteral("没有已归档的目标");
            empty.subtitle = QStringLiteral("归档的打卡目标会收在这里\n历史记录保留，发起人随时可以恢复");
            m_empty = new EmptyState(empty, m_emptyHost);
            m_emptyHost->layout()->addWidget(m_empty);
        }
        m_stack->setCurrentWidget(m_emptyHost);
        return;
    }
    clearList();
    if (m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 8, 16, 32);
    auto* list = new QWidget(page);
    list->setMaximumWidth(kMaxListWidth);
    // The list grows with the window up to its maximum: a page 1000 wide leaves 968 inside the
    // margins, of which the list takes 720.
    centre->addWidget(list, 1);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const CheckinGoal& goal : *m_goals) {
        auto* tile = new CheckinArchivedTile(goal, list);
        // The goal is copied into the coroutine's parameter, so a theme change that rebuilds the
        // tiles while the dialog is open doesn't affect the restore under way.
        connect(tile, &CheckinArchivedTile::restoreRequested, this,
                [this](const CheckinGoal& g) { (void)_restore(g); });
        m_tiles.append(tile);
        rows->addWidget(tile);
    }
    // Takes up the spare height, so a few tiles stay together at the top.
    rows->addStretch(1);
    m_scroll->setWidget(page);
    m_stack->setCurrentWidget(m_scroll);
}
