#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QWidget>

class QToolButton;

// One day of the week strip: 周 and the weekday character, the day of the month in a small circle (filled
// when selected, outlined for today) and a dot under a marked day. A future day is dimmed and not tappable.
class WeekDayCell final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeekDayCell)
public:
    WeekDayCell(QDate date, bool selected, bool isToday, bool future, bool marked, QWidget* parent = nullptr);
    QDate date() const { return m_date; }
    bool isSelected() const { return m_selected; }
    bool isMarked() const { return m_marked; }
    bool isFuture() const { return m_future; }
    QSize sizeHint() const override { return {44, 66}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_date;
    bool m_selected;
    bool m_today;
    bool m_future;
    bool m_marked;
};

// The week of the selected day, Monday to Sunday, between "上一周" and "下一周".
class TimelineWeekStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelineWeekStrip)
public:
    // `marks` holds one flag per day from `weekStart` on.
    TimelineWeekStrip(QDate weekStart, QDate selected, QDate today, const QList<bool>& marks,
                      QWidget* parent = nullptr);
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    const QList<WeekDayCell*>& cells() const { return m_cells; }

signals:
    void daySelected(QDate day);
    void previousWeek();
    void nextWeek();

private:
    QToolButton* m_previous;
    QToolButton* m_next;
    QList<WeekDayCell*> m_cells;
};

// 一 .. 日 for weekday 1 (Monday) .. 7.
QString weekdayCharacter(int weekday);
