#pragma once

#include "focus/focus_statistics.h"
#include "kit/paint/poster_parts.h"
#include "kit/sheets/poster_dialog.h"

#include <QCoroTask>
#include <QDate>

class PosterBar;

// The focus statistics poster: a dark card, 320 wide, summing up the focus of one period.
class FocusPosterCard final : public PosterCardSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusPosterCard)
public:
    // `today` is the calendar date the footer shows (the clock's date, not the logical day).
    FocusPosterCard(const FocusPosterData& data, QDate today, QWidget* parent = nullptr);

    const FocusPosterData& data() const { return m_data; }
    // The bars of the top targets, in their order.
    const QList<PosterBar*>& targetBars() const { return m_bars; }

private:
    QWidget* figure(const QString& value, const QString& caption);
    QWidget* targetRow(const FocusBucket& target, int firstMinutes);

    FocusPosterData m_data;
    QList<PosterBar*> m_bars;
};

// The average of "专注日均": minutes per active day to the nearest minute, halves away from zero; "0"
// without active days.
QString focusPosterDailyAverage(int minutes, int activeDays);

// The dialog of the focus poster; saves as "专注统计_" + the period label.
class FocusPosterDialog final : public PosterDialogFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusPosterDialog)
public:
    FocusPosterDialog(QWidget* context, const FocusPosterData& data, QDate today);
};

// Opens the poster over the window of `context`; completes when it closes. `today` defaults to the clock's
// calendar date.
QCoro::Task<void> showFocusPoster(QWidget* context, FocusPosterData data, QDate today = {});
