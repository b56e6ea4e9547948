#pragma once

#include "models/enums.h"

#include <QAbstractButton>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QWidget>

class QLabel;

// A tappable card leading to another page: the annual report's dark card with its gold star, or the
// day timeline's plain card with the ruler; a title, a line and a chevron.
class ReviewEntryCard final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewEntryCard)
public:
    enum class Look { annual, timeline };
    ReviewEntryCard(Look look, const QString& title, const QString& line, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QSize sizeHint() const override { return {320, 76}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_title;
    QString m_line;
};

// One overview figure: icon, value and label; a value of 0 draws muted. A card that leads somewhere shows
// a chevron and can be tapped.
class ReviewOverviewCard final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewOverviewCard)
public:
    enum class Glyph { streak, todayDone, todayFocus, weekFocus, weekDone, projects };
    ReviewOverviewCard(const QString& label, const QString& value, bool muted, const QColor& color, Glyph glyph,
                       bool leads, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    bool isMuted() const { return m_muted; }
    bool leads() const { return m_leads; }
    QSize sizeHint() const override { return {160, 104}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    bool m_muted;
    QColor m_color;
    Glyph m_glyph;
    bool m_leads;
};

// Seven bars of completions per day: the count above (none at 0), the bar and 周X below; today's bar in the
// primary colour, the others at 45 %.
class ReviewTrendChart final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewTrendChart)
public:
    struct Bar {
        int count = 0;
        QDate date;
        double height = 4;
        bool today = false;
    };
    ReviewTrendChart(const QList<std::pair<int, QDate>>& days, QDate today, QWidget* parent = nullptr);
    const QList<Bar>& bars() const { return m_bars; }
    QSize sizeHint() const override { return {320, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Bar> m_bars;
};

// A label with "done / total · p%" (or 暂无安排) and a progress bar under them.
class ReviewCompletionBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewCompletionBar)
public:
    ReviewCompletionBar(const QString& label, int done, int total, QWidget* parent = nullptr);
    QString label() const;
    QString figures() const;
    double fraction() const { return m_fraction; }

private:
    QLabel* m_label;
    QLabel* m_figures;
    double m_fraction;
};

// The open leaf items per quadrant: a labelled bar and the count for each of the five.
class ReviewQuadrantChart final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewQuadrantChart)
public:
    explicit ReviewQuadrantChart(const QMap<Quadrant, int>& counts, QWidget* parent = nullptr);
    // Per quadrant in order: its fill fraction.
    const QList<double>& fractions() const { return m_fractions; }

private:
    QList<double> m_fractions;
};
