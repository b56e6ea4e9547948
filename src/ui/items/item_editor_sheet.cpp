/*
 * Builds a form around a draft copy of an item and writes that draft to the shared state only on
 * save. Every picker, chip and tag handler follows one path: change m_draft, then call refresh(),
 * which pushes the draft back into the controls. Title and note are the exception: they stay in
 * their fields until save() reads them. The pickers and save() are coroutines, so the editor can
 * be destroyed while they wait, and each checks for that before touching members again.
 * showItemEditor() supplies the builder that creates the editor inside a sheet.
 */
#include "item_editor_sheet.h"

#include "date_time_pick.h"
#include "item_form_controls.h"
#include "item_time_tiles.h"
#include "items/item_times.h"
#include "items/tag_suggestions.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/segmented_choice.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_form_parts.h"
#include "models/record_limits.h"
#include "plans/wish_tag.h"
#include "state/app_state.h"
#include "tag_editor.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTagSuggestionCount = 8;

// Both chip rows are built from this list, and deadlineChip() and scheduleChip() look chips up by
// int(day), so the order here must follow the numeric order of QuickDay. The list is built on the
// first call and lives until exit, so the returned reference stays valid.
const QList<std::pair<QuickDay, QString>>& deadlineDays()
{
    static const QList<std::pair<QuickDay, QString>> days{{QuickDay::today, QStringLiteral("今天")},
                                                          {QuickDay::tomorrow, QStringLiteral("明天")},
                                                          {QuickDay::dayAfter, QStringLiteral("后天")},
                                                          {QuickDay::weekend, QStringLiteral("本周末")}};
    return days;
}

ItemStatus statusAtItemEditorSheet(int index)
{
    return index == 2 ? ItemStatus::done : index == 1 ? ItemStatus::doing : ItemStatus::todo;
}

QString shownTime(const OptDateTime& time, const QString& unset)
{
    return time ? monthDayTime(*time) : unset;
}

} // namespace

// An edited item drops parentId, so save() never has both to deal with. That test reads the member
// m_existing, not the moved-from parameter, and relies on m_existing being declared before
// m_parentId in the class.
ItemEditor::ItemEditor(AppState& state, AppSheet& sheet, std::optional<Item> existing,
                       std::optional<QString> parentId, QWidget* messenger)
    : m_state(&state), m_sheet(&sheet), m_messenger(messenger), m_existing(std::move(existing)),
      m_parentId(m_existing ? std::nullopt : std::move(parentId))
{
    m_draft = m_existing ? ItemDraft::of(*m_existing) : ItemDraft();
    // The order matters: refresh() uses both the tag list read here and the widgets made by
    // build().
    readAllTags();
    build();
    // A state change renews the tag suggestions and redraws the controls from the draft. It does
    // not reload the item, so unsaved choices and typed text survive. With this as the context
    // object, the connection ends when the editor is destroyed.
    connect(&state, &AppState::changed, this, [this] {
        readAllTags();
        refresh();
    });
    refresh();
}

QString ItemEditor::heading() const
{
    return m_heading->text();
}

// isHidden() tells whether the label itself was hidden, while isVisible() would also be false
// whenever a parent is not on screen. The answer is therefore right even before the sheet is
// shown.
QString ItemEditor::titleError() const
{
    return m_titleError->isHidden() ? QString() : m_titleError->text();
}

bool ItemEditor::presetHintShown() const
{
    return !m_presetHint->isHidden();
}

QPushButton* ItemEditor::deadlineChip(QuickDay day) const
{
    return m_deadlineChips.value(int(day));
}

// The schedule row has no weekend chip, so its list is one shorter than the deadline row's.
// value() gives null for an index past the end instead of failing.
QPushButton* ItemEditor::scheduleChip(QuickDay day) const
{
    return m_scheduleChips.value(int(day));
}

// Creates the widgets once, top to bottom, and connects them. Apart from title and note, current
// values are not filled in here but by the refresh() that follows in the constructor.
void ItemEditor::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    m_heading = new QLabel(isEdit() ? QStringLiteral("编辑事项")
                           : m_parentId ? QStringLiteral("添加子事项")
                                        : QStringLiteral("新建事项"),
                           this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);
    m_source = new PlanSourceLine(*m_state, m_existing ? m_existing->planLink : std::nullopt, this);
    column->addWidget(m_source);

    m_title = new QLineEdit(this);
    m_title->setMaxLength(RecordLimits::kTitleChars);
    m_title->setPlaceholderText(QStringLiteral("要做什么？"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    column->addWidget(m_title);
    setBoundedText(m_title, m_draft.title, RecordLimits::kTitleChars);
    tellLengthLimit(m_title, RecordLimits::kTitleChars);
    m_titleError = new QLabel(this);
    m_titleError->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    m_titleError->setFont(currentTheme().text.bodySmall.font());
    m_titleError->hide();
    column->addWidget(m_titleError);
    // textEdited fires for the user's typing but not for setText(), so the error goes away only
    // once the user reacts to it.
    connect(m_title, &QLineEdit::textEdited, this, [this] { m_titleError->hide(); });
    // The returned task is dropped on purpose: the coroutine keeps running without it. Enter and
    // the button share save(), whose m_saving guard stops a double trigger from saving twice.
    connect(m_title, &QLineEdit::returnPressed, this, [this] { (void)save(); });

    // Starts one line high and grows to two. With false for submitOnEnter, Enter breaks the line
    // here, unlike in the title field.
    m_note = new GrowingTextEdit(1, 2, false, this);
    m_note->setPlaceholderText(QStringLiteral("备注（可选）"));
    m_note->setAccessibleName(QStringLiteral("备注"));
    column->addWidget(m_note);
    setBoundedText(m_note, m_draft.note, RecordLimits::kNoteChars);
    limitTextArea(m_note, RecordLimits::kNoteChars);

    column->addWidget(buildTimes());

    column->addWidget(makeCaption(QStringLiteral("状态"), this));
    // A new item is offered only the first two states. The third segment, index 2, exists only
    // when editing, and its position must agree with statusAtItemEditorSheet() and refresh().
    QStringList statuses{QStringLiteral("待办"), QStringLiteral("进行中")};
    if (isEdit())
        statuses << QStringLiteral("已完成");
    m_status = new SegmentedChoice(statuses, false, this);
    column->addWidget(m_status);
    auto* statusNote = new QLabel(QStringLiteral("「进行中」的事项会一直出现在今日页，不必排期或设截止"), this);
    statusNote->setProperty("textRole", QStringLiteral("secondary"));
    statusNote->setFont(currentTheme().text.bodySmall.font());
    statusNote->setWordWrap(true);
    column->addWidget(statusNote);
    connect(m_status, &SegmentedChoice::picked, this, [this](int index) {
        m_draft.status = statusAtItemEditorSheet(index);
        refresh();
    });

    column->addWidget(makeCaption(QStringLiteral("四象限"), this));
    m_quadrants = new QuadrantChips(this);
    column->addWidget(m_quadrants);
    connect(m_quadrants, &QuadrantChips::chosen, this, [this](Quadrant quadrant) {
        m_draft.quadrant = quadrant;
        refresh();
    });

    column->addWidget(makeCaption(QStringLiteral("标签"), this));
    m_tags = new TagEditor(QStringLiteral("输入标签后回车，如 工作 / 健康"), true, this);
    column->addWidget(m_tags);
    connect(m_tags, &TagEditor::addRequested, this, &ItemEditor::addTag);
    connect(m_tags, &TagEditor::removeRequested, this, [this](const QString& tag) {
        m_draft.removeTag(tag);
        refresh();
    });

    m_save = new QPushButton(isEdit() ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    m_save->setCursor(Qt::PointingHandCursor);
    SheetFormParts::addActions(column, m_sheet, {m_save});
    connect(m_save, &QPushButton::clicked, this, [this] { (void)save(); });
}

QWidget* ItemEditor::buildTimes()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* pair = new QHBoxLayout();
    pair->setSpacing(8);
    m_deadlineTile = new PickerTile(ItemIcon::flag, QStringLiteral("截止时间"), box);
    m_reminderTile = new PickerTile(ItemIcon::alarm, QStringLiteral("提醒"), box);
    pair->addWidget(m_deadlineTile, 1);
    pair->addWidget(m_reminderTile, 1);
    column->addLayout(pair);
    column->addWidget(buildDayChips(true));

    m_presets = new ReminderPresetChips(box);
    column->addWidget(m_presets);
    m_presetHint = new QLabel(QStringLiteral("「排期时 / 提前 10 分钟」需先设排期，「截止前 1 小时」需先设截止"), box);
    m_presetHint->setProperty("textRole", QStringLiteral("secondary"));
    m_presetHint->setFont(currentTheme().text.bodySmall.font());
    m_presetHint->setWordWrap(true);
    column->addWidget(m_presetHint);

    m_scheduleTile = new PickerTile(ItemIcon::event, QStringLiteral("排期（打算什么时候做）"), box);
    column->addWidget(m_scheduleTile);
    column->addWidget(buildDayChips(false));

    connect(m_deadlineTile, &PickerTile::tapped, this, [this] { (void)pickDeadline(); });
    connect(m_deadlineTile, &PickerTile::cleared, this, [this] {
        m_draft.clearDeadline();
        refresh();
    });
    connect(m_reminderTile, &PickerTile::tapped, this, [this] { (void)pickReminder(); });
    connect(m_reminderTile, &PickerTile::cleared, this, [this] {
        m_draft.clearReminder();
        refresh();
    });
    connect(m_scheduleTile, &PickerTile::tapped, this, [this] { (void)pickSchedule(); });
    connect(m_scheduleTile, &PickerTile::cleared, this, [this] {
        m_draft.clearSchedule();
        refresh();
    });
    // The index counts into reminderPresets(), the same list from which the chips were made, so
    // the two orders agree.
    connect(m_presets, &ReminderPresetChips::chosen, this, [this](int index) {
        m_draft.applyPreset(reminderPresets().at(index));
        refresh();
    });
    return box;
}

// Fills m_deadlineChips or m_scheduleChips, depending on the flag, with one chip per offered day.
// The chips are plain buttons that hold no selection; the chosen time shows up in the tile after
// refresh().
QWidget* ItemEditor::buildDayChips(bool deadline)
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 6, 6);
    for (const auto& [day, label] : deadlineDays()) {
        if (!deadline && day == QuickDay::weekend)
            continue;
        auto* chip = new QPushButton(label, row);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        (deadline ? m_deadlineChips : m_scheduleChips).append(chip);
        // A plain copy for the lambda: before C++20 a structured binding such as day cannot be
        // captured.
        const QuickDay which = day;
        connect(chip, &QPushButton::clicked, this, [this, which, deadline] {
            // Computed at the tap, from the time of day now.
            if (deadline)
                m_draft.setDeadline(quickDeadline(which, clockNow()));
            else
                m_draft.setSchedule(quickSchedule(which, clockNow()));
            refresh();
        });
    }
    return row;
}

// m_state is a QPointer and turns null once the state is destroyed; the suggestions are then drawn
// from an empty list.
void ItemEditor::readAllTags()
{
    m_allTags = m_state ? m_state->allTags() : QStringList();
}

// Makes the controls match m_draft, so it has to run after each change to the draft. It leaves the
// title and note fields alone, since their text reaches the draft only in save(); writing
// m_draft.title back here would wipe what is being typed.
void ItemEditor::refresh()
{
    m_deadlineTile->setValue(shownTime(m_draft.deadline, QStringLiteral("未设置")));
    m_deadlineTile->setClearable(m_draft.deadline.has_value());
    m_reminderTile->setValue(m_draft.reminderText());
    m_reminderTile->setClearable(m_draft.hasReminder());
    m_scheduleTile->setValue(shownTime(m_draft.scheduledAt, QStringLiteral("未排期")));
    m_scheduleTile->setClearable(m_draft.scheduledAt.has_value());

    // One disabled preset is enough to show the hint, which explains what must be set first. It
    // disappears once all presets are enabled.
    bool anyDisabled = false;
    const QList<ReminderPreset>& presets = reminderPresets();
    for (int i = 0; i < presets.size(); ++i) {
        const bool enabled = m_draft.presetEnabled(presets.at(i));
        anyDisabled = anyDisabled || !enabled;
        m_presets->setState(i, enabled, m_draft.presetSelected(presets.at(i)));
    }
    m_presetHint->setVisible(anyDisabled);

    m_status->setCurrent(m_draft.status == ItemStatus::done ? 2 : m_draft.status == ItemStatus::doing ? 1 : 0);
    m_quadrants->setCurrent(m_draft.quadrant);
    m_tags->setTags(m_draft.tags);
    m_tags->setSuggestions(tagSuggestions(m_allTags, m_draft.tags, kTagSuggestionCount));
}

void ItemEditor::addTag(const QString& text)
{
    // When the draft does not take the tag, the text stays in the input so the user can correct
    // it.
    if (!m_draft.addTag(text))
        return;
    m_tags->input()->clear();
    refresh();
}

// Waits for the date picker and then stores its answer. The editor may be gone by the time the
// picker returns, so self is tested before m_draft is used. An empty answer leaves the deadline as
// it was; clearing is done by the tile's own cleared signal.
QCoro::Task<void> ItemEditor::pickDeadline()
{
    QPointer<ItemEditor> self(this);
    const OptDateTime start = m_draft.deadline;
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    if (!self || !picked)
        co_return;
    m_draft.setDeadline(*picked);
    refresh();
}

QCoro::Task<void> ItemEditor::pickReminder()
{
    QPointer<ItemEditor> self(this);
    // Unlike the other two pickers, the start is worked out by the draft instead of being read
    // from the field that will be set.
    const OptDateTime start = m_draft.reminderPickStart();
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    if (!self || !picked)
        co_return;
    m_draft.setRemindAt(*picked);
    refresh();
}

QCoro::Task<void> ItemEditor::pickSchedule()
{
    QPointer<ItemEditor> self(this);
    const OptDateTime start = m_draft.scheduledAt;
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    if (!self || !picked)
        co_return;
    m_draft.setSchedule(*picked);
    refresh();
}

// Checks the title, copies the fields into the draft, then updates the stored item or adds a new
// one. On success the sheet closes; on a refusal it stays open and can be saved again.
QCoro::Task<void> ItemEditor::save()
{
    if (m_saving || !m_state)
        co_return;
    // Trimming comes first, so a title of spaces alone counts as empty, and "  abc " is stored as
    // "abc". The return below happens before m_saving is set, so the user can retry at once.
    const QString title = keptText(m_title).trimmed();
    if (title.isEmpty()) {
        m_titleError->setText(kEmptyTitleError);
        m_titleError->show();
        co_return;
    }
    m_draft.title = title;
    m_draft.note = keptText(m_note);
    // Set before the first co_await, because another click or Enter can arrive while the write is
    // pending. Only a refusal resets it; after a successful save it stays set, as the sheet is
    // closing.
    m_saving = true;
    // The sheet closes with the save and takes this editor with it: everything after uses locals.
    const ItemDraft draft = m_draft;
    QPointer<AppSheet> sheet = m_sheet;
    QPointer<QWidget> messenger = m_messenger;
    QPointer<AppState> state = m_state;
    // The id, or the parent id in the other branch, is copied into a local before waiting, since
    // the members go away with the editor.
    if (m_existing) {
        const QString id = m_existing->id;
        const bool written = co_await applyDraftToStoredItem(*state, draft, id);
        if (!sheet || sheet->isFinished())
            co_return;
        // A failed write has two cases. If the item still exists, the edit was refused and the
        // sheet stays open. If the item is gone, there is nothing left to edit, so the sheet
        // closes without a reminder warning.
        if (!written && state && state->itemById(id)) {
            // Its list refused the edit (the state says so): the sheet stays with what was typed.
            m_saving = false;
            co_return;
        }
        sheet->closeWith(true);
        if (!written)
            co_return;
    } else {
        const std::optional<QString> parentId = m_parentId;
        const Item added = co_await addItemFromDraft(*state, draft, parentId);
        if (!sheet || sheet->isFinished())
            co_return;
        // An empty id is how addItemFromDraft() reports that nothing was added.
        if (added.id.isEmpty()) {
            // A full list refused it (the state says so): the sheet stays with what was typed.
            m_saving = false;
            co_return;
        }
        sheet->closeWith(true);
    }
    // By now the editor may be destroyed, so only locals are used. A reminder at 09:00 saved at
    // 09:05 gives the warning, while one exactly equal to the current time does not. The item is
    // saved either way.
    if (draft.remindAt && *draft.remindAt < clockNow() && messenger)
        showWarningBar(messenger, kPastReminderWarning);
}

QCoro::Task<void> showItemEditor(QWidget* context, AppState& state, std::optional<Item> existing,
                                 std::optional<QString> parentId)
{
    // The window is looked up before waiting and outlasts the sheet as the place for the warning.
    // Without a context it is null, and save() then skips the warning.
    QWidget* messenger = context ? context->window() : nullptr;
    // The item and parent id are captured by value and copied into the editor. The state is
    // captured by reference, so it must live until the sheet has closed.
    const AppSheet::Builder builder = [&state, existing, parentId, messenger](AppSheet& sheet) {
        return new ItemEditor(state, sheet, existing, parentId, messenger);
    };
    (void)co_await showAppEditorSheet(context, builder);
}
