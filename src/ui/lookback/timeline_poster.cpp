/*
 * Lays out one day's timeline as a poster and shows it in a dialog. showTimelinePoster() creates
 * the dialog, which creates the card; the card builds all its lines from top to bottom in its
 * constructor and closes with finishLayout(), so new content belongs before that call. Colours are
 * taken from the theme at that moment and stay fixed.
 */
#include "timeline_poster.h"

#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"
#include "timeline_week_strip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A small round dot beside an entry line.
class PosterDot final : public QWidget {
public:
    PosterDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

} // namespace

// Darkens the colour for the far end of the gradient by lowering its HSL lightness by 0.25, but
// not below 0.08: 0.5 becomes 0.25, while 0.2 becomes 0.08. Hue, saturation and alpha stay the
// same.
QColor timelinePosterGradientEnd(const QColor& primary)
{
    const QColor hsl = primary.toHsl();
    const double lightness = std::clamp(double(hsl.lightnessF()) - 0.25, 0.08, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF()).toRgb();
}

TimelinePosterCard::TimelinePosterCard(const DayTimeline& timeline, const QString& title, const QString& quote,
                                       QWidget* parent)
    : PosterCardSurface(320, QMargins(24, 26, 24, 20), currentTheme().scheme.primary,
                        timelinePosterGradientEnd(currentTheme().scheme.primary), parent)
{
    QVBoxLayout* c = column();
    // The texts are created without a parent; adding them to the layout gives them one, and with
    // it an owner.
    c->addWidget(new PosterText(QStringLiteral("Plindo · ") + title, posterStyle(12, 400, 1.4, 0.5), posterWhite(0.75)));
    c->addSpacing(8);
    const QDate day = timeline.day.date();
    c->addWidget(new PosterText(QStringLiteral("%1月%2日 · 周").arg(day.month()).arg(day.day()) +
                                    weekdayCharacter(day.dayOfWeek()),
                                posterStyle(26, 800, 1.2), Qt::white));
    c->addSpacing(6);
    auto* summary = new PosterText(timeline.summary(), posterStyle(13, 500), posterWhite(0.9), 2);
    summary->setObjectName(QStringLiteral("posterSummary"));
    summary->setBreakOnlyAt(QStringLiteral(" · "));
    c->addWidget(summary);
    c->addSpacing(16);
    const qsizetype shown = std::min<qsizetype>(timeline.entries.size(), kMaxLines);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            c->addSpacing(7);
        c->addWidget(entryLine(timeline.entries.at(i)));
    }
    // With exactly kMaxLines entries no extra line appears; three more than that give 还有 3 件.
    // Otherwise m_moreText keeps its initial value.
    if (timeline.entries.size() > kMaxLines) {
        m_moreText = QStringLiteral("还有 %1 件").arg(timeline.entries.size() - kMaxLines);
        c->addSpacing(8);
        c->addWidget(new PosterText(m_moreText, posterStyle(11.5), posterWhite(0.7)));
    }
    // A quote made only of spaces counts as none, so neither the quote marks nor the gap above
    // them are drawn.
    const QString trimmedQuote = quote.trimmed();
    if (!trimmedQuote.isEmpty()) {
        m_quoteText = QStringLiteral("「") + trimmedQuote + QStringLiteral("」");
        c->addSpacing(16);
        c->addWidget(new PosterText(m_quoteText, posterStyle(12.5, 400, 1.5), posterWhite(0.85), 3));
    }
    c->addSpacing(18);
    c->addWidget(new PosterRule(posterWhite(0.38)));
    c->addSpacing(10);
    c->addWidget(new PosterText(QStringLiteral("人生只有 Once，每一刻都算数"), posterStyle(11), posterWhite(0.7)));
    finishLayout();
}

// Records the title as it builds the row, so m_lineTitles lists just the entries drawn, in their
// order, without those covered by the "more" line.
QWidget* TimelinePosterCard::entryLine(const TimelineEntry& entry)
{
    m_lineTitles << entry.title;
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    TextStyle timeStyle = posterStyle(12, 500);
    // Equal-width digits and the fixed 40 px column keep the dots and titles aligned from row to
    // row.
    timeStyle.tabularFigures = true;
    auto* time = new PosterText(timelineHm(entry.time), timeStyle, posterWhite(0.8));
    time->setFixedWidth(40);
    row->addWidget(time);
    // Check-ins get a fully white dot; other kinds get a fainter one at 0.6.
    row->addWidget(new PosterDot(posterWhite(entry.kind == TimelineKind::checkin ? 1.0 : 0.6), line), 0,
                   Qt::AlignVCenter);
    row->addWidget(new PosterText(entry.title, posterStyle(12.5), Qt::white), 1);
    return line;
}

TimelinePosterDialog::TimelinePosterDialog(QWidget* context, const DayTimeline& timeline, const QString& title,
                                           const QString& quote)
    : PosterDialogFrame(context, new TimelinePosterCard(timeline, title, quote), QStringLiteral("今天的Plindo"),
                        SaveKind::report)
{
}

// The arguments are taken by value because a coroutine can outlive the caller's temporaries once
// it suspends. It resumes when the overlay reports its result, which is not used here.
QCoro::Task<void> showTimelinePoster(QWidget* context, DayTimeline timeline, QString title, QString quote)
{
    auto* dialog = new TimelinePosterDialog(context, timeline, title, quote);
    co_await overlayResult(dialog);
}
