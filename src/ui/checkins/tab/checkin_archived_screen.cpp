/*
 * Shows the archived goals and lets one be restored, with loading, error, empty and list views
 * drawn from the same few fields. The constructor starts a load; _load sets those fields and calls
 * rebuild, which picks the view from them. A tile's request runs _restore, which asks for
 * confirmation, calls the service and loads again. Both are coroutines during which the page may
 * be destroyed, so they hold guarded pointers and check them after a wait before touching members.
 */
#include "checkin_archived_screen.h"

#include "app/page_route.h"
#include "checkin_archived_tile.h"
#include "checkin_page_states.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/checkin_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/choice_dialog.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The wording differs because restoring a shared goal brings it back for all partners, not just
// for the user.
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

    m_states = new CheckinPageStates(
        [] {
            EmptyStateContent empty;
            empty.icon = CheckinIcons::icon(CheckinIcon::inventory, currentTheme().scheme.primary);
            empty.title = QStringLiteral("没有已归档的目标");
            empty.subtitle = QStringLiteral("归档的打卡目标会收在这里\n历史记录保留，发起人随时可以恢复");
            return empty;
        },
        content);
    column->addWidget(m_states, 1);

    connect(m_bar, &PageBar::backRequested, this, &CheckinArchivedScreen::backRequested);
    connect(m_states, &CheckinPageStates::retryRequested, this, [this] { (void)_load(); });
    // Tiles take their fonts and colours from the theme when they are built, so a theme change
    // rebuilds the view from the goals in memory, without a new fetch.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinArchivedScreen::rebuild);
    (void)_load();
}

CheckinArchivedScreen::~CheckinArchivedScreen() = default;

QCoro::Task<bool> CheckinArchivedScreen::open(QWidget* context, CheckinState& checkins)
{
    auto* page = new CheckinArchivedScreen(checkins);
    // Noted as it happens, so the answer holds however the page leaves.
    auto restored = std::make_shared<bool>(false);
    // The flag is shared between this handler and the coroutine, so it can still be read once the
    // page and its members are gone.
    connect(page, &CheckinArchivedScreen::goalRestored, page, [restored] { *restored = true; });
    co_await pushPageAndWait(context, page);
    co_return *restored;
}

QString CheckinArchivedScreen::view() const
{
    return m_states->view();
}

QLabel* CheckinArchivedScreen::errorLabel() const
{
    return m_states->errorLabel();
}

QPushButton* CheckinArchivedScreen::retryButton() const
{
    return m_states->retryButton();
}

EmptyState* CheckinArchivedScreen::emptyState() const
{
    return m_states->emptyState();
}

QCoro::Task<void> CheckinArchivedScreen::_load()
{
    // A guarded pointer, since the page can be closed while the request is under way and `this`
    // would then dangle.
    QPointer<CheckinArchivedScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    // Loading is set and the old error dropped before the first rebuild, so a retry replaces the
    // failure with the spinner at once.
    m_loading = true;
    m_error.reset();
    rebuild();
    if (!checkins)
        co_return;
    try {
        QList<CheckinGoal> goals = co_await checkins->archivedList();
        if (!self)
            co_return;
        m_goals = std::move(goals);
    } catch (const CheckinException& e) {
        if (!self)
            co_return;
        // The goals of an earlier load stay in m_goals, but rebuild looks at the error first and
        // so shows the failure.
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = CheckinState::kRefreshFailed;
    }
    m_loading = false;
    rebuild();
}

// The goal is taken by value: the tile it came from may be deleted by a rebuild while the dialog
// or the request is pending.
QCoro::Task<void> CheckinArchivedScreen::_restore(CheckinGoal goal)
{
    QPointer<CheckinArchivedScreen> self(this);
    // The window is kept apart from the page, so that success can still be reported on it after
    // the page has closed.
    QPointer<QWidget> host = window();
    const QList<DialogChoice> choices{{QStringLiteral("取消"), QString()},
                                      {QStringLiteral("恢复"), QStringLiteral("restore"), QString()}};
    const QString message = confirmMessage(goal);
    const std::optional<QString> answer = co_await showChoiceDialog(this, QStringLiteral("恢复目标"), message, choices);
    // An answer without a value also differs from "restore", so a dialog that returns nothing
    // counts as a cancel.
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
    // The restore has taken effect by now, so success is shown even without the page, whereas the
    // failure bars above need both page and window.
    if (host)
        showSuccessBar(host, QStringLiteral("「") + goal.title + QStringLiteral("」已恢复"));
    if (!self)
        co_return;
    m_changed = true;
    emit goalRestored(goal.id);
    // The list is fetched again rather than edited here, so it shows what the service now holds.
    co_await _load();
}

void CheckinArchivedScreen::clearList()
{
    m_states->clearList();
    // These are plain pointers to widgets of the list, so they are dropped together with it and
    // tiles() hands out none from an earlier build.
    m_tiles.clear();
}

void CheckinArchivedScreen::rebuild()
{
    clearList();
    // The order matters: loading wins over an error, and an error over goals left from an earlier
    // load. Goals never fetched count as empty.
    if (m_loading) {
        m_states->showLoading();
        return;
    }
    if (m_error) {
        m_states->showError(*m_error);
        return;
    }
    if (!m_goals || m_goals->isEmpty()) {
        m_states->showEmpty();
        return;
    }
    QWidget* list = nullptr;
    QWidget* page = CheckinPageStates::newCentredPage(&list);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const CheckinGoal& goal : *m_goals) {
        auto* tile = new CheckinArchivedTile(goal, list);
        connect(tile, &CheckinArchivedTile::restoreRequested, this,
                [this](const CheckinGoal& g) { (void)_restore(g); });
        m_tiles.append(tile);
        rows->addWidget(tile);
    }
    rows->addStretch(1);
    m_states->showList(page);
}
