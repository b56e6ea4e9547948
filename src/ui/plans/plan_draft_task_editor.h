#pragma once

#include "models/plan_draft.h"
#include "models/wish_plan_parts.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class AppSheet;
class FieldErrorLine;
class QLabel;
class QLineEdit;
class QPushButton;
class RepeatScheduleRows;

// The content of the editor sheet for one task of a plan draft before adoption: title, and for a routine task
// how often, when and how long; for an item task the day within its phase. The values are taken from the task
// at the start and written back only by a successful save, which closes the sheet with true. Key, kind, phase
// and milestone flag never change here.
class PlanDraftTaskEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanDraftTaskEditor)
public:
    static constexpr int kTitleMaxLength = 40;

    // sheet may be null (then saving only writes the task).
    PlanDraftTaskEditor(PlanDraftTask task, PlanPhase phase, bool isNew, AppSheet* sheet, QWidget* parent = nullptr);

    // The fixed minutes offered, plus the chosen value when it is another one above 0, ascending.
    static QList<int> minuteChoices(int minutes);
    // "3月7日 周五".
    static QString dateText(QDate date);

    // The task as last saved (as given until then).
    const PlanDraftTask& task() const { return m_task; }
    // Called with the task after each successful save, before the sheet closes.
    std::function<void(const PlanDraftTask&)> onSaved;

    // The values being edited; weekdays ascending (routine tasks only).
    QList<int> weekdays() const;
    int minutes() const { return m_minutes; }
    QDate date() const { return m_date; }
    QString errorText() const;

    QLabel* heading() const { return m_heading; }
    QLabel* phaseLine() const { return m_phaseLine; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* titleError() const;
    // Routine tasks only (null for item tasks).
    RepeatScheduleRows* schedule() const { return m_schedule; }
    // The chip of n minutes, null when n is not offered now.
    QPushButton* minuteChip(int minutes) const;
    QList<int> offeredMinutes() const { return m_offered; }
    // Item tasks only.
    QPushButton* dateRow() const { return m_dateRow; }
    QLabel* dateValue() const { return m_dateValue; }
    QPushButton* saveButton() const { return m_save; }

    void chooseMinutes(int minutes);
    void _save();
    // What the date picker brings back (the date row opens it).
    void setDate(QDate date);

private:
    QWidget* buildRoutinePart();
    QWidget* buildItemPart();
    void rebuildMinuteChips();
    void refresh();
    QCoro::Task<void> pickDate();

    PlanDraftTask m_task;
    PlanPhase m_phase;
    bool m_isNew;
    AppSheet* m_sheet;

    int m_minutes;
    QDate m_date;
    QList<int> m_offered;

    QLabel* m_heading = nullptr;
    QLabel* m_phaseLine = nullptr;
    QLineEdit* m_title = nullptr;
    FieldErrorLine* m_titleError = nullptr;
    RepeatScheduleRows* m_schedule = nullptr;
    QWidget* m_minuteBox = nullptr;
    QList<QPushButton*> m_minuteChips;
    QPushButton* m_dateRow = nullptr;
    QLabel* m_dateValue = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the editor in the app's editor sheet. The saved task, or none when the sheet was closed otherwise (the
// caller's task then stays as it was).
QCoro::Task<std::optional<PlanDraftTask>> showPlanDraftTaskEditor(QWidget* context, PlanDraftTask task,
                                                                  PlanPhase phase, bool isNew);
