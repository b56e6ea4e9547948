/*
 * Lays out a read-only view of one task from top to bottom, adding a line for a note, assignee,
 * due day or completion only where the task has one. Everything is read from the task and the
 * state in the constructor and nothing subscribes to later changes, so an open sheet keeps showing
 * the task as it was when opened. User ids become names through the state, with the current user
 * shown as "我".
 */
#include "shared_task_detail.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/shared_icons.h"
#include "kit/sheets/app_sheet.h"
#include "models/record_limits.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"
#include "utils/when_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The text is also kept as a member, which lets SharedTaskDetail::lines read it back without
// searching the labels.
SharedDetailLine::SharedDetailLine(const QIcon& icon, const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(icon.pixmap(18, 18));
    row->addWidget(glyph);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

SharedTaskDetail::SharedTaskDetail(const SharedListState& state, const SharedTask& task, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sharedTaskDetail"));
    const QColor muted = currentTheme().scheme.onSurfaceVariant;
    const std::optional<QString> me = state.myUserId();
    // The first test matters when nobody is signed in: two empty optionals compare equal, so a
    // missing id would otherwise be shown as "我". The state is asked for the name in that case.
    const auto who = [&](const std::optional<QString>& userId) {
        return userId && userId == me ? QStringLiteral("我") : state.nameOf(task.listId, userId);
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    auto* title = new QLabel(cutText(task.title, RecordLimits::kTitleChars), this);
    title->setWordWrap(true);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    // Starts from the label's own font, so that only the weight differs.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    if (task.note) {
        auto* note = new QLabel(cutText(*task.note, RecordLimits::kNoteChars), this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    column->addSpacing(4);
    column->addWidget(new SharedDetailLine(SharedIcons::icon(SharedIcon::person, muted), who(task.authorId) + QStringLiteral("添加"), this));
    if (task.assigneeId)
        column->addWidget(new SharedDetailLine(SharedIcons::icon(SharedIcon::assignment, muted),
                                               QStringLiteral("指派给") + who(task.assigneeId), this));
    // The due day is worded relative to the app's logical today, not the plain calendar date.
    if (const std::optional<QDate> due = task.due())
        column->addWidget(new SharedDetailLine(ItemIcons::icon(ItemIcon::calendar, muted),
                                               dueDayText(DateTime::local(*due), LogicalDay::today()), this));
    if (task.isDone()) {
        // A task can be done without a record of who did it; the line then says just "已完成".
        const QString done = task.doneBy ? QStringLiteral("由") + who(task.doneBy) + QStringLiteral("完成")
                                         : QStringLiteral("已完成");
        column->addWidget(new SharedDetailLine(ItemIcons::icon(ItemIcon::checkCircle, muted), done, this));
    }
    column->addSpacing(4);
    auto* only = new QLabel(QStringLiteral("只有添加人能修改这条事项。"), this);
    only->setObjectName(QStringLiteral("onlyAuthor"));
    only->setProperty("textRole", QStringLiteral("secondary"));
    only->setFont(currentTheme().text.bodySmall.font());
    column->addWidget(only);
}

QStringList SharedTaskDetail::lines() const
{
    QStringList out;
    // The lines are direct children created in display order, and findChildren keeps that order:
    // author, assignee, due day, completion. Title, note and the closing remark are plain labels
    // and do not appear.
    for (const SharedDetailLine* line : findChildren<SharedDetailLine*>())
        out.append(line->text());
    return out;
}

QCoro::Task<void> showSharedTaskDetail(QWidget* context, const SharedListState& state, SharedTask task)
{
    // Both captures stay valid while the sheet is open: the task is this coroutine's own copy, and
    // the wait below keeps its frame alive. The state must be kept alive by the caller.
    const AppSheet::Builder builder = [&state, &task](AppSheet&) -> QWidget* { return new SharedTaskDetail(state, task); };
    co_await showAppEditorSheet(context, builder);
}
