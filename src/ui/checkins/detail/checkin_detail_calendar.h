#pragma once

#include <QColor>
#include <QDate>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// A month as a grid of 7 square columns under the weekday row, Monday first: a filled circle in the goal
// colour for each day with a check-in, a ring for today, muted numbers for the rest. While loading it
// draws only the faint numbers and takes no taps.
class CheckinDetailMonthGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailMonthGrid)
public:
    explicit CheckinDetailMonthGrid(QWidget* parent = nullptr);

    void setMonth(QDate firstDay, QSet<int> filled, std::optional<int> today, QColor color, bool loading);
    QDate firstDay() const { return m_first; }
    const QSet<int>& filled() const { return m_filled; }
    std::optional<int> today() const { return m_today; }
    bool isLoading() const { return m_loading; }
    // The cell of a day of the month, in widget coordinates.
    QRectF cellRect(int day) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void dayTapped(int day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int leading() const;
    int rows() const;
    double side() const;

    QDate m_first;
    QSet<int> m_filled;
    std::optional<int> m_today;
    QColor m_color;
    bool m_loading = false;
};

// What the calendar card shows.
struct CheckinDetailCalendarView {
    QString month; // the shown month, yyyy-MM
    // The viewed member's days, none while the shown month's detail has not arrived.
    std::optional<QSet<int>> filled;
    // Another member's name when the calendar shows that member's month.
    std::optional<QString> otherName;
    std::optional<int> today;
    QColor color;
    bool loading = false;
    bool isCurrentMonth = false;
};

// The detail page's "打卡月历": heading (or "<name> 的记录" with "看我的"), month arrows, weekday row and grid.
class CheckinDetailCalendar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailCalendar)
public:
    explicit CheckinDetailCalendar(const CheckinDetailCalendarView& view, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QPushButton* viewOwnLink() const { return m_viewOwn; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* monthLabel() const { return m_label; }
    CheckinDetailMonthGrid* grid() const { return m_grid; }

signals:
    void shiftRequested(int delta);
    void viewOwnRequested();
    void dayTapped(int day);

private:
    QLabel* m_heading = nullptr;
    QPushButton* m_viewOwn = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_label = nullptr;
    CheckinDetailMonthGrid* m_grid = nullptr;
};
