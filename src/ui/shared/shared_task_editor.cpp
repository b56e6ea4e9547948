/*
 * Edits a shared task in a form and hands the result back through the sheet that hosts it. Title
 * and note live in their fields until saving, while due day and assignee are members that the
 * chips and the date picker change. Saving packs the values into a map and closes the sheet with
 * it; the coroutine that opened the sheet unpacks that map into a draft. Nothing here writes to
 * the shared list, so applying the draft is up to the caller.
 */
#include "shared_task_editor.h"

#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/shown_text.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_form_parts.h"
#include "models/record_limits.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"
#include "utils/when_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These caps bound both what can be typed and the text the fields are first filled with.
constexpr int kMaxTitle = 200;
constexpr int kMaxNote = 1000;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("secondary"));
    return label;
}

} // namespace

// A task switches the form to editing, and initialTitle then goes unused; without one,
// initialTitle fills the title field. The sheet is held by reference and has to outlive the form,
// since saving closes it.
SharedTaskEditor::SharedTaskEditor(AppSheet& sheet, const SharedList& list, const std::optional<QString>& myUserId,
                                   const std::optional<SharedTask>& task, const QString& initialTitle)
    : m_sheet(sheet)
{
    setObjectName(QStringLiteral("sharedTaskEditor"));
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(task ? QStringLiteral("编辑事项")
                                    : QStringLiteral("添加到「") + cutText(list.title, RecordLimits::kTitleChars) +
                                          QStringLiteral("」"),
                               this);
    heading->setObjectName(QStringLiteral("editorHeading"));
    heading->setProperty("textRole", QStringLiteral("titleLarge"));
    heading->setWordWrap(true);
    column->addWidget(heading);

    column->addWidget(fieldLabel(QStringLiteral("要做什么"), this));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("taskTitle"));
    m_title->setAccessibleName(QStringLiteral("要做什么"));
    m_title->setMaxLength(kMaxTitle);
    tellLengthLimit(m_title, kMaxTitle);
    column->addWidget(m_title);
    setBoundedText(m_title, task ? task->title : initialTitle, kMaxTitle);

    column->addWidget(fieldLabel(QStringLiteral("备注（可选）"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("taskNote"));
    m_note->setAccessibleName(QStringLiteral("备注（可选）"));
    // A plain text edit would otherwise insert a tab character, and the keyboard could not move on
    // from the note to the due day.
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    // The note starts at about two lines and may grow to five, with 16 pixels to spare: a line
    // spacing of 20 gives 56 to 116 pixels.
    m_note->setMinimumHeight(line * 2 + 16);
    m_note->setMaximumHeight(line * 5 + 16);
    column->addWidget(m_note);
    setBoundedText(m_note, task ? task->note.value_or(QString()) : QString(), kMaxNote);
    limitTextArea(m_note, kMaxNote);

    auto* dueRow = new QHBoxLayout();
    dueRow->setSpacing(8);
    dueRow->addWidget(fieldLabel(QStringLiteral("截止日期"), this));
    m_dueChip = new QPushButton(this);
    m_dueChip->setObjectName(QStringLiteral("dueChip"));
    m_dueChip->setProperty("variant", QStringLiteral("chip"));
    m_dueChip->setCursor(Qt::PointingHandCursor);
    m_dueChip->setIcon(ItemIcons::icon(ItemIcon::calendar, theme.scheme.onSurfaceVariant));
    connect(m_dueChip, &QPushButton::clicked, this, [this] { (void)pickDueDay(); });
    dueRow->addWidget(m_dueChip);
    m_clearDue = new QToolButton(this);
    m_clearDue->setObjectName(QStringLiteral("clearDue"));
    m_clearDue->setToolTip(QStringLiteral("去掉截止日期"));
    m_clearDue->setAccessibleName(QStringLiteral("去掉截止日期"));
    m_clearDue->setAutoRaise(true);
    m_clearDue->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurfaceVariant));
    connect(m_clearDue, &QToolButton::clicked, this, [this] { setDueDay(std::nullopt); });
    dueRow->addWidget(m_clearDue);
    dueRow->addStretch(1);
    column->addLayout(dueRow);
    // Set directly, so showDue must follow to give the chip its first text and to show or hide the
    // clear button.
    m_due = task ? task->due() : std::nullopt;
    showDue();

    column->addWidget(fieldLabel(QStringLiteral("指派给"), this));
    auto* chipBox = new QWidget(this);
    auto* chips = new FlowLayout(chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // An assignee who is no longer a member has no chip. Dropping the id here selects "不指派", and
    // saving then leaves the task unassigned. This has to come before the chips are made, as each
    // compares itself with m_assignee.
    if (task && task->assigneeId && list.memberById(task->assigneeId))
        m_assignee = task->assigneeId;
    const auto addChip = [&](const QString& label, const std::optional<QString>& userId, const SharedMember* member) {
        auto* chip = new QPushButton(label, chipBox);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // Two empty optionals are equal, so the chip without a user is the checked one when nobody
        // is assigned.
        chip->setChecked(userId == m_assignee);
        if (member) {
            // The avatar widget is never shown; it is drawn once into a pixmap for the icon. No
            // layout sizes it, hence the explicit resize before grabbing.
            UserAvatar avatar(AvatarPerson{member->name, member->avatar, member->avatarUrl}, 10);
            avatar.resize(20, 20);
            chip->setIcon(QIcon(avatar.grab()));
        }
        group->addButton(chip);
        chips->addWidget(chip);
        m_assigneeChips.append(chip);
        // The id is captured by value because the parameter ends with this call. The group only
        // keeps the checked look exclusive; the choice itself is stored here.
        connect(chip, &QPushButton::clicked, this, [this, userId] { m_assignee = userId; });
    };
    addChip(QStringLiteral("不指派"), std::nullopt, nullptr);
    for (const SharedMember& member : list.members)
        addChip(member.userId == myUserId ? QStringLiteral("我") : member.name, member.userId, &member);
    column->addWidget(chipBox);

    m_save = new QPushButton(task ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    m_save->setObjectName(QStringLiteral("saveTask"));
    m_save->setCursor(Qt::PointingHandCursor);
    SheetFormParts::addActions(column, &m_sheet, {m_save});
    connect(m_save, &QPushButton::clicked, this, &SharedTaskEditor::save);
    connect(m_title, &QLineEdit::returnPressed, this, &SharedTaskEditor::save);
    // A new task starts with typing; an existing one opens without moving the focus to its title.
    if (!task)
        m_title->setFocus();
}

// Picker and clear button both come through here, so the stored day and the chip stay in step.
void SharedTaskEditor::setDueDay(std::optional<QDate> day)
{
    m_due = day;
    showDue();
}

void SharedTaskEditor::showDue()
{
    // Without a day the chip reads "不设" and the clear button disappears, as there is nothing to
    // remove.
    m_dueChip->setText(m_due ? dueDayText(DateTime::local(*m_due), LogicalDay::today()) : QStringLiteral("不设"));
    m_clearDue->setVisible(m_due.has_value());
}

QCoro::Task<void> SharedTaskEditor::pickDueDay()
{
    QPointer<SharedTaskEditor> self(this);
    const QDate today = LogicalDay::today();
    // The picker runs from 1 January of last year to 1 January five years ahead: for a day in
    // 2025, from 2024-01-01 to 2030-01-01. It opens on the current due day, or on today if none is
    // set.
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 5, 1, 1);
    const std::optional<QDate> picked = co_await showAppDatePicker(this, m_due.value_or(today), first, last, QString());
    // Closing the picker without a choice keeps the earlier day; only the clear button removes it.
    // The form may have been destroyed during the wait, so it is checked first.
    if (self && picked)
        self->setDueDay(picked);
}

void SharedTaskEditor::save()
{
    const QString title = keptText(m_title).trimmed();
    // A title of blanks only leaves the sheet open with all input in place.
    if (title.isEmpty())
        return;
    const QString note = keptText(m_note).trimmed();
    // Optional values are left out when unset, not stored as empty strings; editSharedTask tells
    // the two apart by the key's presence. A note of blanks only counts as unset.
    QVariantMap draft;
    draft.insert(QStringLiteral("title"), title);
    if (!note.isEmpty())
        draft.insert(QStringLiteral("note"), note);
    if (m_due)
        draft.insert(QStringLiteral("dueDay"), m_due->toString(QStringLiteral("yyyy-MM-dd")));
    if (m_assignee)
        draft.insert(QStringLiteral("assigneeId"), *m_assignee);
    m_sheet.closeWith(draft);
}

QCoro::Task<std::optional<SharedTaskDraft>> editSharedTask(QWidget* context, SharedList list,
                                                           std::optional<QString> myUserId,
                                                           std::optional<SharedTask> task, QString initialTitle)
{
    // The parameters are taken by value and live in this coroutine's frame, so the builder can
    // refer to them for as long as the sheet is awaited.
    const AppSheet::Builder builder = [&list, &myUserId, &task, &initialTitle](AppSheet& sheet) -> QWidget* {
        return new SharedTaskEditor(sheet, list, myUserId, task, initialTitle);
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, builder);
    if (!result)
        co_return std::nullopt;
    const QVariantMap map = result->toMap();
    // A missing key becomes an empty optional, where value() alone would give an empty string. A
    // note emptied in the form therefore arrives as none. The keys must match those written by
    // save.
    const auto text = [&map](const QString& key) -> std::optional<QString> {
        return map.contains(key) ? std::optional<QString>(map.value(key).toString()) : std::nullopt;
    };
    co_return SharedTaskDraft{map.value(QStringLiteral("title")).toString(), text(QStringLiteral("note")),
                              text(QStringLiteral("dueDay")), text(QStringLiteral("assigneeId"))};
}
