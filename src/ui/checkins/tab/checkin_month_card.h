#pragma once

#include <QDate>
#include <QMap>
#include <QWidget>
#include <optional>

struct CheckinCalendar;
class QLabel;
class QPushButton;
class QToolButton;

// A month of check-ins, Monday first: a circle per day filled with the primary colour (lighter for a
// single check-in), today ringed, later days faint. Cells are 1.35 times as wide as high.
class CheckinMonthGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMonthGrid)
public:
    explicit CheckinMonthGrid(QWidget* parent = nullptr);

    void setMonth(QDate month, const QMap<QString, int>& days, QDate today);
    QDate month() const { return m_month; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rowCount() const;
    QDate m_month;
    QMap<QString, int> m_days;
    QDate m_today;
};

// What the month card shows: the month, its calendar when loaded, the load state, the arrows' limits and
// the two streak figures, which do not depend on the month.
struct CheckinMonthCardView {
    QDate month;
    const CheckinCalendar* calendar = nullptr;
    bool loading = false;
    std::optional<QString> error;
    bool canGoBack = false;
    bool canGoForward = false;
    int bestCurrentStreak = 0;
    int bestStreak = 0;
    QDate today;
};

// The statistics page's "月历总览" card: month arrows, the grid (or a spinner, or the failure with "重试")
// and the month's and streak figures.
class CheckinMonthCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMonthCard)
public:
    explicit CheckinMonthCard(QWidget* parent = nullptr);

    void setView(const CheckinMonthCardView& view);

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QString monthLabel() const;
    CheckinMonthGrid* grid() const { return m_grid; }
    // The body in view: "grid", "loading" or "failed".
    QString bodyState() const;
    QString failureText() const;
    QPushButton* retryButton() const { return m_retry; }
    QStringList figures() const;

signals:
    void shiftRequested(int delta);
    void retryRequested();

private:
    void showBody(QWidget* body);

    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_label;
    CheckinMonthGrid* m_grid;
    QWidget* m_loading;
    QWidget* m_failed;
    QLabel* m_failure;
    QPushButton* m_retry;
    QList<QLabel*> m_figures;
    QWidget* m_shown = nullptr;
};
