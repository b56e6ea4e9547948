#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

class ItemActionsPopup;
class QLabel;
class QPushButton;

// The card that replaces the quote footer once everything of today is done: the done mark, the count,
// the way to the review and the day's quote. A click opens the review.
class TodayAllDoneCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayAllDoneCard)
public:
    TodayAllDoneCard(int done, const QString& quote, QWidget* parent = nullptr);

    QString headline() const;
    QString quoteText() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_headline = nullptr;
    QLabel* m_quote = nullptr;
};

// The side column's four figures: done today, focus sessions, streak in days and overdue items.
class TodayStatsCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayStatsCard)
public:
    TodayStatsCard(int done, int focus, int streak, int overdue, QWidget* parent = nullptr);

    QStringList labels() const;
    QStringList values() const;
    // The colour of each column's icon.
    QList<QColor> iconColors() const { return m_colors; }

private:
    QList<QLabel*> m_labels;
    QList<QLabel*> m_values;
    QList<QColor> m_colors;
};

// The day's quote in corner brackets under the sections; a click opens the quote editor.
class TodayQuoteFooter final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayQuoteFooter)
public:
    explicit TodayQuoteFooter(const QString& quote, QWidget* parent = nullptr);

    QString text() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_text = nullptr;
};

// "逾期" in the error colour with the "全部挪到" menu: today (0) or tomorrow (1).
class TodayOverdueHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayOverdueHeader)
public:
    explicit TodayOverdueHeader(QWidget* parent = nullptr);

    QPushButton* moveButton() const { return m_move; }
    ItemActionsPopup* openMenu();

signals:
    void moveAllChosen(int dayOffset);

private:
    QPushButton* m_move = nullptr;
    QPointer<ItemActionsPopup> m_popup;
};

// Gives a label its text colour (the window's style sheet would override a palette alone).
void setTodayTextColor(QWidget* widget, const QColor& color);
// The text colour given by setTodayTextColor.
QColor todayTextColor(const QWidget* widget);
// A muted, tinted line of one text with a hint at the right, for places where a section has nothing.
QLabel* todayHintLabel(const QString& text, QWidget* parent = nullptr);
// "「quote」".
QString todayQuoted(const QString& quote);
