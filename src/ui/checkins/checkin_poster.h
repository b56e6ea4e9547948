#pragma once

#include "checkins/checkin_poster_data.h"
#include "kit/paint/poster_parts.h"
#include "kit/sheets/poster_dialog.h"
#include "models/checkin.h"
#include "models/checkin_prefs.h"

#include <QCoroTask>
#include <QDate>
#include <QSet>
#include <optional>

// The colour of a goal's poster (its ARGB colour, the theme's primary colour for 0) and its shade: HSL
// lightness 0.22 lower, held within 0.08 to 1.
struct CheckinPosterColors {
    QColor goal;
    QColor shade;
};
CheckinPosterColors checkinPosterColors(qint64 colorValue);

// The days of a month as dots 13 across, wrapping, 5 apart both ways: solid white for a check-in, faint
// for the rest; today's dot has a white ring.
class PosterDayDots final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterDayDots)
public:
    PosterDayDots(int days, QSet<int> marked, std::optional<int> today, QWidget* parent = nullptr);

    int dayCount() const { return m_days; }
    const QSet<int>& marked() const { return m_marked; }
    std::optional<int> todayDay() const { return m_today; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int perRow(int width) const;

    int m_days;
    QSet<int> m_marked;
    std::optional<int> m_today;
};

// The goal's icon on a light square: its emoji, or a white flag when it has none.
class PosterBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterBadge)
public:
    explicit PosterBadge(const QString& icon, QWidget* parent = nullptr);
    const QString& icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};

// The personal check-in poster: one goal's month, 320 wide, on the goal colour's gradient.
class PosterCard final : public PosterCardSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterCard)
public:
    // `today` is the clock's calendar date.
    PosterCard(CheckinDaysStyle style, const CheckinGoal& goal, const QString& month, const QStringList& monthDays,
               QDate today, QWidget* parent = nullptr);

    const PosterDays& days() const { return m_days; }
    const PosterMonth& shownMonth() const { return m_month; }
    PosterDayDots* dots() const { return m_dots; }

private:
    PosterDays m_days;
    PosterMonth m_month;
    PosterDayDots* m_dots = nullptr;
};

// The personal poster's dialog; saves as "打卡海报".
class PosterDialog final : public PosterDialogFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterDialog)
public:
    PosterDialog(QWidget* context, CheckinDaysStyle style, const CheckinGoal& goal, const QString& month,
                 const QStringList& monthDays, QDate today);
};

// Shows the poster of `goal` for `month` ("yyyy-MM") with the user's own check-in days of it; completes when
// the dialog closes. `today` defaults to the clock's calendar date.
QCoro::Task<void> showCheckinPosterDialog(QWidget* context, CheckinDaysStyle style, CheckinGoal goal, QString month,
                                          QStringList monthDays, QDate today = {});
