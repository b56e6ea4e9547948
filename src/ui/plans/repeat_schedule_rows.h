#pragma once

#include "models/enums.h"

#include <QCoroTask>
#include <QList>
#include <QTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class SegmentedChoice;

// A full-width row that opens a picker: icon (the label named "rowIcon"), title, and `value` on the right.
QPushButton* pickerRow(const QString& title, QLabel*& value, QWidget* parent);

// How often and when a repeating task comes back: every day, every week on the chosen weekdays (at least one
// stays chosen) or every month on one day, and the time of day from the wheel picker. Rows that do not apply
// are hidden and keep their values.
class RepeatScheduleRows final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepeatScheduleRows)
public:
    // `monthWords` stand before and after the month-day box ("每月" … "号").
    RepeatScheduleRows(RecurrenceType recurrence, const QList<int>& weekdays, int monthDay, QTime time,
                       const std::pair<QString, QString>& monthWords, QWidget* parent = nullptr);

    RecurrenceType recurrence() const { return m_recurrence; }
    // In the order chosen.
    QList<int> weekdays() const { return m_weekdays; }
    void setWeekdays(const QList<int>& weekdays);
    // As given until a day is picked; the box shows it clamped to 1..31.
    int monthDay() const { return m_monthDay; }
    QTime time() const { return m_time; }
    // Kept to the minute; an invalid time changes nothing.
    void setTime(QTime time);

    SegmentedChoice* recurrenceChoice() const { return m_recurrenceChoice; }
    QWidget* weekdayRow() const { return m_weekdayRow; }
    QPushButton* weekdayChip(int weekday) const;
    QWidget* monthRow() const { return m_monthRow; }
    QComboBox* monthDayBox() const { return m_monthDayBox; }
    QPushButton* timeRow() const { return m_timeRow; }
    QLabel* timeValue() const { return m_timeValue; }

private:
    void buildWeekdayRow();
    void buildMonthRow(const std::pair<QString, QString>& words);
    void refresh();
    QCoro::Task<void> pickTime();

    RecurrenceType m_recurrence;
    QList<int> m_weekdays;
    int m_monthDay;
    QTime m_time;

    SegmentedChoice* m_recurrenceChoice = nullptr;
    QWidget* m_weekdayRow = nullptr;
    QList<QPushButton*> m_weekdayChips;
    QWidget* m_monthRow = nullptr;
    QComboBox* m_monthDayBox = nullptr;
    QPushButton* m_timeRow = nullptr;
    QLabel* m_timeValue = nullptr;
};
