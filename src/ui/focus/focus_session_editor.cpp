/*
 * Lets the user add or correct a focus record in a sheet, and delete one with an undo. The editor
 * keeps all choices in one draft: each picker, button or typed number changes the draft and then
 * calls refresh, which derives every label, enabled state and warning from it. Saving hands the
 * draft's values to AppState and closes the sheet once they are accepted. The pickers and the save
 * are coroutines that can outlive the editor, so they hold QPointers and check them after each
 * wait before touching a member.
 */
#include "focus_session_editor.h"

#include "app/app_objects.h"
#include "focus/focus_format.h"
#include "focus/focus_statistics.h"
#include "focus/focusable_goals.h"
#include "focus_target_picker.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/shown_text.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_form_parts.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"
#include "utils/time_hm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* smallLabelFocusSessionEditor(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

// HexArgb writes the alpha first, so translucent theme colours keep their opacity in the style
// sheet. Opaque red in bold gives "color: #ffff0000; font-weight: 600;".
QString colorRule(const QColor& color, bool bold = false)
{
    return QStringLiteral("color: %1;%2").arg(color.name(QColor::HexArgb), bold ? QStringLiteral(" font-weight: 600;") : QString());
}

// A title made only of spaces counts as missing too.
QString targetTitleFocusSessionEditor(const FocusTarget& target)
{
    const QString title = target.title.trimmed();
    return title.isEmpty() ? QStringLiteral("（无标题）") : title;
}

} // namespace

FocusSessionEditor::FocusSessionEditor(AppState& state, AppSheet* sheet, std::optional<QDate> day,
                                       std::optional<FocusSession> existing, QWidget* parent)
    : QWidget(parent), m_state(&state), m_sheet(sheet), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("focusSessionEditor"));
    // isNew() and the texts below depend on m_existing, which the initializer list has already
    // filled; the parameter `existing` is moved from and must not be read here. The day matters
    // only for a new draft.
    m_draft = m_existing ? FocusSessionDraft::forExisting(*m_existing) : FocusSessionDraft::forNew(day, clockNow());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);
    m_heading = new QLabel(isNew() ? QStringLiteral("补录一条专注") : QStringLiteral("修改专注记录"), this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);
    m_explanation = smallLabelFocusSessionEditor(
        isNew() ? QStringLiteral("忘了开计时，或在没带手机的地方专注了，都可以补上。补录的记录会标着「补录」。")
                : QStringLiteral("这条是「") + focusModeName(m_existing->mode) +
                      QStringLiteral("」记下的，可以改对象、开始时刻和时长。"),
        this);
    m_explanation->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(m_explanation);
    column->addSpacing(4);

    m_targetRow = buildRow([](const QColor& c) { return ItemIcons::icon(ItemIcon::flag, c); }, QStringLiteral("对象"),
                           &m_targetText);
    // Matches the 200 px at which refresh cuts the title.
    m_targetText->setMaximumWidth(200);
    auto* arrow = new IconBox(TodayIcons::icon(TodayIcon::arrowDropDown, currentTheme().scheme.onSurfaceVariant), 20,
                              m_targetRow);
    // Lets a click on the arrow reach the row button beneath it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon is a picture in a fixed colour, so it is registered with its maker for refresh to
    // redraw it when the theme changes.
    m_icons.append({arrow, [](const QColor& c) { return TodayIcons::icon(TodayIcon::arrowDropDown, c); }});
    m_targetRow->layout()->addWidget(arrow);
    m_dateRow = buildRow([](const QColor& c) { return CalendarIcons::icon(CalendarIcon::today, c); },
                         QStringLiteral("日期"), &m_dateText);
    m_startRow = buildRow([](const QColor& c) { return CalendarIcons::icon(CalendarIcon::clock, c); },
                          QStringLiteral("开始时刻"), &m_startText);
    for (QPushButton* row : {m_targetRow, m_dateRow, m_startRow})
        column->addWidget(row);
    column->addWidget(buildLengthRow());
    column->addWidget(buildChips());

    m_status = smallLabelFocusSessionEditor(QString(), this);
    m_status->setObjectName(QStringLiteral("focusEditorStatus"));
    column->addWidget(m_status);
    m_overlap = smallLabelFocusSessionEditor(QString(), this);
    m_overlap->setObjectName(QStringLiteral("focusEditorOverlap"));
    column->addWidget(m_overlap);

    auto* actions = new QWidget(this);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("取消"), actions);
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_save = new QPushButton(isNew() ? QStringLiteral("补录") : QStringLiteral("保存"), actions);
    for (QPushButton* button : {m_cancel, m_save}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        buttons->addWidget(button, 1);
    }
    SheetFormParts::addActions(column, m_sheet, {actions});

    // The returned tasks are dropped: a QCoro task starts at once and runs on after its Task
    // object is gone. Nobody waits for the result, so each coroutine has to check for itself that
    // the editor still exists.
    connect(m_targetRow, &QPushButton::clicked, this, [this] { (void)_pickTarget(); });
    connect(m_dateRow, &QPushButton::clicked, this, [this] { (void)_pickDate(); });
    connect(m_startRow, &QPushButton::clicked, this, [this] { (void)_pickTime(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->dismiss();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_save(); });
    // The overlap warning depends on the stored sessions, so a change of state can alter it
    // without any edit here.
    connect(&state, &AppState::changed, this, &FocusSessionEditor::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &FocusSessionEditor::refresh);
    // Has to come after all the widgets are built, because refresh uses their pointers without
    // checking them.
    refresh();
}

QWidget* FocusSessionEditor::rowHead(IconMaker icon, const QString& title, QWidget* parent)
{
    auto* head = new QWidget(parent);
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* box = new IconBox(icon(currentTheme().scheme.onSurfaceVariant), 22, head);
    // The maker is moved only after it was called for the first icon; the other way round, the
    // call would hit an emptied std::function.
    m_icons.append({box, std::move(icon)});
    row->addWidget(box);
    auto* label = new QLabel(title, head);
    label->setProperty("textRole", QStringLiteral("bodyLarge"));
    row->addWidget(label);
    return head;
}

// Builds a button that contains its own layout instead of a button text, which is why the
// accessible name is set by hand. The head and the value label ignore the mouse, so a click
// anywhere on the row presses the button. The value label is returned through `value` for refresh
// to fill; its plain text format keeps a title containing markup from being rendered as rich text.
QPushButton* FocusSessionEditor::buildRow(IconMaker icon, const QString& title, QLabel** value)
{
    auto* button = new QPushButton(this);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(rowHead(std::move(icon), title, button));
    row->addStretch(1);
    *value = new QLabel(button);
    (*value)->setAttribute(Qt::WA_TransparentForMouseEvents);
    (*value)->setTextFormat(Qt::PlainText);
    row->addWidget(*value);
    return button;
}

QWidget* FocusSessionEditor::buildLengthRow()
{
    auto* box = new QWidget(this);
    box->setMinimumHeight(48);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(rowHead([](const QColor& c) { return TodayIcons::icon(TodayIcon::timer, c); },
                           QStringLiteral("时长"), box));
    row->addStretch(1);
    m_minus = new QToolButton(box);
    m_minus->setText(QStringLiteral("−"));
    m_minus->setToolTip(QStringLiteral("少 5 分钟"));
    m_plus = new QToolButton(box);
    m_plus->setText(QStringLiteral("+"));
    m_plus->setToolTip(QStringLiteral("多 5 分钟"));
    for (QToolButton* button : {m_minus, m_plus}) {
        // The buttons show only a sign, so the tooltip also serves as the name for screen readers.
        button->setAccessibleName(button->toolTip());
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(36, 36);
        QFont font = button->font();
        font.setPixelSize(20);
        button->setFont(font);
    }
    m_minutesField = new QLineEdit(QString::number(m_draft.minutes), box);
    m_minutesField->setObjectName(QStringLiteral("focusMinutesField"));
    m_minutesField->setFixedWidth(56);
    m_minutesField->setAlignment(Qt::AlignCenter);
    // Three digits are enough for the upper limit of 720. The validator admits only digits and
    // also an empty field, so the number can be erased and typed anew.
    m_minutesField->setMaxLength(3);
    m_minutesField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_minutesField));
    row->addWidget(m_minus);
    row->addWidget(m_minutesField);
    row->addWidget(new QLabel(QStringLiteral(" 分钟"), box));
    row->addWidget(m_plus);

    connect(m_minus, &QToolButton::clicked, this, [this] { _setMinutes(m_draft.minutes - FocusSessionDraft::kStepMinutes); });
    connect(m_plus, &QToolButton::clicked, this, [this] { _setMinutes(m_draft.minutes + FocusSessionDraft::kStepMinutes); });
    // Typing changes the draft but does not rewrite the field, which would disturb the text and
    // cursor in mid-entry. Text that typedMinutes turns down leaves the draft at its last value.
    connect(m_minutesField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const std::optional<int> typed = FocusSessionDraft::typedMinutes(text))
            _setMinutes(*typed, false);
    });
    return box;
}

QWidget* FocusSessionEditor::buildChips()
{
    auto* box = new QWidget(this);
    auto* row = new FlowLayout(box, 6, 6);
    row->setContentsMargins(0, 0, 0, 0);
    for (const int minutes : kPresetMinutes) {
        auto* chip = new QPushButton(formatFocusMinutes(minutes), box);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // A click toggles a checkable button by itself, so pressing the selected chip would
        // uncheck it. The refresh inside _setMinutes sets the checks again from the draft.
        connect(chip, &QPushButton::clicked, this, [this, minutes] { _setMinutes(minutes); });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    return box;
}

bool FocusSessionEditor::inFuture() const
{
    // Compares with the clock at the moment of the call, so the answer can change while the sheet
    // stays open with no edit made.
    return m_draft.inFuture(clockNow());
}

bool FocusSessionEditor::sheetOpen() const
{
    // Also false when there is no sheet, in which case the pickers drop their result.
    return m_sheet && !m_sheet->isFinished();
}

// The one way by which the buttons, chips and field change the length. The draft takes the clamped
// value first, so 800 becomes 720, and the field follows from the draft.
void FocusSessionEditor::_setMinutes(int value, bool syncField)
{
    m_draft.minutes = FocusSessionDraft::clampMinutes(value);
    const QString text = QString::number(m_draft.minutes);
    if (syncField && m_minutesField->text() != text) {
        // Without the blocker, setText would emit textChanged and call this method again from
        // within itself.
        const QSignalBlocker quiet(m_minutesField);
        m_minutesField->setText(text);
        m_minutesField->setCursorPosition(int(text.size()));
    }
    refresh();
}

// Brings every widget in line with the draft, the theme, the stored sessions and the clock. It
// changes no part of the draft, so it can be called at any time after construction and as often as
// needed.
void FocusSessionEditor::refresh()
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    for (const auto& [box, make] : m_icons)
        box->setIcon(make(s.onSurfaceVariant));

    if (m_draft.target) {
        m_targetText->setText(targetTitleFocusSessionEditor(*m_draft.target));
        m_targetText->setStyleSheet(colorRule(s.primary, true));
    } else {
        m_targetText->setText(QStringLiteral("不指定"));
        m_targetText->setStyleSheet(colorRule(s.onSurfaceVariant, true));
    }
    // The full title stays in the draft; only the label gets the shortened text.
    m_targetText->setText(elidedLine(m_targetText->fontMetrics(), m_targetText->text(), 200));
    m_dateText->setText(focusDayText(m_draft.date));
    m_startText->setText(QLocale().toString(m_draft.start, QLocale::ShortFormat));

    m_minus->setEnabled(m_draft.minutes > FocusSessionDraft::kMinMinutes);
    m_plus->setEnabled(m_draft.minutes < FocusSessionDraft::kMaxMinutes);
    // buildChips appends the chips in the order of kPresetMinutes, so one index serves both. A
    // length such as 40 leaves every chip unchecked.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(kPresetMinutes.at(i) == m_draft.minutes);

    const DateTime startAt = m_draft.startAt();
    const DateTime endAt = m_draft.endAt();
    const bool future = inFuture();
    // The test is on the end, not the start: at 10:00, a start of 9:30 with 45 minutes would end
    // at 10:15 and is turned down, while 30 minutes would do.
    if (future) {
        m_status->setText(QStringLiteral("结束时间不能晚于现在，改一下开始时刻或时长。"));
        m_status->setStyleSheet(colorRule(s.error));
    } else {
        m_status->setText(formatHm(startAt) + QStringLiteral(" 开始，") + formatHm(endAt) + QStringLiteral(" 结束，共 ") +
                          formatFocusMinutes(m_draft.minutes));
        m_status->setStyleSheet(colorRule(s.onSurfaceVariant));
    }

    std::optional<FocusSession> other;
    // A period that ends in the future cannot be saved, so it is not checked for overlaps.
    if (!future && m_state) {
        // An edited session is still in the stored list and would otherwise be reported as
        // overlapping itself.
        const std::optional<QString> exclude = m_existing ? std::optional(m_existing->id) : std::nullopt;
        other = overlappingFocusSession(m_state->focusSessions(), startAt, endAt, exclude);
    }
    if (other) {
        const QString what = other->target ? QStringLiteral("「") + other->target->title + QStringLiteral("」")
                                           : QStringLiteral(" 的那条记录");
        m_overlap->setText(QStringLiteral("和 ") + formatHm(other->startedAt) + QStringLiteral("–") +
                           formatHm(other->completedAt) + what + QStringLiteral("有重叠，确认没有记重吗？"));
        m_overlap->setStyleSheet(colorRule(AppSemanticColors::of(theme).warning));
    }
    // The overlap is only a warning and leaves the save button alone. When hidden, the label may
    // still hold the text of an earlier overlap.
    m_overlap->setVisible(other.has_value());
    m_save->setEnabled(!m_saving && !future);
}

QCoro::Task<void> FocusSessionEditor::_pickDate()
{
    const QDate today = LogicalDay::today();
    // The range opens on 1 January three years back: for any day in 2025, that is 1 January 2022.
    const QDate first(today.year() - 3, 1, 1);
    // A draft dated after the current logical day would lie outside the picker's range, so it
    // starts from today instead.
    const QDate initial = m_draft.date > today ? today : m_draft.date;
    QPointer<FocusSessionEditor> self(this);
    const QString help = QStringLiteral("哪一天专注的");
    QCoro::Task<std::optional<QDate>> picking = showAppDatePicker(this, initial, first, today, help);
    const std::optional<QDate> picked = co_await std::move(picking);
    // Three ways to end without a change: the editor was destroyed during the wait, the picker was
    // cancelled, or the sheet has finished meanwhile. `self` has to be tested first, since
    // sheetOpen() reads members.
    if (!self || !picked || !sheetOpen())
        co_return;
    m_draft.date = *picked;
    refresh();
}

QCoro::Task<void> FocusSessionEditor::_pickTime()
{
    QPointer<FocusSessionEditor> self(this);
    const QString help = QStringLiteral("几点开始的");
    QCoro::Task<std::optional<QTime>> picking = showWheelTimePicker(this, m_draft.start, help);
    const std::optional<QTime> picked = co_await std::move(picking);
    if (!self || !picked || !sheetOpen())
        co_return;
    // Keeps hours and minutes only: 14:05:37 becomes 14:05:00.
    m_draft.start = QTime(picked->hour(), picked->minute());
    refresh();
}

QCoro::Task<void> FocusSessionEditor::_pickTarget()
{
    if (!m_state)
        co_return;
    QList<CheckinGoal> goals;
    // Without a check-in state the goals stay empty and the picker still opens with the items.
    if (CheckinState* checkins = appObjects().checkinState)
        goals = focusableGoals(checkins->goals());
    QList<Item> items = focusCandidateItems(m_state->items(), clockNow());
    FocusTargetPickerTexts texts;
    texts.title = QStringLiteral("这段时间做的是什么");
    texts.subtitle = QStringLiteral("挂上对象，统计里才看得出时间花在了哪；不选也能记。");
    texts.itemsHeader = QStringLiteral("事项");
    texts.emptyItemsHint = QStringLiteral("没有可选的事项，可以不指定。");
    QPointer<FocusSessionEditor> self(this);
    QCoro::Task<std::optional<FocusTargetChoice>> picking =
        showFocusTargetPicker(this, m_draft.target, std::move(goals), std::move(items), texts);
    const std::optional<FocusTargetChoice> choice = co_await std::move(picking);
    // No choice means cancelled and keeps the present target. A choice replaces it, and when that
    // leaves the draft without a target, the row reads "不指定".
    if (!self || !choice || !sheetOpen())
        co_return;
    m_draft.target = choice->target;
    refresh();
}

QCoro::Task<void> FocusSessionEditor::_save()
{
    // The button's state dates from the last refresh, so the time is checked again here against
    // the current clock.
    if (m_saving || inFuture() || !m_state)
        co_return;
    // Set before the first wait, so a second call returns at once; the refresh then disables the
    // button.
    m_saving = true;
    refresh();
    // Everything needed after the wait is copied into locals, because the editor may be destroyed
    // by then. It also fixes the values: an edit made during the save changes neither what is
    // stored nor the message.
    const QPointer<AppState> state = m_state;
    // The message belongs to the widget behind the sheet, as the sheet is closed before the
    // message is shown.
    const QPointer<QWidget> messenger = m_sheet ? m_sheet->parentWidget() : window();
    const QPointer<AppSheet> sheet = m_sheet;
    const int minutes = m_draft.minutes;
    const DateTime startAt = m_draft.startAt();
    const std::optional<FocusTarget> target = m_draft.target;
    const QPointer<FocusSessionEditor> self(this);
    const bool adding = isNew();
    const QString id = adding ? QString() : m_existing->id;
    bool taken = false;
    if (adding) {
        // This `adding` is the task and hides the bool of the same name within this block only.
        QCoro::Task<FocusSession> adding = state->addManualFocusSession(minutes, startAt, target);
        const FocusSession added = co_await std::move(adding);
        // A session returned with an empty id means that nothing was added.
        taken = !added.id.isEmpty();
    } else {
        QCoro::Task<bool> updating = state->updateFocusSession(id, minutes, startAt, target);
        taken = co_await std::move(updating);
    }
    // Its list refused it (the state says so): the sheet stays with what was chosen. A session gone meanwhile
    // has nothing left to edit.
    const auto stillThere = [&state, &id] {
        const QList<FocusSession> sessions = state->focusSessions();
        return std::any_of(sessions.cbegin(), sessions.cend(),
                           [&id](const FocusSession& session) { return session.id == id; });
    };
    // `state` is tested before stillThere(), which dereferences it. A refused addition, or a
    // refused change to a session that still exists, makes the editor usable again. If the session
    // has disappeared, control goes on and the sheet closes.
    if (!taken && self && state && (adding || stillThere())) {
        m_saving = false;
        refresh();
        co_return;
    }
    // On this path m_saving stays true, so the closing sheet cannot save a second time. The sheet
    // is closed even if the editor itself is already gone.
    if (sheet)
        sheet->closeWith(true);
    // A sheet that closed because its session had disappeared reports no success.
    if (!messenger || !taken)
        co_return;
    if (adding)
        showSuccessBar(messenger, QStringLiteral("已补录 ") + formatFocusMinutes(minutes));
    else
        showSuccessBar(messenger, QStringLiteral("已保存"));
}

QCoro::Task<void> showFocusSessionEditor(QWidget* context, AppState& state, std::optional<QDate> day,
                                         std::optional<FocusSession> existing)
{
    if (!context)
        co_return;
    const QPointer<AppState> guard(&state);
    // Capturing by reference works because the parameters and the guard live in this coroutine's
    // frame, which lasts until the wait below has ended.
    const AppSheet::Builder build = [&](AppSheet& sheet) -> QWidget* {
        // The builder has to return a widget, so a state that is already gone yields an empty one.
        return guard ? new FocusSessionEditor(*guard, &sheet, day, existing) : new QWidget;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppEditorSheet(context, build);
    co_await std::move(showing);
}

QCoro::Task<void> deleteFocusSessionWithUndo(QWidget* context, AppState& state, FocusSession session)
{
    const QPointer<AppState> guard(&state);
    // Uses the window and not `context` itself, which may be a part of the list that goes away
    // with the deleted record.
    const QPointer<QWidget> messenger = context ? context->window() : nullptr;
    QCoro::Task<std::optional<FocusSession>> deleting = state.deleteFocusSession(session.id);
    const std::optional<FocusSession> previous = co_await std::move(deleting);
    // An empty result means there is no deleted record to give back, so no undo is offered.
    if (!previous || !messenger || !guard)
        co_return;
    InfoBarOptions options;
    options.durationMs = 10'000;
    options.actionLabel = QStringLiteral("撤销");
    // Captured by value, since the button can be pressed long after this coroutine has finished.
    // The state may be gone by then, hence the second check of the guard.
    options.onAction = [guard, previous] {
        if (guard)
            (void)guard->restoreFocusSession(*previous);
    };
    showInfoBar(messenger, QStringLiteral("已删除这条专注记录（") + formatFocusMinutes(previous->minutes) +
                               QStringLiteral("）"),
                options);
}
