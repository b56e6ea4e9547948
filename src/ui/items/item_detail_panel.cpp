/*
 * Builds the side panel of one item and keeps it in step with AppState. Edits go to the state,
 * mostly as ItemChanges naming just the fields concerned, and refresh(), which runs on
 * AppState::changed and at the end of construction, redraws the controls. Title and note work both
 * ways: follow() brings in stored text, commitTitle() and commitNote() send typed text, and a
 * TakenText per field tells the two apart. The pickers and deleteItem() can outlive the panel, so
 * they hold QPointers and check them after a wait. When the item disappears, refresh() closes the
 * panel through ItemDetailController.
 */
#include "item_detail_panel.h"

#include "item_detail_children.h"
#include "item_detail_controller.h"
#include "items/date_time_pick.h"
#include "items/item_form_controls.h"
#include "items/item_time_tiles.h"
#include "items/item_times.h"
#include "items/tag_editor.h"
#include "items/tag_suggestions.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/segmented_choice.h"
#include "kit/controls/shown_text.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/sheets/confirm_dialog.h"
#include "models/record_limits.h"
#include "plans/plan_task_actions.h"
#include "state/app_state.h"
#include "state/item_draft.h"
#include "state/item_edits.h"
#include "theme/theme_controller.h"

#include <QFrame>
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

QToolButton* headerButton(ItemIcon icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(ItemIcons::icon(icon, currentTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    // The icon is rendered in a theme colour, so a theme change needs a new one. With the button
    // as context, the connection ends when the button is destroyed.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, button, [button, icon] {
        button->setIcon(ItemIcons::icon(icon, currentTheme().scheme.onSurfaceVariant));
    });
    return button;
}

// "上级：<title>" on one line, cut with an ellipsis to the panel's width.
class ParentLink final : public QPushButton {
public:
    explicit ParentLink(QWidget* parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Ignoring the width hint lets the layout set the width; otherwise a long parent title
        // would widen the panel.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.primary, 0.08));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        ItemIcons::paint(p, ItemIcon::arrowUpward, QRectF(6, height() / 2.0 - 8, 16, 16), s.primary);
        p.setPen(s.primary);
        p.setFont(currentTheme().text.labelLarge.font());
        // Leaves room for the arrow, which spans 6 to 22 px, and 6 px at the right: in a 300 px
        // wide link the text gets 266 px. text() itself stays whole; only the drawing is cut.
        const QRect box = rect().adjusted(28, 0, -6, 0);
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, elidedLine(p.fontMetrics(), text(), box.width()));
    }
};

ItemStatus statusAt(int index)
{
    return index == 2 ? ItemStatus::done : index == 1 ? ItemStatus::doing : ItemStatus::todo;
}

} // namespace

ItemDetailPanel::ItemDetailPanel(AppState& state, QString itemId, QWidget* parent)
    : QWidget(parent), m_state(&state), m_id(std::move(itemId))
{
    setObjectName(QStringLiteral("item_detail:") + m_id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(buildBody());
    // Must come after setWidget(), which turns the body's background fill on. With both fills off,
    // the panel's own background shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(&state, &AppState::changed, this, &ItemDetailPanel::refresh);
    // Comes last because refresh() touches the controls that buildHeader() and buildBody() create.
    refresh();
}

// The destructor has to commit by itself, since a hide during QWidget's own destruction no longer
// reaches the hideEvent() override. The fields still exist here, as QWidget deletes its children
// after this body has run.
ItemDetailPanel::~ItemDetailPanel()
{
    // Closing or replacing the panel keeps what was typed.
    commitTitle();
    commitNote();
}

QWidget* ItemDetailPanel::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("事项详情"), header);
    title->setProperty("textRole", QStringLiteral("secondary"));
    QFont font = currentTheme().text.labelMedium.font();
    font.setWeight(QFont::Bold);
    title->setFont(font);
    row->addWidget(title, 1);
    m_delete = headerButton(ItemIcon::deleteOutline, QStringLiteral("删除"), header);
    m_close = headerButton(ItemIcon::close, QStringLiteral("关闭（Esc）"), header);
    row->addWidget(m_delete);
    row->addWidget(m_close);
    connect(m_delete, &QToolButton::clicked, this, [this] { (void)deleteItem(); });
    connect(m_close, &QToolButton::clicked, this, [] { ItemDetailController::close(); });
    return header;
}

QWidget* ItemDetailPanel::buildBody()
{
    // Made without a parent; the scroll area takes ownership in setWidget().
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    m_parentLink = new ParentLink(body);
    m_parentLink->hide();
    column->addWidget(m_parentLink);
    // Reads m_parentId at the click, so the link leads to the parent found by the latest
    // refresh().
    connect(m_parentLink, &QPushButton::clicked, this, [this] {
        if (m_parentId)
            ItemDetailController::open(*m_parentId);
    });

    m_title = new GrowingTextEdit(1, 2, true, body);
    m_title->setPlaceholderText(QStringLiteral("要做什么？"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    m_title->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; }"));
    QFont titleFont = currentTheme().text.titleLarge.font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    limitTextArea(m_title, RecordLimits::kTitleChars);
    // Enter and a later focus loss both commit; the second finds the text equal to
    // m_titleTaken.shown and does nothing.
    connect(m_title, &GrowingTextEdit::submitted, this, &ItemDetailPanel::commitTitle);
    connect(m_title, &GrowingTextEdit::focusLost, this, &ItemDetailPanel::commitTitle);

    m_status = new SegmentedChoice({QStringLiteral("待办"), QStringLiteral("进行中"), QStringLiteral("已完成")}, false, body);
    column->addWidget(m_status);
    connect(m_status, &SegmentedChoice::picked, this, [this](int index) {
        if (m_state)
            (void)m_state->setStatus(m_id, statusAt(index));
    });

    column->addWidget(makeCaption(QStringLiteral("四象限"), body));
    m_quadrants = new QuadrantChips(body);
    column->addWidget(m_quadrants);
    connect(m_quadrants, &QuadrantChips::chosen, this, [this](Quadrant quadrant) {
        if (m_state)
            (void)m_state->setQuadrant(m_id, quadrant);
    });

    column->addWidget(makeCaption(QStringLiteral("时间"), body));
    column->addWidget(buildTimes(body));

    column->addWidget(makeCaption(QStringLiteral("标签"), body));
    m_tags = new TagEditor(QStringLiteral("输入标签后回车"), false, body);
    column->addWidget(m_tags);
    connect(m_tags, &TagEditor::addRequested, this, &ItemDetailPanel::addTag);
    connect(m_tags, &TagEditor::removeRequested, this, &ItemDetailPanel::removeTag);

    column->addWidget(makeCaption(QStringLiteral("备注"), body));
    m_note = new GrowingTextEdit(1, 3, false, body);
    m_note->setPlaceholderText(QStringLiteral("补充说明（可选）"));
    m_note->setAccessibleName(QStringLiteral("备注"));
    column->addWidget(m_note);
    limitTextArea(m_note, RecordLimits::kNoteChars);
    connect(m_note, &GrowingTextEdit::focusLost, this, &ItemDetailPanel::commitNote);

    column->addSpacing(4);
    // m_state can be dereferenced here because the body is built in the constructor, where it was
    // just set from a reference.
    m_children = new ItemDetailChildren(*m_state, m_id, body);
    column->addWidget(m_children);
    column->addStretch(1);
    return body;
}

QWidget* ItemDetailPanel::buildTimes(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_scheduleTile = new TimeRowTile(ItemIcon::event, QStringLiteral("排期（哪天做）"), box);
    m_deadlineTile = new TimeRowTile(ItemIcon::flag, QStringLiteral("截止（最晚何时完成）"), box);
    m_reminderTile = new TimeRowTile(ItemIcon::alarm, QStringLiteral("提醒"), box);
    column->addWidget(m_scheduleTile);
    column->addWidget(m_deadlineTile);
    column->addWidget(m_reminderTile);
    column->addSpacing(6);
    m_presets = new ReminderPresetChips(box);
    column->addWidget(m_presets);
    m_anchorWarning = new QLabel(kAnchorWarning, box);
    m_anchorWarning->setWordWrap(true);
    m_anchorWarning->setFont(currentTheme().text.bodySmall.font());
    m_anchorWarning->hide();
    column->addWidget(m_anchorWarning);

    connect(m_scheduleTile, &TimeRowTile::tapped, this, [this] { (void)pickSchedule(); });
    connect(m_deadlineTile, &TimeRowTile::tapped, this, [this] { (void)pickDeadline(); });
    connect(m_reminderTile, &TimeRowTile::tapped, this, [this] { (void)pickReminder(); });
    // Clears only the schedule, not a reminder anchored to it. refresh() shows the warning when an
    // anchor has lost its time.
    connect(m_scheduleTile, &TimeRowTile::cleared, this, [this] {
        ItemChanges changes;
        changes.clearScheduled = true;
        write(changes);
    });
    connect(m_deadlineTile, &TimeRowTile::cleared, this, [this] {
        ItemChanges changes;
        changes.clearDeadline = true;
        write(changes);
    });
    // A reminder is stored either as a fixed time or as an anchor with a lead, so clearing it
    // resets both forms.
    connect(m_reminderTile, &TimeRowTile::cleared, this, [this] {
        ItemChanges changes;
        changes.clearRemind = true;
        changes.clearRemindAnchor = true;
        changes.remindLeadMinutes = 0;
        write(changes);
    });
    connect(m_presets, &ReminderPresetChips::chosen, this, &ItemDetailPanel::applyPreset);
    return box;
}

// Asks for an explicit hide. isVisible() would also be false while the panel or one of its
// ancestors is not on screen.
bool ItemDetailPanel::showsItem() const
{
    return !m_scroll->isHidden();
}

bool ItemDetailPanel::anchorWarningShown() const
{
    return !m_anchorWarning->isHidden();
}

// Redraws the panel from the stored item. Without the state or the item it hides the body and asks
// for the panel to be closed.
void ItemDetailPanel::refresh()
{
    const std::optional<Item> found = m_state ? m_state->itemById(m_id) : std::nullopt;
    if (!found) {
        m_scroll->hide();
        m_delete->setEnabled(false);
        // The state may change several times before the panel goes; the flag lets only the first
        // of these refreshes queue a close.
        if (!m_closing) {
            m_closing = true;
            // Deferred to the event loop because refresh() may be running inside the constructor
            // or a signal of the state. By then another item may be selected, and that one must
            // stay open; hence the comparison with the copied id.
            QTimer::singleShot(0, this, [id = m_id] {
                if (ItemDetailController::selectedId().value() == id)
                    ItemDetailController::close();
            });
        }
        return;
    }
    const Item& item = *found;
    // Undoes the hide of an earlier refresh, should the item have come back, for example through
    // an undone deletion.
    m_scroll->show();
    m_delete->setEnabled(true);

    // A parent id whose item is no longer held counts as no parent, which hides the link.
    const std::optional<Item> parent = item.parentId ? m_state->itemById(*item.parentId) : std::nullopt;
    m_parentId = parent ? std::optional<QString>(parent->id) : std::nullopt;
    m_parentLink->setVisible(parent.has_value());
    if (parent) {
        m_parentLink->setText(QStringLiteral("上级：") + cutText(parent->title, RecordLimits::kTitleChars));
        m_parentLink->setToolTip(m_parentLink->text());
    }

    // A sync or another screen may change the texts while the panel is open.
    follow(m_title, m_titleTaken, item.title, RecordLimits::kTitleChars);
    // A note that is not set is treated as empty text, here as in commitNote(), so the two compare
    // alike.
    follow(m_note, m_noteTaken, item.note.value_or(QString()), RecordLimits::kNoteChars);

    m_status->setCurrent(item.status == ItemStatus::done ? 2 : item.status == ItemStatus::doing ? 1 : 0);
    m_quadrants->setCurrent(item.quadrant);

    // An unset time shows a muted placeholder and offers no clear button, whatever tone the caller
    // passes.
    const auto shown = [](TimeRowTile* tile, const OptDateTime& time, TimeRowTile::Tone setTone) {
        tile->setValue(time ? monthDayTime(*time) : QStringLiteral("未设置"),
                       time ? setTone : TimeRowTile::Tone::muted);
        tile->setClearable(time.has_value());
    };
    shown(m_scheduleTile, item.scheduledAt, TimeRowTile::Tone::normal);
    shown(m_deadlineTile, item.deadline,
          AppState::isOverdue(item) ? TimeRowTile::Tone::error : TimeRowTile::Tone::normal);
    // The anchor wins over a fixed time if an item holds both.
    if (item.remindAnchor)
        m_reminderTile->setValue(item.remindSummary(), TimeRowTile::Tone::normal);
    else if (item.remindAt)
        m_reminderTile->setValue(monthDayTime(*item.remindAt), TimeRowTile::Tone::normal);
    else
        m_reminderTile->setValue(QStringLiteral("未设置"), TimeRowTile::Tone::muted);
    m_reminderTile->setClearable(item.remindAt.has_value() || item.remindAnchor.has_value());

    const QList<ReminderPreset>& presets = reminderPresets();
    for (int i = 0; i < presets.size(); ++i) {
        const ReminderPreset& preset = presets.at(i);
        // A preset counts back from the schedule or the deadline, so it can be chosen only while
        // that time is set.
        const bool enabled = preset.anchor == Item::anchorSchedule ? item.scheduledAt.has_value()
                                                                   : item.deadline.has_value();
        // Anchor and lead must both match. This does not depend on `enabled`: after the anchor's
        // time is cleared, the chip stays selected though disabled.
        const bool selected = item.remindAnchor == preset.anchor && item.remindLeadMinutes == preset.leadMinutes;
        m_presets->setState(i, enabled, selected);
    }
    // The reminder hangs on a time the item no longer has.
    const bool dangling = (item.remindAnchor == Item::anchorSchedule && !item.scheduledAt) ||
                          (item.remindAnchor == Item::anchorDeadline && !item.deadline);
    m_anchorWarning->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    m_anchorWarning->setVisible(dangling);

    m_tags->setTags(item.tags);
    m_tags->setSuggestions(tagSuggestions(m_state->allTags(), item.tags, kTagSuggestionCount));
    m_children->refresh();
}

// Starts the write without waiting for it or looking at its result; the controls follow when the
// state reports a change.
void ItemDetailPanel::write(const ItemChanges& changes)
{
    if (m_state)
        (void)changeStoredItem(*m_state, m_id, changes);
}

// The commit has already marked the text as taken; a refusal takes that back. For example, "A"
// edited to "B" is marked {B, B}; if refused, it becomes {A, ""}. The field still reads "B", so
// follow() leaves it alone and the next commit sends it again. The parameters are passed by value
// because the caller's objects are gone while this waits.
QCoro::Task<void> ItemDetailPanel::writeText(ItemChanges changes, bool title, QString before)
{
    if (!m_state)
        co_return;
    // The panel may be destroyed during the wait, as when its destructor commits. What is needed
    // afterwards is held in locals, not read from members.
    QPointer<ItemDetailPanel> self(this);
    QPointer<AppState> state = m_state;
    const QString id = m_id;
    const bool taken = co_await changeStoredItem(*state, id, changes);
    // With the item itself gone there is nothing left to offer the text to, so the field is not
    // marked again.
    if (taken || !self || !state || !state->itemById(id))
        co_return;
    // Still the field's text: the next commit offers it again, and the item's own text does not replace it.
    TakenText& field = title ? m_titleTaken : m_noteTaken;
    field.stored = before;
    field.shown.clear();
}

// Replaces the field's text only if the user has not changed it and the stored text is new. With
// taken {X, X}, a stored "Y" replaces a field reading "X" but not one reading "XZ". Skipping an
// unchanged stored text keeps the cursor where it is on unrelated refreshes.
void ItemDetailPanel::follow(GrowingTextEdit* field, TakenText& taken, const QString& stored, int bound)
{
    if (field->text() != taken.shown || stored == taken.stored)
        return;
    // Laying out a text of many pages at every resize would hold the window: the field takes the beginning, and
    // as the field reads unchanged then, nothing is written back until the user edits it.
    setBoundedText(field, stored, bound);
    // `shown` is read back from the field after it was set, because a bounded text can differ from
    // the stored one.
    taken = {stored, field->text()};
}

// Runs on Enter, focus loss, hiding and destruction. A blank title is not written; the field keeps
// it and still counts as changed, so follow() does not fill it again.
void ItemDetailPanel::commitTitle()
{
    // Text the user did not change here would only undo a newer title from elsewhere.
    if (!m_state || m_title->text() == m_titleTaken.shown)
        return;
    const std::optional<Item> item = m_state->itemById(m_id);
    const QString title = m_title->text().trimmed();
    if (!item || title.isEmpty())
        return;
    // Set before the write, since the write can trigger refresh(). For "Milk " the pair is
    // {"Milk", "Milk "}: a refresh with stored "Milk" then finds nothing new and leaves the typed
    // text and cursor alone, and a second commit does not write again.
    m_titleTaken = {title, m_title->text()};
    // What the field shows is now the whole title.
    if (QLabel* cut = cutTextLine(m_title))
        cut->hide();
    // Only blanks at the ends were added or removed, or the text was typed back to what is stored.
    if (title == item->title)
        return;
    ItemChanges changes;
    changes.title = title;
    (void)writeText(changes, true, item->title);
}

// Works like commitTitle(), except that an empty text is a valid note and removes the stored one.
void ItemDetailPanel::commitNote()
{
    if (!m_state || m_note->text() == m_noteTaken.shown)
        return;
    const std::optional<Item> item = m_state->itemById(m_id);
    const QString note = m_note->text().trimmed();
    if (!item)
        return;
    // Marked before the write for the same reason as in commitTitle(); writeText() reverts it on
    // refusal.
    m_noteTaken = {note, m_note->text()};
    if (QLabel* cut = cutTextLine(m_note))
        cut->hide();
    if (note == item->note.value_or(QString()))
        return;
    ItemChanges changes;
    // An emptied note is removed from the item instead of being stored as an empty text.
    if (note.isEmpty())
        changes.clearNote = true;
    else
        changes.note = note;
    (void)writeText(changes, false, item->note.value_or(QString()));
}

// Also runs when an ancestor is hidden, so typed text is written even though the panel lives on.
// The destructor's later commit then finds the fields unchanged.
void ItemDetailPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    commitTitle();
    commitNote();
}

void ItemDetailPanel::addTag(const QString& text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty() || !m_state)
        return;
    // Cleared before the check for duplicates, so entering a tag the item already has empties the
    // input too.
    m_tags->input()->clear();
    const std::optional<Item> item = m_state->itemById(m_id);
    if (!item || item->tags.contains(tag))
        return;
    ItemChanges changes;
    // The change carries the full list, built from the stored item and not from the chips shown:
    // [a, b] plus c is written as [a, b, c].
    changes.tags = item->tags.list() + QStringList{tag};
    write(changes);
}

void ItemDetailPanel::removeTag(const QString& tag)
{
    const std::optional<Item> item = m_state ? m_state->itemById(m_id) : std::nullopt;
    // Spares a write when the tag has meanwhile been removed elsewhere.
    if (!item || !item->tags.contains(tag))
        return;
    QStringList tags = item->tags;
    tags.removeAll(tag);
    ItemChanges changes;
    changes.tags = tags;
    write(changes);
}

// The index counts in reminderPresets(), the same order in which refresh() sets the chips' states;
// at() requires it to be in range.
void ItemDetailPanel::applyPreset(int index)
{
    const std::optional<Item> item = m_state ? m_state->itemById(m_id) : std::nullopt;
    if (!item)
        return;
    const ReminderPreset& preset = reminderPresets().at(index);
    // Checked again on the item as stored now, since a reminder anchored to an unset time would
    // not ring.
    const bool enabled =
        preset.anchor == Item::anchorSchedule ? item->scheduledAt.has_value() : item->deadline.has_value();
    if (!enabled)
        return;
    ItemChanges changes;
    changes.remindAnchor = preset.anchor;
    changes.remindLeadMinutes = preset.leadMinutes;
    // Drops a fixed time, so the reminder follows the anchor alone; pickReminder() does the
    // opposite.
    changes.clearRemind = true;
    write(changes);
}

// Lets the user pick a new schedule, starting from the present one. Leaving the picker without a
// time changes nothing; the tile's clear button is the way to remove the schedule.
QCoro::Task<void> ItemDetailPanel::pickSchedule()
{
    QPointer<ItemDetailPanel> self(this);
    const std::optional<Item> item = m_state ? m_state->itemById(m_id) : std::nullopt;
    if (!item)
        co_return;
    const OptDateTime start = item->scheduledAt;
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    // `self` is tested first: write() uses members, which are gone if the panel was replaced while
    // the picker was open.
    if (!self || !picked)
        co_return;
    ItemChanges changes;
    changes.scheduledAt = picked;
    write(changes);
}

// Same flow as pickSchedule(), for the deadline. Only the deadline is written; a reminder anchored
// to it keeps its anchor and lead.
QCoro::Task<void> ItemDetailPanel::pickDeadline()
{
    QPointer<ItemDetailPanel> self(this);
    const std::optional<Item> item = m_state ? m_state->itemById(m_id) : std::nullopt;
    if (!item)
        co_return;
    const OptDateTime start = item->deadline;
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    if (!self || !picked)
        co_return;
    ItemChanges changes;
    changes.deadline = picked;
    write(changes);
}

QCoro::Task<void> ItemDetailPanel::pickReminder()
{
    QPointer<ItemDetailPanel> self(this);
    const std::optional<Item> item = m_state ? m_state->itemById(m_id) : std::nullopt;
    if (!item)
        co_return;
    const OptDateTime effective = item->effectiveRemindAt();
    // Starts from the time given by effectiveRemindAt(), else from the deadline; with neither, the
    // picker gets no start time.
    const OptDateTime start = effective ? effective : item->deadline;
    const OptDateTime picked = co_await pickItemDateTime(this, start);
    if (!self || !picked)
        co_return;
    ItemChanges changes;
    changes.remindAt = picked;
    // A picked time replaces an anchored reminder. Left in place, the anchor would still win in
    // refresh() and hide the picked time.
    changes.clearRemindAnchor = true;
    changes.remindLeadMinutes = 0;
    write(changes);
}

// Deletes the item after a confirmation and offers an undo. Items of a plan the state knows go to
// the plan's own flow instead, without the dialog and undo below.
QCoro::Task<void> ItemDetailPanel::deleteItem()
{
    QPointer<ItemDetailPanel> self(this);
    QPointer<AppState> state = m_state;
    // The undo message appears after the panel has closed, so it is attached to the window, which
    // normally lives on.
    QPointer<QWidget> messenger(window());
    const std::optional<Item> item = state ? state->itemById(m_id) : std::nullopt;
    if (!item)
        co_return;
    if (state->planOf(item->planLink)) {
        // Whatever the plan's flow deletes, the panel then finds its item gone and closes itself.
        co_await confirmDeletePlanItem(this, *state, *item);
        co_return;
    }
    const QString message = QStringLiteral("确定删除「") + item->title +
                            QStringLiteral("」？其子事项也会一并删除。\n删除后可在「设置 → 回收站」找回。");
    const QString title = QStringLiteral("删除事项");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title);
    // Either may have gone while the dialog was open; in that case nothing is deleted, even if the
    // user confirmed.
    if (!confirmed || !self || !state)
        co_return;
    // Copied because the deletion can close and destroy the panel before the wait ends; from here
    // on only locals are used.
    const QString id = item->id;
    const QList<Item> removed = co_await state->deleteItem(id);
    // The user may have opened another item during the wait, and that one stays open. refresh()
    // may also have queued a close; it makes the same comparison, so the two do not clash.
    if (ItemDetailController::selectedId().value() == id)
        ItemDetailController::close();
    // An empty list means nothing was deleted, so there is nothing to undo.
    if (!messenger || removed.isEmpty())
        co_return;
    // The undo action runs after this coroutine has ended, so it holds its own copies: the removed
    // items to put back, and a pointer that turns null if the state goes first.
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + item->title + QStringLiteral("」"), [state, removed] {
        if (state)
            (void)state->restoreItems(removed);
    });
}
