#pragma once

#include "kit/paint/poster_parts.h"
#include "kit/sheets/poster_dialog.h"
#include "lookback/day_timeline.h"

#include <QCoroTask>

// The poster of one day: 320 wide on a diagonal gradient of the theme's primary colour, the date, the
// summary, the first 12 entries (还有 N 件 after them), the quote and the closing line.
class TimelinePosterCard final : public PosterCardSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelinePosterCard)
public:
    static constexpr int kMaxLines = 12;
    TimelinePosterCard(const DayTimeline& timeline, const QString& title, const QString& quote,
                       QWidget* parent = nullptr);

    // The entry lines' titles, in order.
    const QStringList& lineTitles() const { return m_lineTitles; }
    // "还有 N 件", empty when every entry has its line.
    const QString& moreText() const { return m_moreText; }
    // The quote line as shown, empty without one.
    const QString& quoteText() const { return m_quoteText; }

private:
    QWidget* entryLine(const TimelineEntry& entry);

    QStringList m_lineTitles;
    QString m_moreText;
    QString m_quoteText;
};

// The primary colour with its HSL lightness lowered by 0.25, kept within 0.08..1.
QColor timelinePosterGradientEnd(const QColor& primary);

// Saves as "今天的Plindo" whatever the day.
class TimelinePosterDialog final : public PosterDialogFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelinePosterDialog)
public:
    TimelinePosterDialog(QWidget* context, const DayTimeline& timeline, const QString& title, const QString& quote);
};

// Opens the poster over the window of `context`; completes when it closes.
QCoro::Task<void> showTimelinePoster(QWidget* context, DayTimeline timeline, QString title, QString quote);
