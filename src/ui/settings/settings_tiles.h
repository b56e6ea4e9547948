#pragma once

#include "models/focus_config.h"
#include "models/theme_mode.h"
#include "services/platform/notification_types.h"
#include "settings_groups.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class AppState;
class BusySpinner;
class FocusTimerState;
class SegmentedChoice;

// "外观": the full-width segmented control 系统 / 浅色 / 深色 showing the current theme mode.
class ThemeModeTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeModeTile)
public:
    ThemeModeTile(ThemeMode mode, std::function<void(ThemeMode)> onChanged, QWidget* parent = nullptr);

    void setMode(ThemeMode mode);
    SegmentedChoice* choice() const { return m_choice; }

private:
    SegmentedChoice* m_choice;
    std::function<void(ThemeMode)> m_onChanged;
};

// "提醒自检": asks the notification service when made and whenever the app comes back to the front, and
// shows what it answered; a tap explains the answer in a bar.
class ReminderHealthTile final : public SettingsTile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderHealthTile)
public:
    static constexpr const char* kAdvice = "重启一次应用即可恢复；反复出现请反馈给我们";

    explicit ReminderHealthTile(QWidget* parent = nullptr);

    const std::optional<ReminderHealth>& health() const { return m_health; }
    // Healthy while ready, and while no answer has come yet.
    bool healthy() const { return !m_health || m_health->ready; }
    // Starts a check; the answer arrives after the current event.
    void check();

private:
    void refresh();
    void onTap();

    std::optional<ReminderHealth> m_health;
    QLabel* m_advice;
};

// "专注计时": the timer's settings in one line; redrawn only when those settings change.
class FocusSettingsTile final : public SettingsTile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusSettingsTile)
public:
    explicit FocusSettingsTile(FocusTimerState* timer, QWidget* parent = nullptr);

    static QString subtitleFor(const FocusConfig& config);

private:
    void refresh();

    QPointer<FocusTimerState> m_timer;
    std::optional<FocusConfig> m_shown;
};

// "检查更新": one check at a time, with a small ring while it runs.
class CheckUpdateTile final : public SettingsTile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckUpdateTile)
public:
    explicit CheckUpdateTile(const QString& version, QWidget* parent = nullptr);

    bool checking() const { return m_checking; }
    QCoro::Task<void> runCheck();

private:
    void setChecking(bool checking);

    bool m_checking = false;
    BusySpinner* m_spinner;
};

// "回收站": how many entries wait there and the auto-clean period; a tap opens the trash page.
class TrashEntryTile final : public SettingsTile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashEntryTile)
public:
    explicit TrashEntryTile(AppState& state, QWidget* parent = nullptr);

    static QString subtitleFor(qsizetype entries, std::optional<int> autoCleanDays);

private:
    void refresh();

    QPointer<AppState> m_state;
};
