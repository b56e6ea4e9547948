#pragma once

#include "config/checkin_templates.h"
#include "models/checkin.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QWidget>
#include <array>
#include <optional>

class AppSheet;
class BusyButton;
class CheckinColorDot;
class CheckinIconChip;
class CheckinSharedNote;
class CheckinState;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedChoice;
class SwitchRow;

// The form of a check-in goal in the editor sheet: name, icon, colour, daily or weekly with weekdays, an
// optional time window, an optional reminder and sharing. Saving creates or updates the goal through the
// check-in state and closes the sheet with true; a failure keeps every input.
class CheckinEditorSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinEditorSheet)
public:
    static const std::array<quint32, 8> kPalette;
    static const QStringList kIcons;
    static const QStringList kWeekdayLabels;

    CheckinEditorSheet(CheckinState& state, std::optional<CheckinGoal> existing, std::optional<bool> forceShared,
                       std::optional<CheckinTemplate> fromTemplate, AppSheet* sheet, QWidget* parent = nullptr);

    // The form as it stands.
    const std::optional<QString>& icon() const { return m_icon; }
    qint64 color() const { return m_color; }
    CheckinFreq frequency() const { return m_freq; }
    QList<int> weekdays() const;
    bool windowOn() const { return m_windowOn; }
    QTime windowStart() const { return m_windowStart; }
    QTime windowEnd() const { return m_windowEnd; }
    bool reminderOn() const { return m_reminderOn; }
    QTime reminderTime() const { return m_reminderTime; }
    bool shared() const { return m_shared; }
    bool saving() const { return m_saving; }

    QLabel* heading() const { return m_heading; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* titleError() const { return m_titleError; }
    CheckinIconChip* iconChip(int index) const { return m_iconChips.at(index); }
    CheckinColorDot* colorDot(int index) const { return m_colorDots.at(index); }
    SegmentedChoice* frequencyChoice() const { return m_freqChoice; }
    QWidget* weekdayRow() const { return m_weekdayRow; }
    QPushButton* weekdayChip(int weekday) const { return m_weekdayChips.at(weekday - 1); }
    SwitchRow* windowRow() const { return m_windowRow; }
    QPushButton* windowStartButton() const { return m_windowStartButton; }
    QPushButton* windowEndButton() const { return m_windowEndButton; }
    SwitchRow* reminderRow() const { return m_reminderRow; }
    QPushButton* reminderButton() const { return m_reminderButton; }
    // The switch of a personal goal being edited; absent otherwise.
    SwitchRow* sharedRow() const { return m_sharedRow; }
    // The line of a circle; absent otherwise.
    CheckinSharedNote* sharedNote() const { return m_sharedNote; }
    BusyButton* saveButton() const { return m_save; }

    // The text of a time of day as the app's locale writes it.
    static QString timeText(QTime time);

    void _onSharedChanged(bool value);
    QCoro::Task<void> _save();

private:
    enum class TimeField { windowStart, windowEnd, reminder };

    void applyStartValues(const std::optional<CheckinTemplate>& fromTemplate);
    QWidget* buildIconRow();
    QWidget* buildColorRow();
    QWidget* buildWeekdayRow();
    QWidget* buildWindow();
    QWidget* buildReminder();
    QWidget* buildShared();
    QCoro::Task<void> pickTime(TimeField field);
    void setSaving(bool saving);
    void refresh();

    QPointer<CheckinState> m_state;
    std::optional<CheckinGoal> m_existing;
    std::optional<bool> m_forceShared;
    QPointer<AppSheet> m_sheet;

    std::optional<QString> m_icon;
    qint64 m_color = 0;
    CheckinFreq m_freq = CheckinFreq::daily;
    QSet<int> m_weekdays{1, 2, 3, 4, 5};
    bool m_windowOn = false;
    QTime m_windowStart{5, 0};
    QTime m_windowEnd{9, 0};
    bool m_reminderOn = false;
    QTime m_reminderTime{7, 0};
    bool m_shared = false;
    bool m_saving = false;

    QLabel* m_heading = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    QList<CheckinIconChip*> m_iconChips;
    QList<CheckinColorDot*> m_colorDots;
    SegmentedChoice* m_freqChoice = nullptr;
    QWidget* m_weekdayRow = nullptr;
    QList<QPushButton*> m_weekdayChips;
    SwitchRow* m_windowRow = nullptr;
    QWidget* m_windowButtons = nullptr;
    QPushButton* m_windowStartButton = nullptr;
    QPushButton* m_windowEndButton = nullptr;
    SwitchRow* m_reminderRow = nullptr;
    QPushButton* m_reminderButton = nullptr;
    SwitchRow* m_sharedRow = nullptr;
    CheckinSharedNote* m_sharedNote = nullptr;
    BusyButton* m_save = nullptr;
};

// Opens the goal editor: a new goal (personal, or a circle with `forceShared` true, possibly from a
// template) or the `existing` goal. True after a successful save; none when the sheet was closed otherwise.
QCoro::Task<std::optional<bool>> showCheckinEditorSheet(QWidget* context, CheckinState& state,
                                                        std::optional<CheckinGoal> existing = std::nullopt,
                                                        std::optional<bool> forceShared = std::nullopt,
                                                        std::optional<CheckinTemplate> fromTemplate = std::nullopt);
