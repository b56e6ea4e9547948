/*
 * Lets the user edit the timer's config as a column of sliders, a switch and a reset button. A
 * moved row hands save() a change set naming one field; save() lays it over m_config and passes
 * the result to the timer. When the timer emits changed, refresh() copies its config back into
 * m_config and the rows, so m_config is both the base for the next edit and what the rows show.
 * showFocusSettingsSheet() puts the form into the app's editor sheet and waits for it.
 */
#include "focus_settings_sheet.h"

#include "app/app_objects.h"
#include "kit/controls/app_switch.h"
#include "kit/sheets/app_sheet.h"
#include "minute_slider.h"
#include "state/focus_timer_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel* textLabelFocusSettingsSheet(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

QLabel* headingFocusSettingsSheet(const QString& text, QWidget* parent)
{
    return textLabelFocusSettingsSheet(text, "titleSmall", parent);
}

} // namespace

FocusSettingsSheet::FocusSettingsSheet(FocusTimerState& timer, QWidget* parent)
    : QWidget(parent), m_timer(&timer), m_config(timer.config())
{
    setObjectName(QStringLiteral("focusSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);
    column->addWidget(textLabelFocusSettingsSheet(QStringLiteral("专注计时"), "titleLarge", this));

    auto* pomodoro = new QHBoxLayout();
    pomodoro->addWidget(headingFocusSettingsSheet(QStringLiteral("番茄钟"), this), 1);
    m_classic = new QPushButton(QStringLiteral("恢复经典"), this);
    m_classic->setProperty("variant", QStringLiteral("text"));
    m_classic->setCursor(Qt::PointingHandCursor);
    pomodoro->addWidget(m_classic);
    column->addSpacing(4);
    column->addLayout(pomodoro);
    QLabel* note = textLabelFocusSettingsSheet(QStringLiteral("默认是经典番茄工作法的节奏：专注 25 分钟、每段之间短休 5 分钟、做完 4 "
                                            "个进入 15 分钟长休。这些都可以按你的节奏改。"),
                             "secondary", this);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    column->addWidget(note);

    const QString minutes = QStringLiteral("分钟");
    // The designated initializer names the edited field and leaves the others at their defaults,
    // so a drag to 45 asks copyWith for a focusMinutes change alone.
    m_focus = new MinuteSlider({QStringLiteral("专注时长"), 5, 90, 5, minutes, {}}, m_config.focusMinutes,
                               [this](int v) { save({.focusMinutes = v}); }, this);
    m_shortBreak = new MinuteSlider({QStringLiteral("短休时长"), 1, 30, 1, minutes, {}}, m_config.shortBreakMinutes,
                                    [this](int v) { save({.shortBreakMinutes = v}); }, this);
    m_longBreak = new MinuteSlider({QStringLiteral("长休时长"), 5, 60, 5, minutes, {}}, m_config.longBreakMinutes,
                                   [this](int v) { save({.longBreakMinutes = v}); }, this);
    m_round = new MinuteSlider(
        {QStringLiteral("每轮专注数"), 2, 8, 1, QStringLiteral("个"), QStringLiteral("完成这么多个专注后进入长休")},
        m_config.roundLength, [this](int v) { save({.roundLength = v}); }, this);
    m_autoBreak = new SwitchRow(QStringLiteral("专注结束自动开始休息"),
                                QStringLiteral("休息结束不会自动开始下一个专注——该不该继续由你决定"), this);
    // Set before toggled is connected below, so filling in the starting value can't reach save().
    m_autoBreak->setOn(m_config.autoStartBreak);
    // The casts give the braced list one element type; without them the mix of MinuteSlider and
    // SwitchRow pointers wouldn't deduce.
    for (QWidget* row : {static_cast<QWidget*>(m_focus), static_cast<QWidget*>(m_shortBreak),
                         static_cast<QWidget*>(m_longBreak), static_cast<QWidget*>(m_round),
                         static_cast<QWidget*>(m_autoBreak)})
        column->addWidget(row);

    column->addSpacing(8);
    column->addWidget(headingFocusSettingsSheet(QStringLiteral("倒计时"), this));
    m_countdown = new MinuteSlider({QStringLiteral("倒计时时长"), 5, 180, 5, minutes,
                                    QStringLiteral("卡上有 15 / 30 / 45 / 60 / 90 分钟快捷档，别的时长在这里调")},
                                   m_config.countdownMinutes, [this](int v) { save({.countdownMinutes = v}); }, this);
    column->addWidget(m_countdown);

    column->addSpacing(8);
    column->addWidget(headingFocusSettingsSheet(QStringLiteral("正计时"), this));
    m_remind = new MinuteSlider({QStringLiteral("走到多久提醒一次"), 1, 8, 1, QStringLiteral("小时"),
                                 QStringLiteral("忘了停的话，回来一看记了十个小时，统计就没法信了")},
                                m_config.stopwatchRemindHours, [this](int v) { save({.stopwatchRemindHours = v}); },
                                this);
    column->addWidget(m_remind);
    column->addStretch(1);

    connect(m_autoBreak, &SwitchRow::toggled, this, [this](bool on) { save({.autoStartBreak = on}); });
    connect(m_classic, &QPushButton::clicked, this, [this] {
        if (m_timer)
            m_timer->updateConfig(m_config.withClassicPomodoro());
    });
    // Connected after the last row is created, because refresh() uses every row pointer without a
    // null check.
    connect(&timer, &FocusTimerState::changed, this, &FocusSettingsSheet::refresh);
    refresh();
}

// All five pomodoro fields must match: 25/5/15/4 with the automatic break off is not classic. The
// countdown and the stopwatch reminder are not compared, so changing them leaves the reset button
// as it was.
bool FocusSettingsSheet::isClassic(const FocusConfig& config)
{
    return config.focusMinutes == 25 && config.shortBreakMinutes == 5 && config.longBreakMinutes == 15 &&
           config.roundLength == 4 && config.autoStartBreak;
}

// Builds on m_config, the copy taken at the last refresh. Once the timer is destroyed the QPointer
// is null and the edit is dropped.
void FocusSettingsSheet::save(const FocusConfigChanges& changes)
{
    if (m_timer)
        m_timer->updateConfig(m_config.copyWith(changes));
}

// The timer notifies every second while it runs; the rows change only when the stored config did.
void FocusSettingsSheet::refresh()
{
    // Without a timer the last known config stays in place and the rows are filled from that.
    if (m_timer)
        m_config = m_timer->config();
    m_focus->setValue(m_config.focusMinutes);
    m_shortBreak->setValue(m_config.shortBreakMinutes);
    m_longBreak->setValue(m_config.longBreakMinutes);
    m_round->setValue(m_config.roundLength);
    m_countdown->setValue(m_config.countdownMinutes);
    m_remind->setValue(m_config.stopwatchRemindHours);
    if (m_autoBreak->isOn() != m_config.autoStartBreak) {
        // Blocks toggled while the switch follows the config; otherwise refresh() would call
        // save() with the value it has just read.
        const QSignalBlocker quiet(m_autoBreak);
        m_autoBreak->setOn(m_config.autoStartBreak);
    }
    m_classic->setEnabled(!isClassic(m_config));
}

QCoro::Task<void> showFocusSettingsSheet(QWidget* context)
{
    FocusTimerState* timer = appObjects().focusTimer;
    if (!context || !timer)
        co_return;
    // The builder holds a QPointer, so a timer destroyed before the sheet is built gives an empty
    // widget, not a dangling reference.
    const QPointer<FocusTimerState> guard(timer);
    const AppSheet::Builder build = [guard](AppSheet&) -> QWidget* {
        return guard ? new FocusSettingsSheet(*guard) : new QWidget;
    };
    co_await showAppEditorSheet(context, build);
}
