#pragma once

#include "models/special_day.h"

#include <QWidget>

class QLabel;

// The words of the Moments tab's special days, computed for a moment.
namespace MomentsDayTexts {

struct Featured {
    QString heading;
    QString line;
    QString big;     // the count, or "就是今天"
    QString unit;    // "天", empty for today
    bool today = false;
};
// An anniversary with a known year counts the days since ("始于 … · 已"); a passed one-off day the days
// since it passed ("… · 已过去"); any other day the days until its next occurrence.
Featured featured(const SpecialDay& day, const DateTime& now);
QString tileSubtitle(const SpecialDay& day, const DateTime& now);
QString fullDate(QDate date);

} // namespace MomentsDayTexts

// The pinned (else nearest) special day, large: a gradient of the day's colour while the life card is not
// set up, a flat tint of it once it is. A click opens the day.
class FeaturedDayCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeaturedDayCard)
public:
    FeaturedDayCard(const SpecialDay& day, bool gradient, const DateTime& now, QWidget* parent = nullptr);

    const QString& dayId() const { return m_id; }
    bool isGradient() const { return m_gradient; }
    const MomentsDayTexts::Featured& texts() const { return m_texts; }
    QColor dayColor() const { return m_color; }

signals:
    void clicked(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_id;
    bool m_gradient;
    QColor m_color;
    MomentsDayTexts::Featured m_texts;
};

// One special day as a row card: the kind icon on a round tint, the title with its relation tag and pin,
// the date line, and the days to go (or "就是今天", or how long ago a one-off day passed).
class SpecialDayTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpecialDayTile)
public:
    SpecialDayTile(const SpecialDay& day, const DateTime& now, QWidget* parent = nullptr);

    const QString& dayId() const { return m_id; }
    QString subtitle() const;
    // The trailing text: the count, "就是今天" or "已过去 N 天".
    QString trailing() const { return m_trailing; }
    bool showsTodayPill() const { return m_todayPill; }
    QString relationTag() const { return m_relation; }

signals:
    void clicked(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_id;
    QLabel* m_subtitle = nullptr;
    QString m_trailing;
    bool m_todayPill = false;
    QString m_relation;
};

// A special day's kind as an icon: a cake, a heart, an hourglass.
QPixmap specialDayKindPixmap(SpecialDayKind kind, const QColor& color, int size);
