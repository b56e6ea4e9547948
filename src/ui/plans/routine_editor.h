#pragma once

#include "models/routine.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class AppSheet;
class FieldErrorLine;
class AppState;
class PlanSourceLine;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RepeatScheduleRows;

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

    int lead() const { return m_lead; }
    Quadrant quadrant() const { return m_quadrant; }
    QString errorText() const;

    QLabel* heading() const { return m_heading; }
    PlanSourceLine* sourceLine() const { return m_source; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* titleError() const;
    // Repetition, weekdays or month day, and time.
    RepeatScheduleRows* schedule() const { return m_schedule; }
    QPushButton* leadChip(int minutes) const;
    QPushButton* quadrantChip(Quadrant quadrant) const;
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<void> _save();

private:
    void buildChips(QVBoxLayout* column);
    void refresh();

    QPointer<AppState> m_state;
    std::optional<Routine> m_existing;
    AppSheet* m_sheet;

    int m_lead = 0;
    Quadrant m_quadrant = Quadrant::importantNotUrgent;
    bool m_saving = false;

    QLabel* m_heading = nullptr;
    PlanSourceLine* m_source = nullptr;
    QLineEdit* m_title = nullptr;
    FieldErrorLine* m_titleError = nullptr;
    RepeatScheduleRows* m_schedule = nullptr;
    QList<QPushButton*> m_leadChips;
    QList<QPushButton*> m_quadrantChips;
    QPushButton* m_save = nullptr;
};

// Opens the routine editor in the app's editor sheet, for `existing` or a new routine; completes when the
// sheet closes (a save goes on in the background).
QCoro::Task<void> showRoutineEditor(QWidget* context, AppState& state, std::optional<Routine> existing = std::nullopt);
