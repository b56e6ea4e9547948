#pragma once

#include "models/routine.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTime>
#include <QWidget>
#include <array>
#include <optional>

class AppSheet;
class AppState;
class PlanSourceLine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedChoice;

// The one form a routine is created or changed in: title, repetition, weekdays or month day, time, reminder
// lead and default quadrant. For a routine of a wish plan it shows where it came from; the central state
// tells the plan about the edit. Hidden pickers keep their values and are saved as they stand.
class RoutineEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutineEditor)
public:
    static constexpr std::array<int, 7> kLeadMinutes{0, 5, 15, 30, 60, 120, 1440};

    // sheet may be null (then saving does not close anything).
    RoutineEditor(AppState& state, std::optional<Routine> existing, AppSheet* sheet, QWidget* parent = nullptr);

    static QString leadLabel(int minutes);

    RecurrenceType recurrence() const { return m_recurrence; }
    // In the order chosen.
    QList<int> weekdays() const { return m_weekdays; }
    int monthDay() const { return m_monthDay; }
    QTime time() const { return m_time; }
    int lead() const { return m_lead; }
    Quadrant quadrant() const { return m_quadrant; }
    QString errorText() const { return m_error; }

    QLabel* heading() const { return m_heading; }
    PlanSourceLine* sourceLine() const { return m_source; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* titleError() const { return m_titleError; }
    SegmentedChoice* recurrenceChoice() const { return m_recurrenceChoice; }
    QWidget* weekdayRow() const { return m_weekdayRow; }
    QPushButton* weekdayChip(int weekday) const;
    QWidget* monthRow() const { return m_monthRow; }
    QComboBox* monthDayBox() const { return m_monthDayBox; }
    QPushButton* timeRow() const { return m_timeRow; }
    QLabel* timeValue() const { return m_timeValue; }
    QPushButton* leadChip(int minutes) const;
    QPushButton* quadrantChip(Quadrant quadrant) const;
    QPushButton* saveButton() const { return m_save; }

    void setTime(QTime time);
    void _save();

private:
    void buildSchedule(class QVBoxLayout* column);
    void buildChips(QVBoxLayout* column);
    void refresh();
    QCoro::Task<void> pickTime();

    QPointer<AppState> m_state;
    std::optional<Routine> m_existing;
    AppSheet* m_sheet;

    RecurrenceType m_recurrence = RecurrenceType::weekly;
    QList<int> m_weekdays{1};
    int m_monthDay = 1;
    QTime m_time{9, 0};
    int m_lead = 0;
    Quadrant m_quadrant = Quadrant::importantNotUrgent;
    QString m_error;

    QLabel* m_heading = nullptr;
    PlanSourceLine* m_source = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    SegmentedChoice* m_recurrenceChoice = nullptr;
    QWidget* m_weekdayRow = nullptr;
    QList<QPushButton*> m_weekdayChips;
    QWidget* m_monthRow = nullptr;
    QComboBox* m_monthDayBox = nullptr;
    QPushButton* m_timeRow = nullptr;
    QLabel* m_timeValue = nullptr;
    QList<QPushButton*> m_leadChips;
    QList<QPushButton*> m_quadrantChips;
    QPushButton* m_save = nullptr;
};

// Opens the routine editor in the app's editor sheet, for `existing` or a new routine; completes when the
// sheet closes (a save goes on in the background).
QCoro::Task<void> showRoutineEditor(QWidget* context, AppState& state, std::optional<Routine> existing = std::nullopt);
