/*
 * Turns a shared task into a row with a check, title, subtitle and, where the user has rights, a
 * menu. Colours, texts and rights are worked out once in the constructor, so a changed task or a
 * new day needs a new tile. The tile changes no data itself: each gesture emits a signal with its
 * own copy of the task, and the receiver acts on it.
 */
#include "shared_task_tile.h"

#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"
#include "utils/when_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// An open task lists due day, assignee and author, such as "指派给我 · 我添加" when no day is set. A done
// one drops the first two and names who completed it: "由我完成 · 我添加". The author closes both forms,
// so the result is never empty.
QString sharedTaskSubtitle(const SharedListState& state, const SharedTask& task, QDate today)
{
    const std::optional<QString> me = state.myUserId();
    const auto who = [&](const std::optional<QString>& userId) {
        // Requires an actual id before comparing, as a missing one would equal the missing id of a
        // signed-out user.
        return userId && userId == me ? QStringLiteral("我") : state.nameOf(task.listId, userId);
    };
    QStringList parts;
    if (!task.isDone()) {
        if (const std::optional<QDate> due = task.due())
            parts.append(dueDayText(DateTime::local(*due), today));
        if (task.assigneeId) {
            parts.append(task.assigneeId == me ? QStringLiteral("指派给我")
                                               : QStringLiteral("指派给") + state.nameOf(task.listId, task.assigneeId));
        }
    } else {
        parts.append(task.doneBy ? QStringLiteral("由") + who(task.doneBy) + QStringLiteral("完成")
                                 : QStringLiteral("已完成"));
    }
    parts.append(who(task.authorId) + QStringLiteral("添加"));
    return parts.join(QStringLiteral(" · "));
}

bool sharedTaskOverdue(const SharedTask& task, QDate today)
{
    const std::optional<QDate> due = task.due();
    // Only a count above zero is overdue, so 0 is not; neither is a finished task or one without a
    // due day.
    return !task.isDone() && due && daysBefore(DateTime::local(*due), today) > 0;
}

SharedTaskTile::SharedTaskTile(const SharedListState& state, const SharedList& list, const SharedTask& task, QDate today,
                             QWidget* parent)
    : QFrame(parent), m_task(task)
{
    // The id in the object name lets a single task's tile be found among its siblings.
    setObjectName(QStringLiteral("sharedTask:") + task.id);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 4, 6);
    row->setSpacing(8);
    m_check = new DoneCheck(task.isDone(), this);
    m_check->setToolTip(task.isDone() ? QStringLiteral("标记为未完成") : QStringLiteral("标记为完成"));
    // Sends the task as it was at construction, so the receiver sees the state before the toggle.
    connect(m_check, &DoneCheck::tapped, this, [this] { emit toggleRequested(m_task); });
    row->addWidget(m_check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new ElidedLabel(2, this);
    m_title->setFullText(task.title);
    QFont titleFont = theme.text.bodyLarge.font();
    if (task.isDone()) {
        titleFont.setStrikeOut(true);
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.outline.name()));
    }
    m_title->setFont(titleFont);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(sharedTaskSubtitle(state, task, today), this);
    m_subtitle->setObjectName(QStringLiteral("taskSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme.text.bodySmall.font());
    // The result is stored as well as used for the colour, so the overdue look can be told without
    // parsing the style sheet.
    m_red = sharedTaskOverdue(task, today);
    m_subtitle->setStyleSheet(
        QStringLiteral("color: %1;").arg((m_red ? theme.scheme.error : theme.scheme.onSurfaceVariant).name()));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    // The two rights are asked separately, so the menu may hold one action or both; with neither,
    // no menu is created and the texts take the width.
    const bool edit = state.canEdit(list, task);
    const bool remove = state.canDelete(list, task);
    if (edit || remove) {
        QList<ItemAction> actions;
        if (edit)
            actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit, theme.scheme.onSurfaceVariant),
                            [this] { emit editRequested(m_task); }});
        if (remove)
            actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline, theme.scheme.error),
                            [this] { emit deleteRequested(m_task); }, true});
        m_menu = new ItemActionsMenu(std::move(actions), true, ItemActionsMenu::kDefaultTooltip, this);
        row->addWidget(m_menu, 0, Qt::AlignVCenter);
    }
}

// Gives the whole title, even where the label shows it shortened.
QString SharedTaskTile::title() const
{
    return m_title->fullText();
}

QString SharedTaskTile::subtitle() const
{
    return m_subtitle->text();
}

void SharedTaskTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even with the pointer elsewhere by
    // then. Testing the position lets the user cancel by dragging off the tile, and other mouse
    // buttons open nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested(m_task);
}
