#pragma once

#include "models/checkin_prefs.h"
#include "settings_groups.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class AppState;
class AppSwitch;
class CheckinState;
class CollapsibleSettingsGroup;
class DayStartTile;
class QPushButton;
class SheetListRow;

// One row of an option sheet.
struct SettingsOption {
    QString label;
    QString detail;
};

// The option sheet's content: the title, the description and one row per option with its radio mark.
class OptionSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionSheet)
public:
    OptionSheet(const QString& title, const QString& description, const QList<SettingsOption>& options, int current,
                std::function<void(int index)> onChosen, QWidget* parent = nullptr);

    QList<SheetListRow*> rows() const { return m_rows; }
    int current() const { return m_current; }

private:
    QList<SheetListRow*> m_rows;
    int m_current;
};

// The check-in group of the settings page: the tab switch, the days style and celebration pickers, the
// haptics and done-collapsed switches (all stored through the central state at once, without a message),
// and the day start held by the check-in service. The tiles follow the central state.
class CheckinSettingsTiles final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinSettingsTiles)
public:
    // Fills the group; owned by it.
    CheckinSettingsTiles(CollapsibleSettingsGroup* group, AppState* state, CheckinState* checkins);

    static QList<SettingsOption> daysStyleOptions();
    static QList<SettingsOption> celebrationOptions();

    // The index of the option tapped; none when the sheet was dismissed.
    static QCoro::Task<std::optional<int>> _pickOption(QWidget* page, QString title, QString description,
                                                       QList<SettingsOption> options, int current);
    QCoro::Task<void> _pickCheckinDaysStyle();
    QCoro::Task<void> _pickCheckinCelebration();

    SettingsTile* tabTile() const { return m_tab; }
    AppSwitch* tabSwitch() const { return m_tabSwitch; }
    SettingsTile* daysStyleTile() const { return m_daysStyle; }
    SettingsTile* celebrationTile() const { return m_celebration; }
    AppSwitch* hapticsSwitch() const { return m_hapticsSwitch; }
    AppSwitch* doneCollapsedSwitch() const { return m_doneSwitch; }
    DayStartTile* dayStartTile() const { return m_dayStart; }

private:
    SettingsTile* switchTile(SettingsIcon icon, const QString& title, const QString& subtitle, AppSwitch*& toggle,
                             void (AppState::*setter)(bool), bool (AppState::*getter)() const);
    void refresh();

    QPointer<CollapsibleSettingsGroup> m_group;
    QPointer<AppState> m_state;
    SettingsTile* m_tab = nullptr;
    AppSwitch* m_tabSwitch = nullptr;
    SettingsTile* m_daysStyle = nullptr;
    SettingsTile* m_celebration = nullptr;
    AppSwitch* m_hapticsSwitch = nullptr;
    AppSwitch* m_doneSwitch = nullptr;
    DayStartTile* m_dayStart = nullptr;
};

// The 13 chips of the day start, 00:00 to 06:00 every 30 minutes; a chip closes the sheet with its minute.
class DayStartSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayStartSheet)
public:
    static constexpr int kChoices = 13;
    static constexpr int kStepMinutes = 30;

    DayStartSheet(int current, std::function<void(int minute)> onChosen, QWidget* parent = nullptr);

    static QString chipText(int minute);
    QList<QPushButton*> chips() const { return m_chips; }

private:
    QList<QPushButton*> m_chips;
};

// "一天的开始时间": the day start of the check-in state; a tap opens the sheet and sends a changed minute to
// the service. The tile follows the check-in state.
class DayStartTile final : public SettingsTile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayStartTile)
public:
    explicit DayStartTile(CheckinState* checkins, QWidget* parent = nullptr);

    static QString subtitleFor(int minute);
    // The bar after a saved change.
    static QString savedText(int minute);
    int shownMinute() const { return m_shown; }
    QCoro::Task<void> _pick();

private:
    void refresh();

    QPointer<CheckinState> m_checkins;
    int m_shown = 0;
};
