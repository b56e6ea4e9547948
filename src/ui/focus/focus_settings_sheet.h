#pragma once

#include "models/focus_config.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class FocusTimerState;
class MinuteSlider;
class QPushButton;
class SwitchRow;

// The focus timer's lengths: the pomodoro rhythm with "恢复经典", the countdown and the stopwatch reminder.
// Every change is stored at once through the timer (one save per drag); the sheet follows the timer, so it
// always shows the stored config. The live-notification setting has no control here and keeps its value.
class FocusSettingsSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusSettingsSheet)
public:
    explicit FocusSettingsSheet(FocusTimerState& timer, QWidget* parent = nullptr);

    // The config the rows were last built with.
    const FocusConfig& config() const { return m_config; }
    static bool isClassic(const FocusConfig& config);

    MinuteSlider* focusRow() const { return m_focus; }
    MinuteSlider* shortBreakRow() const { return m_shortBreak; }
    MinuteSlider* longBreakRow() const { return m_longBreak; }
    MinuteSlider* roundRow() const { return m_round; }
    MinuteSlider* countdownRow() const { return m_countdown; }
    MinuteSlider* remindRow() const { return m_remind; }
    SwitchRow* autoBreakRow() const { return m_autoBreak; }
    QPushButton* classicButton() const { return m_classic; }

private:
    void save(const FocusConfigChanges& changes);
    void refresh();

    QPointer<FocusTimerState> m_timer;
    FocusConfig m_config;
    MinuteSlider* m_focus = nullptr;
    MinuteSlider* m_shortBreak = nullptr;
    MinuteSlider* m_longBreak = nullptr;
    MinuteSlider* m_round = nullptr;
    MinuteSlider* m_countdown = nullptr;
    MinuteSlider* m_remind = nullptr;
    SwitchRow* m_autoBreak = nullptr;
    QPushButton* m_classic = nullptr;
};

// Opens the sheet over the root's focus timer in the editor sheet; completes when it is closed. Nothing
// without a timer.
QCoro::Task<void> showFocusSettingsSheet(QWidget* context);
