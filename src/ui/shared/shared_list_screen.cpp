/*
 * Runs the page of one shared list: quick add, filters, task rows, and the actions on tasks and on
 * the list itself. The page keeps no tasks of its own; actions go to the state object, whose
 * change signal queues a rebuild that reads everything back and recreates the rows. When the state
 * no longer has the list, the same rebuild swaps the page for a notice. Actions are coroutines
 * whose returned tasks are dropped, so they run on by themselves. Since the page, window or state
 * may go away while one waits, they hold guarded pointers and check them after each wait before
 * using them.
 */
#include "shared_list_screen.h"

#include "app/app_objects.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/pull_refresh.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/nav_icons.h"
#include "kit/icons/shared_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/record_limits.h"
#include "services/shared_list_exception.h"
#include "shared_list_dialogs.h"
#include "shared_members_sheet.h"
#include "shared_task_detail.h"
#include "shared_task_editor.h"
#include "shared_task_tile.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"
#include "utils/nl_date_parser.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon checklistIcon()
{
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined contents; without the fill, stray pixels could show around the
    // icon.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    NavIcons::paint(p, NavIcon::checklist, false, QRectF(0, 0, 48, 48), Qt::black);
    return QIcon(pixmap);
}

// Quick-add text of pages closed before it was added, by owner and list, for as long as the program runs.
QHash<QString, QString>& quickAddDrafts()
{
    static QHash<QString, QString> drafts;
    return drafts;
}

// Both parameters are taken by value so that they live in the coroutine frame after the caller has
// returned.
QCoro::Task<void> pullQuietly(QPointer<SharedListState> state, QString listId)
{
    try {
        if (state)
            co_await state->refreshList(listId);
    } catch (...) {
        // A failure of the pull itself leaves the list as it was.
    }
}

// Shows a failed action. A refusal because the user is no longer in the list also pulls the list once,
// which drops it from the state (the lists page no longer shows it) and turns its page into the notice.
void showListFailure(QPointer<QWidget> messenger, QPointer<SharedListState> state, const QString& listId,
                     std::exception_ptr error)
{
    showSharedError(messenger, error);
    try {
        // The error is rethrown a second time just to read its code; the empty handler below keeps
        // other failures from leaving this function, as they have already been shown.
        std::rethrow_exception(error);
    } catch (const SharedListException& refused) {
        if (refused.code() == QStringLiteral("not_member"))
            (void)pullQuietly(state, listId);
    } catch (...) {
    }
}

// Without a known user id the `mine` filter keeps nothing, rather than matching tasks that have no
// assignee.
bool keeps(SharedListScreen::Filter filter, const SharedTask& task, const std::optional<QString>& me)
{
    switch (filter) {
    case SharedListScreen::Filter::all:
        return true;
    case SharedListScreen::Filter::mine:
        return me && task.assigneeId == me;
    case SharedListScreen::Filter::open:
        return !task.isDone();
    }
    return true;
}

} // namespace

SharedListScreen::SharedListScreen(QString listId, SharedListState* state, QWidget* parent)
    : QWidget(parent), m_state(state ? state : appObjects().sharedListState), m_listId(std::move(listId))
{
    setObjectName(QStringLiteral("shared_list:") + m_listId);
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QString(), content);
    m_members = new QToolButton(m_bar);
    m_members->setObjectName(QStringLiteral("membersButton"));
    m_members->setAutoRaise(true);
    m_members->setCursor(Qt::PointingHandCursor);
    m_members->setToolTip(QStringLiteral("成员与邀请"));
    m_members->setAccessibleName(QStringLiteral("成员与邀请"));
    m_members->setIcon(SharedIcons::icon(SharedIcon::people, theme.scheme.onSurface));
    m_members->setIconSize(QSize(24, 24));
    m_bar->addTrailingWidget(m_members);
    m_menu = new ItemActionsMenu({}, false, QStringLiteral("更多"), m_bar);
    m_menu->setObjectName(QStringLiteral("listMenu"));
    m_bar->addTrailingWidget(m_menu);
    column->addWidget(m_bar);
    connect(m_bar, &PageBar::backRequested, this, &SharedListScreen::backRequested);
    connect(m_members, &QToolButton::clicked, this, [this] { (void)_openMembers(); });

    m_body = new QWidget(content);
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto* addRow = new QHBoxLayout();
    addRow->setContentsMargins(16, 4, 16, 8);
    addRow->setSpacing(8);
    m_field = new QLineEdit(m_body);
    m_field->setObjectName(QStringLiteral("sharedQuickAdd"));
    m_field->setPlaceholderText(QStringLiteral("如「周六前交物业费」，自动识别日期…"));
    m_field->setAccessibleName(QStringLiteral("快速添加"));
    addLeadingIcon(m_field, ItemIcon::add, QStringLiteral("输入新事项"));
    QAction* options = m_field->addAction(TodayIcons::icon(TodayIcon::tune, theme.scheme.onSurfaceVariant),
                                          QLineEdit::TrailingPosition);
    options->setToolTip(QStringLiteral("备注、截止日期与指派"));
    // The line edit makes its own tool button for the action and does not hand it out, so it is
    // found by its default action in order to give it an accessible name.
    for (QToolButton* button : m_field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == options)
            m_options = button;
    }
    if (m_options) {
        m_options->setToolTip(options->toolTip());
        m_options->setAccessibleName(options->toolTip());
    }
    connect(options, &QAction::triggered, this, [this] { (void)_edit(std::nullopt, m_field->text().trimmed()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { (void)_quickAdd(); });
    addRow->addWidget(m_field, 1);
    // Taking the draft removes it from the store. If the user then clears the field and leaves,
    // the destructor saves nothing and the old text does not come back.
    m_field->setText(quickAddDrafts().take(draftKey()));
    m_add = new QPushButton(QStringLiteral("添加"), m_body);
    m_add->setObjectName(QStringLiteral("sharedAddButton"));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, [this] { (void)_quickAdd(); });
    addRow->addWidget(m_add);
    bodyColumn->addLayout(addRow);

    auto* chipRow = new QHBoxLayout();
    chipRow->setContentsMargins(16, 0, 16, 4);
    chipRow->setSpacing(8);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const std::array<std::pair<Filter, QString>, 3> filters{{{Filter::all, QStringLiteral("全部")},
                                                             {Filter::mine, QStringLiteral("指派给我")},
                                                             {Filter::open, QStringLiteral("未完成")}}};
    for (const auto& [value, label] : filters) {
        auto* chip = new QPushButton(label, m_body);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(value == m_filter);
        chip->setCursor(Qt::PointingHandCursor);
        group->addButton(chip);
        chipRow->addWidget(chip);
        // setFilter finds a chip by int(filter), so the order of `filters` has to match the
        // enumerator values.
        m_chips.append(chip);
        const Filter chosen = value;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { setFilter(chosen); });
    }
    chipRow->addStretch(1);
    bodyColumn->addLayout(chipRow);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget();
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(8, 4, 8, 24);
    listColumn->setSpacing(0);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    listColumn->addLayout(m_rows);
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false);
    bodyColumn->addWidget(m_scroll, 1);
    column->addWidget(m_body, 1);
    QPointer<SharedListScreen> self(this);
    m_pull = new PullRefresh(m_scroll, [self]() -> QCoro::Task<void> {
        if (self && self->m_state)
            co_await self->m_state->refreshList(self->m_listId);
    });

    // Shares the column with m_body; rebuild shows exactly one of the two.
    m_goneHost = new QWidget(content);
    auto* goneColumn = new QVBoxLayout(m_goneHost);
    goneColumn->setContentsMargins(24, 48, 24, 80);
    column->addWidget(m_goneHost, 1);

    if (m_state)
        connect(m_state, &SharedListState::changed, this, &SharedListScreen::requestRebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SharedListScreen::requestRebuild);
    // The first fill is direct rather than queued, so the page already has its cached content when
    // the constructor returns.
    rebuild();
    // Waits for the event loop so that the first pull starts after construction; with the page as
    // context, the call is dropped if the page is deleted before that.
    QTimer::singleShot(0, this, [this] { (void)onOpened(); });
}

SharedListScreen::~SharedListScreen()
{
    // The field is a child widget and still exists here, since QWidget's destructor deletes
    // children later. The text is stored untrimmed, but blanks alone are not worth keeping.
    const QString unsent = m_field->text();
    if (!unsent.trimmed().isEmpty())
        quickAddDrafts().insert(draftKey(), unsent);
}

// Owner "u1" and list "L7" give "u1/L7", so a text typed under one account does not turn up under
// another. Without a state the owner part is empty.
QString SharedListScreen::draftKey() const
{
    return (m_state ? m_state->owner() : QString()) + u'/' + m_listId;
}

QCoro::Task<void> SharedListScreen::onOpened()
{
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    if (!state)
        co_return;
    // A copy, because the page and its member may be gone by the time the pull returns.
    const QString listId = m_listId;
    try {
        co_await state->refreshList(listId);
    } catch (...) {
        // A failed pull leaves the cached tasks in place.
    }
    // Marking follows the pull so that tasks it brought in count as seen as well, and it happens
    // even when the pull failed. If the page was closed during the pull, the list stays unseen.
    if (self && state)
        co_await state->markSeen(listId);
}

void SharedListScreen::setFilter(Filter filter)
{
    // setChecked does not emit clicked, so this cannot call back into setFilter. It comes before
    // the early return so that the chip is right even when the filter is unchanged.
    if (QPushButton* chip = m_chips.value(int(filter)))
        chip->setChecked(true);
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuild();
}

// Merges a burst of change signals into one rebuild in the next event loop pass. A direct rebuild
// in the meantime clears the flag, and the queued call then does nothing.
void SharedListScreen::requestRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void SharedListScreen::clearRows()
{
    // Spacers have no widget and are simply deleted. Deleting a layout item does not delete its
    // widget, so widgets are dealt with separately.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A row's own handler may have led here: it goes once that handler has returned.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers refer to widgets that are on their way out, so they are reset before anything
    // can read them.
    m_doneHeader = nullptr;
    m_empty = nullptr;
    m_notices.clear();
}

// The layout also holds notices, spacers, the header of finished tasks and the empty state; the
// cast skips them, and the result follows the order on screen.
QList<SharedTaskTile*> SharedListScreen::rows() const
{
    QList<SharedTaskTile*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<SharedTaskTile*>(m_rows->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

// Finds only rows now on the page: a task that is filtered out, or finished while that section is
// folded, gives null.
SharedTaskTile* SharedListScreen::row(const QString& taskId) const
{
    for (SharedTaskTile* r : rows()) {
        if (r->task().id == taskId)
            return r;
    }
    return nullptr;
}

// Needs a live state, as it is dereferenced for the tile; rebuild calls this only after it has
// found the list there. The handlers pass the task on by value, so an action keeps its copy even
// if a rebuild deletes the tile while it waits.
void SharedListScreen::addRow(const SharedList& list, const SharedTask& task, QDate today)
{
    auto* row = new SharedTaskTile(*m_state, list, task, today);
    connect(row, &SharedTaskTile::toggleRequested, this, [this](const SharedTask& t) { (void)_toggle(t); });
    connect(row, &SharedTaskTile::openRequested, this, [this](const SharedTask& t) { (void)_open(t); });
    connect(row, &SharedTaskTile::editRequested, this, [this](const SharedTask& t) { (void)_edit(t); });
    connect(row, &SharedTaskTile::deleteRequested, this, [this](const SharedTask& t) { (void)_delete(t); });
    m_rows->addWidget(row);
}

void SharedListScreen::addNotice(const QString& text)
{
    auto* notice = new QLabel(text);
    notice->setObjectName(QStringLiteral("sharedListNotice"));
    notice->setWordWrap(true);
    notice->setProperty("textRole", QStringLiteral("secondary"));
    notice->setContentsMargins(12, 4, 12, 8);
    m_rows->addWidget(notice);
    m_notices.append(notice);
}

// Recreates all rows from the state in a fixed order: the missing list first, then the menu, a
// failed read, notices, and last the filtered tasks or an empty state. It returns early at the
// first case that fills the page by itself. Filter and folding survive because they are members,
// not widget state.
void SharedListScreen::rebuild()
{
    m_rebuildQueued = false;
    clearRows();
    const std::optional<SharedList> found = m_state ? m_state->listById(m_listId) : std::nullopt;
    m_gone = !found;
    m_body->setVisible(!m_gone);
    m_goneHost->setVisible(m_gone);
    m_members->setVisible(!m_gone);
    m_menu->setVisible(!m_gone);
    if (m_gone) {
        m_bar->setTitle(QString());
        // The notice is built once and reused, as its host is not emptied by clearRows; a second
        // one would otherwise pile up with each rebuild.
        if (!m_goneHost->findChild<EmptyState*>()) {
            EmptyStateContent content;
            content.icon = ItemIcons::icon(ItemIcon::inbox, Qt::black);
            content.title = QStringLiteral("这张清单已经不在了");
            content.subtitle = QStringLiteral("可能已退出、被移出，或清单已解散");
            m_goneHost->layout()->addWidget(new EmptyState(content, m_goneHost));
            static_cast<QVBoxLayout*>(m_goneHost->layout())->addStretch(1);
        }
        m_empty = m_goneHost->findChild<EmptyState*>();
        return;
    }
    const SharedList& list = *found;
    m_bar->setTitle(list.title);
    const AppThemeData& theme = currentTheme();
    QPointer<SharedListScreen> self(this);
    // Wraps a member coroutine as a menu action. The guarded pointer makes the action do nothing
    // if the menu fires after the page is gone.
    const auto run = [self](QCoro::Task<void> (SharedListScreen::*flow)()) {
        return [self, flow] {
            if (self)
                (void)(self->*flow)();
        };
    };
    // The menu is made anew each time because ownership can change: renaming and disbanding are
    // offered to the owner only.
    QList<ItemAction> menu;
    if (list.isOwner())
        menu.append({QStringLiteral("重命名"), ItemIcons::icon(ItemIcon::edit, theme.scheme.onSurfaceVariant),
                     run(&SharedListScreen::_rename)});
    menu.append({QStringLiteral("成员与邀请"), SharedIcons::icon(SharedIcon::people, theme.scheme.onSurfaceVariant),
                 run(&SharedListScreen::_openMembers)});
    menu.append({QStringLiteral("退出清单"), SharedIcons::icon(SharedIcon::person, theme.scheme.onSurfaceVariant),
                 run(&SharedListScreen::_leave)});
    if (list.isOwner())
        menu.append({QStringLiteral("解散清单"), ItemIcons::icon(ItemIcon::deleteOutline, theme.scheme.error),
                     run(&SharedListScreen::_disband), true});
    m_menu->setActions(std::move(menu));

    const QDate today = LogicalDay::today();
    const std::optional<QString> me = m_state->myUserId();
    const QList<SharedTask> tasks = m_state->tasksOf(m_listId);
    const std::optional<QString> failure = m_state->readFailure(m_listId);
    // A list whose tasks could not be read is not an empty one.
    if (failure && tasks.isEmpty()) {
        EmptyStateContent content;
        content.icon = checklistIcon();
        content.compact = true;
        content.title = QStringLiteral("没能读取这张清单");
        content.subtitle = *failure + QStringLiteral("，下拉可以再试一次");
        m_rows->addSpacing(40);
        m_empty = new EmptyState(content);
        m_rows->addWidget(m_empty);
        return;
    }
    // Here cached tasks exist, so they stay visible below the warning instead of giving way to an
    // error page.
    if (failure)
        addNotice(QStringLiteral("没能读取这张清单的最新内容：") + *failure);
    if (m_state->heldInPart(m_listId))
        addNotice(QStringLiteral("这张清单超过 %1 项，这里只显示其中 %1 项，未完成的和最近改过的在前")
                      .arg(RecordLimits::kSharedTasksPerList));
    QList<SharedTask> open;
    QList<SharedTask> done;
    // Splits in one pass, so open and finished tasks each keep the order in which the state
    // delivers them.
    for (const SharedTask& task : tasks) {
        if (!keeps(m_filter, task, me))
            continue;
        if (!task.isDone())
            open.append(task);
        else if (m_filter != Filter::open)
            done.append(task);
    }
    if (open.isEmpty() && done.isEmpty()) {
        EmptyStateContent content;
        content.icon = checklistIcon();
        content.compact = true;
        // The text depends on the filter, since "empty" means different things: under `mine` the
        // list may well hold tasks of others.
        switch (m_filter) {
        case Filter::open:
            content.title = QStringLiteral("都做完了");
            break;
        case Filter::mine:
            content.title = QStringLiteral("没有指派给你的事项");
            break;
        case Filter::all:
            content.title = QStringLiteral("清单还是空的");
            content.subtitle = QStringLiteral("在上方记下第一件要一起做的事");
            break;
        }
        m_rows->addSpacing(40);
        m_empty = new EmptyState(content);
        m_rows->addWidget(m_empty);
        return;
    }
    for (const SharedTask& task : std::as_const(open))
        addRow(list, task, today);
    if (!done.isEmpty()) {
        m_doneHeader = new QPushButton(QStringLiteral("已完成 ") + QString::number(done.size()) + QStringLiteral(" 项"));
        m_doneHeader->setObjectName(QStringLiteral("sharedDoneHeader"));
        m_doneHeader->setProperty("variant", QStringLiteral("text"));
        m_doneHeader->setCursor(Qt::PointingHandCursor);
        // Right-to-left layout puts the arrow after the text.
        m_doneHeader->setLayoutDirection(Qt::RightToLeft);
        m_doneHeader->setIcon(ItemIcons::icon(m_showDone ? ItemIcon::expandLess : ItemIcon::expandMore,
                                              theme.scheme.onSurfaceVariant));
        // The rebuild is queued so that this button is not replaced while its own click is still
        // being handled.
        connect(m_doneHeader, &QPushButton::clicked, this, [this] {
            m_showDone = !m_showDone;
            requestRebuild();
        });
        auto* headerRow = new QWidget;
        auto* headerLine = new QHBoxLayout(headerRow);
        headerLine->setContentsMargins(4, 8, 4, 0);
        headerLine->addWidget(m_doneHeader);
        headerLine->addStretch(1);
        m_rows->addWidget(headerRow);
        // While folded, the finished tasks get no tiles at all; only their number shows in the
        // header.
        if (m_showDone) {
            for (const SharedTask& task : std::as_const(done))
                addRow(list, task, today);
        }
    }
}

QCoro::Task<void> SharedListScreen::_quickAdd()
{
    const QString text = m_field->text().trimmed();
    // m_adding blocks a second send while the first is under way; disabling the button alone would
    // not cover Enter, which reaches this method directly.
    if (text.isEmpty() || m_adding || !m_state)
        co_return;
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    const ParsedQuickInput parsed = NlDateParser::parse(text);
    const QString parsedTitle = parsed.title.trimmed();
    // If the parser takes the whole input for a date and leaves no title, the typed text itself
    // becomes the title.
    const QString title = parsedTitle.isEmpty() ? text : parsedTitle;
    // A scheduled time wins over a deadline when the parser finds both.
    const OptDateTime when = parsed.scheduledAt ? parsed.scheduledAt : parsed.deadline;
    std::optional<QString> dueDay;
    // Converted to local time before the day is taken: 17:00 UTC is 01:00 the next day at UTC+8,
    // and that next day is sent. The time of day is dropped.
    if (when)
        dueDay = when->toLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    m_adding = true;
    m_add->setEnabled(false);
    // What is typed while the task is on its way would otherwise run on into the text being sent.
    m_field->setReadOnly(true);
    const QString listId = m_listId;
    // Worked out before the wait, because the page that knows the key may be gone afterwards.
    const QString draft = draftKey();
    std::exception_ptr failure;
    try {
        co_await state->addTask(listId, title, dueDay);
    } catch (...) {
        // The failure is kept for later so that the controls are released in one place, whether
        // the add worked or not.
        failure = std::current_exception();
    }
    if (!self) {
        // The page closed meanwhile and kept the text for the next visit: an added task is not kept twice.
        if (!failure)
            quickAddDrafts().remove(draft);
        else
            showSharedError(messenger, failure);
        co_return;
    }
    m_adding = false;
    m_add->setEnabled(true);
    m_field->setReadOnly(false);
    if (!failure) {
        m_field->clear();
        co_return;
    }
    // The refused text stays, selected, so that Enter sends it again and the next task typed replaces it
    // rather than running on from it.
    m_field->selectAll();
    showListFailure(messenger, state, listId, failure);
}

QCoro::Task<void> SharedListScreen::_toggle(SharedTask task)
{
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    // A queue that grows during the call means the change was only stored locally: 2 entries
    // before and 3 after bring up the offline message, an unchanged 2 does not.
    const qsizetype queued = state->pending().size();
    try {
        co_await state->setDone(task, !task.isDone());
        if (state && messenger && state->pending().size() > queued)
            showInfoBar(messenger, QStringLiteral("没有网络，已先记在本机，联网后自动同步"));
    } catch (...) {
        showListFailure(messenger, state, task.listId, std::current_exception());
    }
}

// Asks first, because the deletion affects all members. The state is checked again after the
// dialog, which may stay open for any length of time.
QCoro::Task<void> SharedListScreen::_delete(SharedTask task)
{
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    const QString message =
        QStringLiteral("确定删除「") + task.title + QStringLiteral("」？清单里的其他人也会看不到它。");
    const QString title = QStringLiteral("删除事项");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title);
    if (!confirmed || !state)
        co_return;
    try {
        co_await state->deleteTask(task);
    } catch (...) {
        showListFailure(messenger, state, task.listId, std::current_exception());
    }
}

QCoro::Task<void> SharedListScreen::_open(SharedTask task)
{
    if (!m_state)
        co_return;
    const std::optional<SharedList> list = m_state->listById(m_listId);
    if (!list)
        co_return;
    // The right to edit is asked of the state at the moment of the tap; without it the tap opens
    // the detail view instead of the editor.
    if (m_state->canEdit(*list, task))
        co_await _edit(task);
    else
        co_await showSharedTaskDetail(this, *m_state, task);
}

// Serves both adding and changing: no task means a new one, with the quick-add text as its
// suggested title. The list is looked up before the editor opens, and a cancelled editor changes
// nothing.
QCoro::Task<void> SharedListScreen::_edit(std::optional<SharedTask> task, QString initialTitle)
{
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    const std::optional<SharedList> list = state->listById(m_listId);
    if (!list)
        co_return;
    const QString listId = m_listId;
    const std::optional<SharedTaskDraft> draft =
        co_await editSharedTask(this, *list, state->myUserId(), task, initialTitle);
    if (!draft || !state)
        co_return;
    try {
        if (!task) {
            // addTask takes the due day before the note, updateTask the note before the due day;
            // mind the order when changing either call.
            co_await state->addTask(listId, draft->title, draft->dueDay, draft->note, draft->assigneeId);
            // The quick-add field is cleared only once the task built from its text has been
            // added, so a cancelled or failed add keeps what was typed.
            if (self && !initialTitle.isEmpty())
                self->m_field->clear();
        } else {
            co_await state->updateTask(*task, draft->title, draft->note, draft->dueDay, draft->assigneeId);
        }
    } catch (const SharedListException& error) {
        // A conflict means someone else changed the task first, so it gets a request to edit again
        // rather than the general failure message.
        if (error.isConflict()) {
            if (messenger)
                showWarningBar(messenger, QStringLiteral("这条事项刚被修改过，已换成最新内容，请再改一次"));
        } else {
            showListFailure(messenger, state, listId, std::current_exception());
        }
    } catch (...) {
        showListFailure(messenger, state, listId, std::current_exception());
    }
}

QCoro::Task<void> SharedListScreen::_rename()
{
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    const std::optional<SharedList> list = state ? state->listById(m_listId) : std::nullopt;
    if (!list)
        co_return;
    // Empty text is allowed, so that saving an empty field closes the dialog; the check below then
    // treats it like an unchanged name and sends nothing.
    SharedTextAsk ask{QStringLiteral("清单名称"), QString(), QStringLiteral("保存"), list->title, false, true};
    const std::optional<QString> title = co_await askSharedText(this, ask);
    if (!title || title->isEmpty() || *title == list->title || !state)
        co_return;
    try {
        co_await state->rename(list->id, *title);
    } catch (...) {
        showListFailure(messenger, state, list->id, std::current_exception());
    }
}

// Leaves the list after a confirmation whose text depends on the user's role, and asks to go back
// once the state has finished. On failure the page stays open and shows the error.
QCoro::Task<void> SharedListScreen::_leave()
{
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    const std::optional<SharedList> list = state ? state->listById(m_listId) : std::nullopt;
    if (!list)
        co_return;
    QString message = QStringLiteral("退出后就看不到这张清单了；你加的事项会留下，之后由创建人管理。");
    if (list->isOwner()) {
        const std::optional<QString> me = state->myUserId();
        // Takes the first member other than the user: for members me, A, B the message names A.
        // This relies on the member list being in order of joining, as the text speaks of the
        // earliest member.
        const auto next = std::find_if(list->members.begin(), list->members.end(),
                                       [&](const SharedMember& m) { return m.userId != me; });
        message = next != list->members.end()
                      ? QStringLiteral("你是创建人，退出后清单会交给「") + next->name + QStringLiteral("」（加入最早的成员）。")
                      : QStringLiteral("你是最后一个人，退出后这张清单会解散。");
    }
    const QString title = QStringLiteral("退出「") + list->title + QStringLiteral("」？");
    const QString label = QStringLiteral("退出");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title, label);
    if (!confirmed || !state)
        co_return;
    try {
        co_await state->leave(list->id);
        // Signals only while the page still exists; the user may have gone back before the call
        // finished.
        if (self)
            emit self->backRequested();
    } catch (...) {
        showSharedError(messenger, std::current_exception());
    }
}

// Reached through the menu entry that rebuild adds for the owner alone. It follows the same steps
// as leaving, with a message that says it cannot be undone.
QCoro::Task<void> SharedListScreen::_disband()
{
    QPointer<SharedListScreen> self(this);
    QPointer<SharedListState> state = m_state;
    QPointer<QWidget> messenger(window());
    const std::optional<SharedList> list = state ? state->listById(m_listId) : std::nullopt;
    if (!list)
        co_return;
    const QString title = QStringLiteral("解散「") + list->title + QStringLiteral("」？");
    const QString message = QStringLiteral("解散后所有成员都看不到这张清单了，且不能恢复。");
    const QString label = QStringLiteral("解散");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title, label);
    // `list` is a copy taken before the dialog, so its id stays usable even if the list has
    // dropped out of the state since; only the state itself needs checking again.
    if (!confirmed || !state)
        co_return;
    try {
        co_await state->disband(list->id);
        if (self)
            emit self->backRequested();
    } catch (...) {
        showSharedError(messenger, std::current_exception());
    }
}

// Shared by the bar button and the menu entry. The sheet gets the list's id rather than a copy of
// the list, and without a state nothing opens.
QCoro::Task<void> SharedListScreen::_openMembers()
{
    if (m_state)
        co_await showSharedMembersSheet(this, *m_state, m_listId);
}
