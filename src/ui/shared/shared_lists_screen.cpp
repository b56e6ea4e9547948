/*
 * Shows the user's shared lists as cards and drives creating one, joining one by invite code and
 * opening one. What is drawn comes from the shared state: its change signal and the theme's queue
 * a rebuild that empties and refills the areas above and below two fixed buttons. User actions run
 * as coroutines that may outlast the page, so they hold guarded pointers and check them again
 * after waiting. An invite code can arrive from a process-wide observable, the clipboard or a
 * prompt, and all three end in the same join flow, which finishes by opening the list.
 */
#include "shared_lists_screen.h"

#include "app/app_objects.h"
#include "app/page_route.h"
#include "checkins/invite_code.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/pull_refresh.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/shared_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "shared_list_card.h"
#include "shared_list_dialogs.h"
#include "shared_list_screen.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The notice of a pending error: icon, message and a close button.
QWidget* makeBanner(const QString& message, std::function<void()> onClose)
{
    const AppThemeData& theme = currentTheme();
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("sharedBanner"));
    // The selector names the frame by its object name, so the background and rounded corners don't
    // spread to the labels and button inside it.
    banner->setStyleSheet(QStringLiteral("#sharedBanner { background: %1; border-radius: 12px; }")
                              .arg(theme.scheme.surfaceContainerHigh.name()));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(10);
    auto* icon = new QLabel(banner);
    icon->setPixmap(SharedIcons::icon(SharedIcon::info, theme.scheme.primary).pixmap(20, 20));
    row->addWidget(icon);
    auto* text = new QLabel(message, banner);
    text->setObjectName(QStringLiteral("bannerText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* close = new QToolButton(banner);
    close->setObjectName(QStringLiteral("bannerClose"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("关闭"));
    close->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurfaceVariant));
    // With the banner as context object, the connection and the callback it holds go away together
    // with the banner.
    QObject::connect(close, &QToolButton::clicked, banner, std::move(onClose));
    row->addWidget(close);
    return banner;
}

// Fills the place of the cards while there are none. While loading it holds just a spinner and
// returns early; otherwise it shows an icon, a heading and a short explanation.
QWidget* makeIntro(bool loading)
{
    const AppThemeData& theme = currentTheme();
    auto* intro = new QWidget;
    intro->setObjectName(QStringLiteral("sharedIntro"));
    auto* column = new QVBoxLayout(intro);
    column->setContentsMargins(16, 32, 16, 24);
    column->setSpacing(12);
    if (loading) {
        column->addWidget(new BusySpinner(28, intro), 0, Qt::AlignHCenter);
        return intro;
    }
    auto* icon = new QLabel(intro);
    icon->setPixmap(SharedIcons::icon(SharedIcon::people, theme.scheme.primary).pixmap(56, 56));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("和家人共用一张待办清单"), intro);
    heading->setProperty("textRole", QStringLiteral("titleMedium"));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("谁都能往清单里加事项，谁买了谁勾，还能指派给某个人。\n"
                                           "新建一张清单，把邀请码发给家人就能一起用。"),
                            intro);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(text);
    return intro;
}

} // namespace

// One value for the whole process, created on first use and shared by every instance of the
// screen. It is allocated on the heap and not deleted here, so it stays usable during static
// destruction at exit.
Observable<std::optional<QString>>& SharedListsScreen::pendingJoinCode()
{
    static auto* const code = new Observable<std::optional<QString>>;
    return *code;
}

// Handed out by reference so that both reading the clipboard and taking a pending code can mark
// it. It lasts as long as the process, so reopening the screen does not check the clipboard again.
bool& SharedListsScreen::clipboardChecked()
{
    static bool checked = false;
    return checked;
}

SharedListsScreen::SharedListsScreen(SharedListState* state, QWidget* parent)
    : QWidget(parent), m_state(state ? state : appObjects().sharedListState)
{
    setObjectName(QStringLiteral("shared_lists"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("共享清单"), content);
    column->addWidget(m_bar);
    connect(m_bar, &PageBar::backRequested, this, &SharedListsScreen::backRequested);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget();
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 8, 16, 24);
    bodyColumn->setSpacing(10);
    // Banners, cards and the intro go in here and the error text goes in m_bottom. The buttons sit
    // between the two and survive each rebuild, so theme colours in their icons are those from
    // construction.
    m_top = new QVBoxLayout();
    m_top->setSpacing(10);
    bodyColumn->addLayout(m_top);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    const AppThemeData& theme = currentTheme();
    m_create = new QPushButton(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimary), QStringLiteral("新建清单"), body);
    m_create->setObjectName(QStringLiteral("createList"));
    m_join = new QPushButton(SharedIcons::icon(SharedIcon::groupAdd, theme.scheme.primary), QStringLiteral("用邀请码加入"),
                             body);
    m_join->setObjectName(QStringLiteral("joinList"));
    m_join->setProperty("variant", QStringLiteral("outlined"));
    for (QPushButton* button : {m_create, m_join}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    bodyColumn->addLayout(buttons);
    m_bottom = new QVBoxLayout();
    bodyColumn->addLayout(m_bottom);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    // Has to follow setWidget(), which turns autoFillBackground on for the widget it receives. Set
    // earlier, it would be undone and the body would cover the skin behind it.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    QPointer<SharedListsScreen> self(this);
    m_pull = new PullRefresh(scroll, [self]() -> QCoro::Task<void> {
        if (self && self->m_state)
            co_await self->m_state->refresh(true);
    });
    // The returned task is dropped, yet the coroutine runs on by itself. Nobody is left to receive
    // an exception, which is why _create() and _joinFlow() catch their own.
    connect(m_create, &QPushButton::clicked, this, [this] { (void)_create(); });
    connect(m_join, &QPushButton::clicked, this, [this] { (void)_joinFlow(); });
    if (m_state)
        connect(m_state, &SharedListState::changed, this, &SharedListsScreen::requestRebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SharedListsScreen::requestRebuild);
    connect(&pendingJoinCode(), &ObservableBase::changed, this, &SharedListsScreen::_handlePendingJoinCode);
    rebuild();
    // Waits for the event loop, so the page can be shown first; a pending join code is only taken
    // while the page is visible.
    QTimer::singleShot(0, this, [this] { (void)onOpened(); });
}

SharedListsScreen::~SharedListsScreen() = default;

// Refreshes silently when lists were already loaded, then looks for an invite. The pending code
// goes first because taking it also marks the clipboard as checked, which keeps two join flows
// from starting at once.
QCoro::Task<void> SharedListsScreen::onOpened()
{
    QPointer<SharedListsScreen> self(this);
    QPointer<SharedListState> state = m_state;
    if (state) {
        const bool silent = state->loaded();
        co_await state->refresh(silent);
    }
    if (!self)
        co_return;
    _handlePendingJoinCode();
    co_await _checkClipboard();
}

// Merges bursts of changes: three signals in one event loop pass give one rebuild. A direct
// rebuild() in between clears the flag, and the queued timer then does nothing.
void SharedListsScreen::requestRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

// Reads the cards back from the layout instead of keeping a second list; the cast skips banners
// and the intro.
QList<SharedListCard*> SharedListsScreen::cards() const
{
    QList<SharedListCard*> out;
    for (int i = 0; i < m_top->count(); ++i) {
        if (auto* card = qobject_cast<SharedListCard*>(m_top->itemAt(i)->widget()))
            out.append(card);
    }
    return out;
}

void SharedListsScreen::rebuild()
{
    m_rebuildQueued = false;
    for (QVBoxLayout* layout : {m_top, m_bottom}) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            // takeAt() gives up the layout item but leaves the widget with its parent, so both
            // need disposal. The widget is hidden at once because deleteLater() only acts later,
            // and until then it would show over the new content.
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
    // These point at widgets just scheduled for deletion, so they are reset before the early
    // return below.
    m_banner = nullptr;
    m_intro = nullptr;
    m_error = nullptr;
    m_introBusy = false;
    if (!m_state)
        return;
    if (const std::optional<QString>& pending = m_state->pendingError()) {
        QPointer<SharedListState> state = m_state;
        m_banner = makeBanner(*pending, [state] {
            if (state)
                state->clearPendingError();
        });
        m_top->addWidget(m_banner);
    }
    if (const std::optional<QString>& setAside = m_state->setAsideNotice()) {
        QPointer<SharedListState> state = m_state;
        // Unlike the pending error, this banner is not kept in m_banner, which stays null if it is
        // the only one.
        m_top->addWidget(makeBanner(*setAside, [state] {
            if (state)
                state->clearSetAsideNotice();
        }));
    }
    const QList<SharedList>& lists = m_state->lists();
    for (const SharedList& list : lists) {
        auto* card = new SharedListCard(list);
        connect(card, &SharedListCard::tapped, this, [this](const QString& id) { (void)_openList(id); });
        m_top->addWidget(card);
    }
    if (lists.isEmpty()) {
        // The spinner is for the first load only. With loaded() true and loading() true, as in a
        // later refresh, the result is false and the explanation stays.
        m_introBusy = m_state->loading() && !m_state->loaded();
        m_intro = makeIntro(m_introBusy);
        m_top->addWidget(m_intro);
        if (const std::optional<QString>& error = m_state->error()) {
            m_error = new QLabel(*error);
            m_error->setObjectName(QStringLiteral("sharedError"));
            m_error->setAlignment(Qt::AlignHCenter);
            m_error->setWordWrap(true);
            m_error->setProperty("textRole", QStringLiteral("secondary"));
            m_error->setFont(currentTheme().text.bodySmall.font());
            m_bottom->addWidget(m_error);
        }
    }
}

// The id is taken by value so that the coroutine owns a copy; a reference from the card's signal
// could dangle once the coroutine suspends.
QCoro::Task<void> SharedListsScreen::_openList(QString listId)
{
    QPointer<SharedListsScreen> self(this);
    co_await pushPageAndWait(this, new SharedListScreen(listId, m_state));
    // The cards' counts come from the overview, and a list the user was removed from leaves it there.
    const QPointer<SharedListState> state = self ? self->m_state : nullptr;
    if (state)
        co_await state->refresh(true);
}

void SharedListsScreen::_handlePendingJoinCode()
{
    // A copy, since the observable is emptied below before the code is passed on. While the page
    // is hidden the code is left in place for a later call.
    const std::optional<QString> code = pendingJoinCode().value();
    if (!code || code->isEmpty() || !isVisible())
        return;
    // Cleared before the flow starts, so a change signal caused by this finds no code and returns.
    pendingJoinCode().set(std::nullopt);
    clipboardChecked() = true;
    (void)_joinFlow(*code);
}

QCoro::Task<void> SharedListsScreen::_checkClipboard()
{
    if (clipboardChecked())
        co_return;
    // Set before the remaining checks, so the one attempt is used up even if a pending code or a
    // missing state ends it here.
    clipboardChecked() = true;
    if (pendingJoinCode().value() || !m_state)
        co_return;
    const std::optional<QString> code = inviteCodeFromInviteText(ClipboardText::read(), InviteKind::shared);
    if (!code)
        co_return;
    // Codes are compared without regard to case: "ab12" on the clipboard matches "AB12" on a list,
    // and no join is offered for a list already here.
    const QString upper = code->toUpper();
    for (const SharedList& list : m_state->lists()) {
        if (list.inviteCode.toUpper() == upper)
            co_return;
    }
    co_await _joinFlow(*code);
}

// Without a code it asks for one first; with one it goes straight to the preview. Joining still
// needs the user's confirmation in both cases.
QCoro::Task<void> SharedListsScreen::_joinFlow(std::optional<QString> code)
{
    QPointer<SharedListsScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    if (!code) {
        SharedTextAsk ask{QStringLiteral("用邀请码加入"), QStringLiteral("12 位邀请码"), QStringLiteral("下一步"), {}, true};
        code = co_await askSharedText(this, ask);
        if (!code || !self || !state)
            co_return;
    }
    try {
        const SharedInvite invite = co_await state->invitePreview(*code);
        if (!self || !state)
            co_return;
        // A member skips confirmation and joining, and the list simply opens.
        if (invite.alreadyMember) {
            co_await _openList(invite.listId);
            co_return;
        }
        const bool yes = co_await confirmSharedJoin(this, invite);
        if (!yes || !self || !state)
            co_return;
        const SharedList joined = co_await state->join(*code);
        if (!self)
            co_return;
        showSuccessBar(messenger, QStringLiteral("已加入「") + joined.title + QStringLiteral("」"));
        co_await _openList(joined.id);
    } catch (...) {
        if (self)
            showSharedError(messenger, std::current_exception());
    }
}

QCoro::Task<void> SharedListsScreen::_create()
{
    QPointer<SharedListsScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    // Checked before asking for a title. With a limit of 5, the fifth list can still be created
    // and a sixth attempt stops with the warning.
    if (state->lists().size() >= state->maxLists()) {
        showWarningBar(messenger, QStringLiteral("最多加入 ") + QString::number(state->maxLists()) +
                                      QStringLiteral(" 张共享清单，先退出一张再新建"));
        co_return;
    }
    SharedTextAsk ask{QStringLiteral("新建共享清单"), QStringLiteral("比如：家里、周末采购"), QStringLiteral("新建"),
                      QStringLiteral("家里")};
    const std::optional<QString> title = co_await askSharedText(this, ask);
    if (!title || !self || !state)
        co_return;
    try {
        const SharedList list = co_await state->createList(*title);
        if (self)
            co_await _openList(list.id);
    } catch (...) {
        if (self)
            showSharedError(messenger, std::current_exception());
    }
}
