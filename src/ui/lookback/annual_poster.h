#pragma once

#include "kit/paint/poster_parts.h"
#include "kit/sheets/poster_dialog.h"
#include "models/checkin_stats.h"

#include <QCoroTask>
#include <QDate>
#include <optional>

class AnnualMonthBars;

struct AnnualPosterData {
    int year = 0;
    std::optional<CheckinAnnual> annual; // absent: the check-in figures read "—"
    int done = 0;
    int focusMinutes = 0;
    int achieved = 0;
};

// The year's poster: 320 wide on the report's dark gradient; the year in gold, six figures, the months'
// slim bars and the closing line with the date of rendering.
class AnnualPosterCard final : public PosterCardSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualPosterCard)
public:
    // `today` is the calendar date the footer shows.
    AnnualPosterCard(const AnnualPosterData& data, QDate today, QWidget* parent = nullptr);
    const AnnualPosterData& data() const { return m_data; }
    // Caption → value of the six figures.
    const QList<std::pair<QString, QString>>& figures() const { return m_figures; }
    AnnualMonthBars* monthBars() const { return m_bars; }

private:
    AnnualPosterData m_data;
    QList<std::pair<QString, QString>> m_figures;
    AnnualMonthBars* m_bars = nullptr;
};

// Saves as "年度报告_" + the year.
class AnnualPosterDialog final : public PosterDialogFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualPosterDialog)
public:
    AnnualPosterDialog(QWidget* context, const AnnualPosterData& data, QDate today);
};

// Opens the poster over the window of `context`; completes when it closes. `today` defaults to the clock's
// calendar date.
QCoro::Task<void> showAnnualPoster(QWidget* context, AnnualPosterData data, QDate today = {});
