/*
 * Runs the goal editor, for a new goal or an existing one, from its start values to the finished
 * request. The constructor builds the controls, applyStartValues() fills the fields, and user
 * actions change a field and then call refresh(), which writes the fields back to the controls.
 * The title is the exception: it lives in its line edit alone. _save() validates, sends the
 * request to CheckinState and closes the sheet only on success; showCheckinEditorSheet() turns
 * that into its result.
 */
#include "checkin_editor_sheet.h"

#include "checkin_editor_parts.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/busy_button.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/segmented_choice.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_form_parts.h"
#include "services/checkin_exception.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kTitleMaxLength = 50;

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("labelMedium"));
    return label;
}

// Takes minutes since midnight, zero or more: 330 gives 5:30, and 1440 wraps round to 0:00.
QTime timeOfMinute(int minute)
{
    return QTime(minute / 60 % 24, minute % 60);
}

// The way back from timeOfMinute(): 5:30 gives 330. Seconds are dropped, so two times within the
// same minute count as equal.
int minuteOf(QTime time)
{
    return time.hour() * 60 + time.minute();
}

// Only the frame of the button; its text and icon come from refresh(), as both depend on the
// chosen time or the theme.
QPushButton* timeButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    return button;
}

} // namespace

// Opaque ARGB values in the order of the dots. A new goal without a template also draws its start
// colour from here.
const std::array<quint32, 8> CheckinEditorSheet::kPalette{0xFFF5B502, 0xFF4DABF7, 0xFFFF8787, 0xFF69DB7C,
                                                          0xFFDA77F2, 0xFFFFA94D, 0xFF3BC9DB, 0xFFF783AC};

const QStringList CheckinEditorSheet::kIcons{
    QStringLiteral("⏰"),    QStringLiteral("🏃"), QStringLiteral("📖"), QStringLiteral("💪"),
    QStringLiteral("🧘"), QStringLiteral("💧"), QStringLiteral("🌅"), QStringLiteral("📝"),
    QStringLiteral("🎯"),    QStringLiteral("🍎"), QStringLiteral("😴"), QStringLiteral("✍\uFE0F"),
};

// Monday comes first: weekday n, counted from 1, has its label at n - 1.
const QStringList CheckinEditorSheet::kWeekdayLabels{
    QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
    QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日"),
};

QString CheckinEditorSheet::timeText(QTime time)
{
    return QLocale().toString(time, QLocale::ShortFormat);
}

// An existing goal puts the editor in edit mode. forceShared fixes the kind of a new goal and
// takes away the sharing switch; without it the user decides.
CheckinEditorSheet::CheckinEditorSheet(CheckinState& state, std::optional<CheckinGoal> existing,
                                       std::optional<bool> forceShared, std::optional<CheckinTemplate> fromTemplate,
                                       AppSheet* sheet, QWidget* parent)
    : QWidget(parent), m_state(&state), m_existing(std::move(existing)), m_forceShared(forceShared), m_sheet(sheet)
{
    setObjectName(QStringLiteral("checkinEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);

    m_heading = new QLabel(this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("checkinTitle"));
    m_title->setPlaceholderText(QStringLiteral("例如：每天 5 点起床"));
    m_title->setAccessibleName(QStringLiteral("打卡名称"));
    // The limit holds for setText() as well, so a longer title from a goal or template is cut when
    // it is filled in.
    m_title->setMaxLength(kTitleMaxLength);
    tellLengthLimit(m_title, kTitleMaxLength);
    m_titleError = new QLabel(this);
    m_titleError->setObjectName(QStringLiteral("fieldError"));
    m_titleError->hide();
    column->addWidget(sectionLabel(QStringLiteral("目标名称"), this));
    column->addWidget(m_title);
    column->addWidget(m_titleError);

    column->addWidget(sectionLabel(QStringLiteral("图标"), this));
    column->addWidget(buildIconRow());
    column->addWidget(sectionLabel(QStringLiteral("颜色"), this));
    column->addWidget(buildColorRow());
    column->addWidget(sectionLabel(QStringLiteral("打卡频率"), this));
    m_freqChoice = new SegmentedChoice({QStringLiteral("每天"), QStringLiteral("每周几天")}, false, this);
    column->addWidget(m_freqChoice);
    column->addWidget(buildWeekdayRow());
    column->addWidget(buildWindow());
    column->addWidget(buildReminder());
    if (QWidget* shared = buildShared())
        column->addWidget(shared);

    m_save = new BusyButton(m_existing ? QStringLiteral("保存修改") : QStringLiteral("创建目标"), this);
    // Under the scrolling form, always in view: a weekly plan's longer form hid it below a low window's edge.
    SheetFormParts::addActions(column, m_sheet, {m_save});

    // Needs the line edit to exist, and comes before the connections so that filling in the title
    // sets off none of the handlers below.
    applyStartValues(fromTemplate);

    // Any edit takes back the complaint about a missing name; _save() shows it again if it still
    // applies.
    connect(m_title, &QLineEdit::textChanged, this, [this] { m_titleError->hide(); });
    connect(m_freqChoice, &SegmentedChoice::picked, this, [this](int index) {
        m_freq = index == 0 ? CheckinFreq::daily : CheckinFreq::weekly;
        refresh();
    });
    // The task starts at once and runs on without being awaited. Nobody sees its result, so
    // _save() has to report failures of the request itself.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_save(); });
    // refresh() also rebuilds the tinted icons and the error colour, so a theme change needs
    // nothing more here.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinEditorSheet::refresh);
    refresh();
}

// An existing goal takes precedence over a template, and whatever neither provides keeps the
// member's initial value, apart from the colour, which is always set here.
void CheckinEditorSheet::applyStartValues(const std::optional<CheckinTemplate>& fromTemplate)
{
    const CheckinGoal* goal = m_existing ? &*m_existing : nullptr;
    if (goal) {
        m_title->setText(goal->title);
        m_icon = goal->icon;
    } else if (fromTemplate) {
        m_title->setText(fromTemplate->title);
        m_icon = fromTemplate->emoji;
    }
    // An empty text stands for no icon, so it is stored as an unset value and leaves all chips
    // unchecked.
    if (m_icon && m_icon->isEmpty())
        m_icon.reset();

    // A stored colour of 0 counts as not set. With neither goal colour nor template, the clock
    // picks one: a millisecond count of 1000003 leaves 3 when divided by 8, which is the fourth
    // palette entry.
    if (goal && goal->colorValue != 0)
        m_color = goal->colorValue;
    else if (fromTemplate)
        m_color = fromTemplate->color;
    else
        m_color = kPalette.at(std::size_t(clockNow().toMSecsSinceEpoch() % qint64(kPalette.size())));

    if (goal) {
        m_freq = goal->freqType;
        if (!goal->weekdays.isEmpty())
            m_weekdays = QSet<int>(goal->weekdays.cbegin(), goal->weekdays.cend());
        // A window needs both ends; a goal with just one of them opens with the window switched
        // off.
        if (goal->startMinute && goal->endMinute) {
            m_windowOn = true;
            m_windowStart = timeOfMinute(*goal->startMinute);
            m_windowEnd = timeOfMinute(*goal->endMinute);
        }
        if (goal->remindMinute) {
            m_reminderOn = true;
            m_reminderTime = timeOfMinute(*goal->remindMinute);
        }
        m_shared = goal->shared;
    } else if (fromTemplate) {
        m_freq = fromTemplate->freqType;
        if (!fromTemplate->weekdays.isEmpty())
            m_weekdays = QSet<int>(fromTemplate->weekdays.cbegin(), fromTemplate->weekdays.cend());
        if (fromTemplate->startMinute && fromTemplate->endMinute) {
            m_windowOn = true;
            m_windowStart = timeOfMinute(*fromTemplate->startMinute);
            m_windowEnd = timeOfMinute(*fromTemplate->endMinute);
        }
        // A template's reminder time is not optional, so a preset always starts with the reminder
        // on, and as a circle too.
        m_reminderOn = true;
        m_reminderTime = timeOfMinute(fromTemplate->remindMinute);
        m_shared = true;
    }
    // Comes last to override the template's choice. An existing goal keeps its own kind even when
    // a value is forced.
    if (!goal && m_forceShared)
        m_shared = *m_forceShared;
}

QWidget* CheckinEditorSheet::buildIconRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& emoji : kIcons) {
        auto* chip = new CheckinIconChip(emoji, row);
        connect(chip, &QAbstractButton::clicked, this, [this, emoji] {
            // The chosen icon again leaves the goal without one.
            m_icon = m_icon == emoji ? std::nullopt : std::optional<QString>(emoji);
            // The click has already toggled the chip itself; refresh() sets every chip from m_icon
            // again, so at most one stays checked.
            refresh();
        });
        flow->addWidget(chip);
        m_iconChips.append(chip);
    }
    return row;
}

QWidget* CheckinEditorSheet::buildColorRow()
{
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (quint32 argb : kPalette) {
        auto* dot = new CheckinColorDot(argb, row);
        connect(dot, &QAbstractButton::clicked, this, [this, argb] {
            m_color = argb;
            // Clicking the chosen dot unchecks it for a moment; refresh() checks it again, so the
            // colour cannot be deselected.
            refresh();
        });
        flow->addWidget(dot);
        m_colorDots.append(dot);
    }
    return row;
}

QWidget* CheckinEditorSheet::buildWeekdayRow()
{
    m_weekdayRow = new QWidget(this);
    auto* flow = new FlowLayout(m_weekdayRow, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto* chip = new QPushButton(kWeekdayLabels.at(weekday - 1), m_weekdayRow);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, weekday] {
            // remove() tells whether the day was in the set, which makes this a toggle: from {1,
            // 3}, a click on 3 leaves {1}, and the next click brings it back.
            if (!m_weekdays.remove(weekday))
                m_weekdays.insert(weekday);
            refresh();
        });
        flow->addWidget(chip);
        m_weekdayChips.append(chip);
    }
    return m_weekdayRow;
}

// Switching the window off only hides the two buttons. The times stay in their fields, so
// switching it on again brings them back, and _save() leaves them out meanwhile.
QWidget* CheckinEditorSheet::buildWindow()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_windowRow = new SwitchRow(QStringLiteral("限定打卡时段"), QString(), box);
    column->addWidget(m_windowRow);
    m_windowButtons = new QWidget(box);
    auto* buttons = new QHBoxLayout(m_windowButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_windowStartButton = timeButton(m_windowButtons);
    m_windowEndButton = timeButton(m_windowButtons);
    buttons->addWidget(m_windowStartButton, 1);
    buttons->addWidget(m_windowEndButton, 1);
    column->addWidget(m_windowButtons);
    connect(m_windowRow, &SwitchRow::toggled, this, [this](bool on) {
        m_windowOn = on;
        refresh();
    });
    connect(m_windowStartButton, &QPushButton::clicked, this, [this] { (void)pickTime(TimeField::windowStart); });
    connect(m_windowEndButton, &QPushButton::clicked, this, [this] { (void)pickTime(TimeField::windowEnd); });
    return box;
}

// Works like buildWindow() with a single time: the switch shows or hides the button, and the
// chosen time outlives being switched off.
QWidget* CheckinEditorSheet::buildReminder()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_reminderRow = new SwitchRow(QStringLiteral("打卡提醒"), QString(), box);
    column->addWidget(m_reminderRow);
    m_reminderButton = timeButton(box);
    column->addWidget(m_reminderButton);
    connect(m_reminderRow, &SwitchRow::toggled, this, [this](bool on) {
        m_reminderOn = on;
        refresh();
    });
    connect(m_reminderButton, &QPushButton::clicked, this, [this] { (void)pickTime(TimeField::reminder); });
    return box;
}

// Three outcomes: a switch when the kind is still open, a note when the goal is or will be a
// circle, and null when a new goal is forced to be personal. The caller must therefore test the
// result before adding it.
QWidget* CheckinEditorSheet::buildShared()
{
    const bool editingShared = m_existing && m_existing->shared;
    if (!m_forceShared && !editingShared) {
        m_sharedRow = new SwitchRow(QStringLiteral("邀好友结伴打卡"),
                                    QStringLiteral("开启后生成邀请码；好友加入后，你们每天打没打彼此都看得见") +
                                        QStringLiteral("。开启后不可改回个人目标"),
                                    this);
        connect(m_sharedRow, &SwitchRow::toggled, this, &CheckinEditorSheet::_onSharedChanged);
        return m_sharedRow;
    }
    if (m_forceShared.value_or(false) || editingShared) {
        m_sharedNote = new CheckinSharedNote(
            editingShared ? QStringLiteral("已是结伴打卡，不可改回个人目标；邀请码可在详情页复制")
                          : QStringLiteral("创建后生成邀请码，好友加入后你们每天打没打彼此都看得见"),
            this);
        return m_sharedNote;
    }
    return nullptr;
}

// QSet has no fixed order, so the days are sorted for the request: {5, 1, 3} becomes 1, 3, 5.
QList<int> CheckinEditorSheet::weekdays() const
{
    QList<int> days(m_weekdays.cbegin(), m_weekdays.cend());
    std::sort(days.begin(), days.end());
    return days;
}

void CheckinEditorSheet::_onSharedChanged(bool value)
{
    // A circle cannot go back to being a personal goal.
    if (!(m_existing && m_existing->shared))
        m_shared = value;
    // Runs even when the change was turned down, since the switch has to be set back to m_shared.
    refresh();
}

QCoro::Task<void> CheckinEditorSheet::pickTime(TimeField field)
{
    QPointer<CheckinEditorSheet> self(this);
    // Points at a member of this editor, so after the wait it may be written to only once self has
    // proved the editor still exists.
    QTime* value = field == TimeField::windowStart ? &m_windowStart
                   : field == TimeField::windowEnd ? &m_windowEnd
                                                   : &m_reminderTime;
    const QString title = field == TimeField::windowStart ? QStringLiteral("打卡时段开始")
                          : field == TimeField::windowEnd ? QStringLiteral("打卡时段结束")
                                                          : QStringLiteral("提醒时间");
    const QTime initial = *value;
    const std::optional<QTime> picked = co_await showWheelTimePicker(this, initial, title);
    // Closing the picker without a choice leaves the old time as it was.
    if (!self || !picked)
        co_return;
    *value = *picked;
    refresh();
}

// The flag is what _save() tests to turn away a second call; the busy, disabled button shows the
// same state to the user. Each setSaving(true) needs a setSaving(false) unless the sheet closes.
void CheckinEditorSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setBusy(saving);
    m_save->setEnabled(!saving);
}

// Copies the fields to the controls and shows or hides the parts that depend on them, never the
// other way round. Code that changes a field has to call this afterwards, or the form shows the
// old value.
void CheckinEditorSheet::refresh()
{
    const ColorScheme& s = currentTheme().scheme;
    if (m_existing)
        m_heading->setText(QStringLiteral("编辑打卡目标"));
    else
        m_heading->setText(m_shared ? QStringLiteral("发起结伴打卡") : QStringLiteral("新建个人目标"));
    m_titleError->setStyleSheet(QStringLiteral("color: %1;").arg(s.error.name()));
    // An unset m_icon equals no emoji, so no chip is checked. An icon from outside the list does
    // the same, yet is kept and saved.
    for (CheckinIconChip* chip : std::as_const(m_iconChips))
        chip->setChecked(m_icon == chip->emoji());
    // The unsigned palette value is widened before comparing, so its high alpha byte does not turn
    // it negative. A goal's colour that is not in the palette checks no dot and remains until
    // another is picked.
    for (CheckinColorDot* dot : std::as_const(m_colorDots))
        dot->setChecked(qint64(dot->argb()) == m_color);
    // Index 0 is daily and 1 weekly, the same mapping the picked handler uses in the other
    // direction.
    m_freqChoice->setCurrent(m_freq == CheckinFreq::daily ? 0 : 1);
    m_weekdayRow->setVisible(m_freq == CheckinFreq::weekly);
    for (int weekday = 1; weekday <= 7; ++weekday)
        m_weekdayChips.at(weekday - 1)->setChecked(m_weekdays.contains(weekday));

    m_windowRow->setOn(m_windowOn);
    m_windowRow->setSubtitle(m_windowOn ? QStringLiteral("仅 ") + timeText(m_windowStart) + QStringLiteral(" - ") +
                                              timeText(m_windowEnd) + QStringLiteral(" 内可打卡")
                                        : QStringLiteral("不限时段，全天可打卡"));
    m_windowButtons->setVisible(m_windowOn);
    m_windowStartButton->setText(QStringLiteral("开始 ") + timeText(m_windowStart));
    m_windowEndButton->setText(QStringLiteral("结束 ") + timeText(m_windowEnd));
    m_windowStartButton->setIcon(TodayIcons::icon(TodayIcon::clock, s.primary));
    m_windowEndButton->setIcon(TodayIcons::icon(TodayIcon::clock, s.primary));

    m_reminderRow->setOn(m_reminderOn);
    m_reminderRow->setSubtitle(m_reminderOn
                                   ? QStringLiteral("每个打卡日 ") + timeText(m_reminderTime) + QStringLiteral(" 提醒")
                                   : QStringLiteral("不提醒"));
    m_reminderButton->setVisible(m_reminderOn);
    m_reminderButton->setText(QStringLiteral("提醒时间 ") + timeText(m_reminderTime));
    m_reminderButton->setIcon(ItemIcons::icon(ItemIcon::alarm, s.primary));

    // Exists only when buildShared() chose the switch over the note.
    if (m_sharedRow)
        m_sharedRow->setOn(m_shared);
}

// Validates in order and stops at the first problem. All checks come before setSaving(true), so an
// early return leaves the form ready for another try.
QCoro::Task<void> CheckinEditorSheet::_save()
{
    if (m_saving || !m_state)
        co_return;
    // Trimmed first, so a name made of spaces alone counts as empty.
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        m_titleError->setText(QStringLiteral("先给打卡目标起个名字吧"));
        m_titleError->show();
        co_return;
    }
    // Only a weekly plan needs days; for a daily one the selection is hidden and ignored.
    if (m_freq == CheckinFreq::weekly && m_weekdays.isEmpty()) {
        showWarningBar(this, QStringLiteral("每周打卡需至少选择一天"));
        co_return;
    }
    // The window must lie within one day: 22:00 to 06:00 is refused because 1320 >= 360, and so
    // are two equal times.
    if (m_windowOn && minuteOf(m_windowStart) >= minuteOf(m_windowEnd)) {
        showWarningBar(this, QStringLiteral("打卡时段的开始需早于结束"));
        co_return;
    }
    setSaving(true);

    // The editor, the sheet and the state can each disappear during the request, so weak copies
    // are kept in the coroutine for the checks afterwards.
    QPointer<CheckinEditorSheet> self(this);
    QPointer<AppSheet> sheet = m_sheet;
    QPointer<CheckinState> state = m_state;
    // Options that are switched off are sent as an empty list or an unset value, whatever their
    // hidden controls still hold.
    const QList<int> days = m_freq == CheckinFreq::weekly ? weekdays() : QList<int>();
    const std::optional<int> start = m_windowOn ? std::optional<int>(minuteOf(m_windowStart)) : std::nullopt;
    const std::optional<int> end = m_windowOn ? std::optional<int>(minuteOf(m_windowEnd)) : std::nullopt;
    const std::optional<int> remind = m_reminderOn ? std::optional<int>(minuteOf(m_reminderTime)) : std::nullopt;
    // Failures are only noted here and shown after the try block, so that one check for a vanished
    // editor covers every outcome.
    std::optional<CheckinException> refusal;
    std::exception_ptr failure;
    try {
        if (m_existing) {
            // The icon is cleared with an empty text; sharing is sent only to turn a personal goal into a circle.
            const std::optional<QString> icon = m_icon.value_or(QString());
            // Set to true only for a personal goal whose switch was turned on; a goal that is
            // already a circle, or stays personal, sends nothing.
            const std::optional<bool> shared =
                !m_existing->shared && m_shared ? std::optional<bool>(true) : std::nullopt;
            QCoro::Task<CheckinGoal> request =
                state->update(m_existing->id, title, icon, m_color, m_freq, days, start, end, remind, shared);
            co_await std::move(request);
        } else {
            // Unlike update(), a new goal passes a missing icon as an unset value, since there is
            // no earlier icon to clear.
            QCoro::Task<CheckinGoal> request =
                state->create(title, m_icon, m_color, m_freq, days, start, end, remind, m_shared);
            co_await std::move(request);
        }
    } catch (const CheckinException& error) {
        refusal = error;
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this line members and sheet are used again. If either is gone, or the sheet has already
    // finished, the outcome is dropped without a message.
    if (!self || !sheet || sheet->isFinished())
        co_return;
    if (!refusal && !failure) {
        sheet->closeWith(true);
        co_return;
    }
    // Reached only after a failure: the form keeps its entries and the button works again for a
    // retry.
    setSaving(false);
    // A CheckinException brings its own text for the user; any other error gets a general one,
    // with the exception passed along.
    if (refusal)
        showErrorBar(this, refusal->message());
    else
        showErrorBar(this, QStringLiteral("保存失败"), failure);
}

// Gives true after a successful save and nullopt when the sheet was closed in another way; false
// is never returned.
QCoro::Task<std::optional<bool>> showCheckinEditorSheet(QWidget* context, CheckinState& state,
                                                        std::optional<CheckinGoal> existing,
                                                        std::optional<bool> forceShared,
                                                        std::optional<CheckinTemplate> fromTemplate)
{
    // The goal and options are copied into the builder, but the state is captured by reference and
    // must still exist when the sheet builds its content.
    const AppSheet::Builder build = [&state, existing, forceShared, fromTemplate](AppSheet& sheet) -> QWidget* {
        return new CheckinEditorSheet(state, existing, forceShared, fromTemplate, &sheet);
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build, 0.9);
    if (!result || !result->toBool())
        co_return std::nullopt;
    co_return true;
}
