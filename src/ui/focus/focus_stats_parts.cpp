/*
 * Turns focus statistics into bar data and supplies the widgets that the statistics cards are put
 * together from. focusTargetBars() and focusQuadrantBars() do the arithmetic and choose a tone;
 * the caller resolves the tone to a colour and gives both to FocusBarRow, which writes the figures
 * and paints the bar. The other widgets are filled in their constructors and report actions
 * through callbacks passed in. Many of the colours are read from the theme at construction, so a
 * theme change needs new widgets.
 */
#include "focus_stats_parts.h"

#include "focus/focus_format.h"
#include "focus/focus_session_draft.h"
#include "kit/controls/app_card.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/focus_session.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/time_hm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Targets that get a bar of their own; focusTargetBars() folds those after them into one more.
constexpr int kTargetBars = 8;

// HexArgb keeps the alpha channel in the style sheet colour; the default name() would drop it.
QString muted(const QColor& color)
{
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

// Kinds that are not one of the four quadrants give nullopt, which focusQuadrantBars() takes as
// the sign to use another tone.
std::optional<Quadrant> quadrantOf(FocusShareKind kind)
{
    switch (kind) {
    case FocusShareKind::importantUrgent:
        return Quadrant::importantUrgent;
    case FocusShareKind::importantNotUrgent:
        return Quadrant::importantNotUrgent;
    case FocusShareKind::notImportantUrgent:
        return Quadrant::notImportantUrgent;
    case FocusShareKind::notImportantNotUrgent:
        return Quadrant::notImportantNotUrgent;
    default:
        return std::nullopt;
    }
}

} // namespace

// 0.125 becomes 12.5 and rounds to 13. Each bar is rounded by itself, so the percentages need not
// add up to 100: three equal thirds show 33 each.
int focusSharePercent(double share)
{
    return int(std::lround(share * 100));
}

// Expects the buckets largest first, since the first one sets the full bar length. For 60, 30 and
// 30 minutes the fractions are 1, 0.5 and 0.5, while the shares of the total 120 are 0.5, 0.25 and
// 0.25.
QList<FocusStatBar> focusTargetBars(const QList<FocusBucket>& buckets)
{
    QList<FocusStatBar> out;
    if (buckets.isEmpty())
        return out;
    // Summed in 64 bits, as many int values together could overflow an int.
    qint64 total = 0;
    for (const FocusBucket& bucket : buckets)
        total += bucket.minutes;
    // At least 1, so a first bucket of zero minutes doesn't cause a division by zero. Being a
    // double, it also keeps the fraction below from being an integer division.
    const double max = std::max(1, buckets.first().minutes);
    const auto shareOf = [total](qint64 minutes) { return total == 0 ? 0.0 : double(minutes) / double(total); };
    for (qsizetype i = 0; i < buckets.size() && i < kTargetBars; ++i) {
        const FocusBucket& bucket = buckets.at(i);
        FocusStatBar bar;
        bar.title = bucket.title;
        bar.minutes = bucket.minutes;
        bar.fraction = bucket.minutes / max;
        bar.share = shareOf(bucket.minutes);
        // A bucket without a kind gets the neutral outline tone; a check-in also gets a tag, so it
        // doesn't rely on colour alone.
        if (!bucket.kind) {
            bar.tone = FocusStatBar::Tone::outline;
        } else if (*bucket.kind == FocusTargetKind::checkin) {
            bar.tone = FocusStatBar::Tone::tertiary;
            bar.tag = QStringLiteral("打卡");
        } else {
            bar.tone = FocusStatBar::Tone::primary;
        }
        out.append(bar);
    }
    // With 11 buckets, eight have their own bars and the ninth bar stands for the other 3. The
    // total above already includes them, so the shares still cover the whole period.
    if (buckets.size() > kTargetBars) {
        qint64 rest = 0;
        for (qsizetype i = kTargetBars; i < buckets.size(); ++i)
            rest += buckets.at(i).minutes;
        FocusStatBar bar;
        bar.title = QStringLiteral("其他 %1 项").arg(buckets.size() - kTargetBars);
        // Only the displayed minutes are capped to fit an int; the fraction and the share use the
        // full 64-bit sum.
        bar.minutes = int(std::min<qint64>(rest, INT_MAX));
        // The folded rest can be larger than the first bucket: 90 minutes against a maximum of 60
        // gives 1.5, which FocusBarRow clamps to a full bar when painting.
        bar.fraction = double(rest) / max;
        bar.share = shareOf(rest);
        bar.tone = FocusStatBar::Tone::outline;
        out.append(bar);
    }
    return out;
}

// Needs two passes, because the bars come in kind order and the largest value isn't known until
// all have been seen. With 30 and 90 minutes the fractions are 1/3 and 1, the shares 0.25 and
// 0.75.
QList<FocusStatBar> focusQuadrantBars(const QMap<FocusShareKind, int>& minutesByKind)
{
    QList<FocusStatBar> out;
    qint64 total = 0;
    int max = 1;
    for (auto it = minutesByKind.cbegin(); it != minutesByKind.cend(); ++it) {
        // Both passes skip the same entries, so a kind without time neither counts in the total
        // nor gets a bar.
        if (it.value() <= 0)
            continue;
        total += it.value();
        max = std::max(max, it.value());
    }
    for (auto it = minutesByKind.cbegin(); it != minutesByKind.cend(); ++it) { // QMap keeps the kind order
        if (it.value() <= 0)
            continue;
        FocusStatBar bar;
        bar.title = FocusShareKindInfo::label(it.key());
        bar.minutes = it.value();
        bar.fraction = double(it.value()) / max;
        bar.share = total == 0 ? 0.0 : double(it.value()) / double(total);
        bar.quadrant = quadrantOf(it.key());
        // Tone::quadrant is set only together with a quadrant value; toneColor() on the statistics
        // screen dereferences it without a check.
        if (bar.quadrant)
            bar.tone = FocusStatBar::Tone::quadrant;
        else if (it.key() == FocusShareKind::checkin)
            bar.tone = FocusStatBar::Tone::tertiary;
        else
            bar.tone = FocusStatBar::Tone::outline;
        out.append(bar);
    }
    return out;
}

FocusStatCard::FocusStatCard(const QIcon& icon, const QString& title, QWidget* control, QWidget* parent)
    : QFrame(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(new IconBox(icon, 20, card));
    m_title = new QLabel(title, card);
    m_title->setProperty("textRole", QStringLiteral("titleSmall"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    header->addWidget(m_title);
    header->addStretch(1);
    // The control may be null. Callers can create it without a parent: setParent() hands its
    // ownership to the card, and it is destroyed with it.
    if (control) {
        control->setParent(card);
        header->addWidget(control);
    }
    column->addLayout(header);
    // Left empty here; callers add their rows through content(), which puts them under the header.
    m_content = new QVBoxLayout();
    m_content->setSpacing(8);
    column->addLayout(m_content);
}

QString FocusStatCard::title() const
{
    return m_title->text();
}

FocusNavigator::FocusNavigator(const QString& label, const QString& backTip, std::function<void()> onBack,
                               const QString& forwardTip, std::function<void()> onForward, QWidget* parent)
    : QWidget(parent)
{
    const QColor color = currentTheme().scheme.onSurface;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Builds one arrow button. The tip doubles as the accessible name, since a button with only an
    // icon has no text for a screen reader.
    const auto arrow = [this, color](CalendarIcon icon, const QString& tip, std::function<void()> action) {
        auto* button = new QToolButton(this);
        button->setIcon(CalendarIcons::icon(icon, color));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setEnabled(bool(action));
        // An empty action is left unconnected, as calling an empty std::function throws; the
        // button is already disabled in that case.
        if (action)
            connect(button, &QToolButton::clicked, this, std::move(action));
        return button;
    };
    m_back = arrow(CalendarIcon::chevronLeft, backTip, std::move(onBack));
    m_label = new QLabel(label, this);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setAlignment(Qt::AlignCenter);
    m_forward = arrow(CalendarIcon::chevronRight, forwardTip, std::move(onForward));
    row->addWidget(m_back);
    row->addWidget(m_label);
    row->addWidget(m_forward);
}

QString FocusNavigator::label() const
{
    return m_label->text();
}

QWidget* focusStatFigure(const QString& value, const QString& caption, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* figure = new QLabel(value, box);
    figure->setObjectName(QStringLiteral("focusFigure"));
    QFont big = figure->font();
    big.setPixelSize(22);
    big.setBold(true);
    figure->setFont(big);
    figure->setAlignment(Qt::AlignCenter);
    figure->setMinimumWidth(0);
    auto* label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("focusFigureCaption"));
    label->setProperty("textRole", QStringLiteral("secondary"));
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(figure);
    column->addWidget(label);
    return box;
}

QWidget* focusStatFigures(const QList<std::pair<QString, QString>>& figures, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    // The same stretch factor for each figure shares the row's width out equally, however long the
    // values are.
    for (const auto& [value, caption] : figures)
        row->addWidget(focusStatFigure(value, caption, box), 1);
    return box;
}

QLabel* focusStatHint(const QString& text, QWidget* parent)
{
    auto* hint = new QLabel(text, parent);
    hint->setObjectName(QStringLiteral("focusHint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setProperty("textRole", QStringLiteral("secondary"));
    hint->setContentsMargins(0, 8, 0, 8);
    return hint;
}

FocusBarRow::FocusBarRow(const FocusStatBar& bar, const QColor& color, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_color(color)
{
    const ColorScheme& s = currentTheme().scheme;
    auto* column = new QVBoxLayout(this);
    // The bottom margin of 10 keeps the labels off the strip where paintEvent() draws the 6 pixel
    // track, starting 10 pixels above the lower edge.
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* title = new QLabel(this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Plain text shows a title containing markup exactly as typed; a QLabel would otherwise detect
    // and render it as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(bar.title);
    // Ignoring the width hint stops a long title from widening the row and pushing the figures
    // out; the minimum of 40 keeps part of it visible.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(40);
    row->addWidget(title, 1);
    if (!bar.tag.isEmpty()) {
        auto* tag = new QLabel(bar.tag, this);
        // The pill's background is the bar's own colour at 14% opacity, so tag and bar match in
        // any theme.
        QColor tint = color;
        tint.setAlphaF(0.14);
        tag->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 6px;")
                               .arg(color.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
        QFont small = tag->font();
        small.setPixelSize(11);
        tag->setFont(small);
        row->addWidget(tag);
    }
    m_figure = new QLabel(figureText(), this);
    m_figure->setStyleSheet(muted(s.onSurfaceVariant));
    row->addWidget(m_figure);
    column->addLayout(row);
    column->addSpacing(6); // the progress bar is painted here
    // Keep the title from eliding everything: cut it with an ellipsis at paint time.
    title->setText(elidedLine(title->fontMetrics(), bar.title, 420));
}

QString FocusBarRow::figureText() const
{
    return formatFocusMinutes(m_bar.minutes) + QStringLiteral(" · ") + QString::number(focusSharePercent(m_bar.share)) +
           QStringLiteral("%");
}

void FocusBarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, height() - 10, width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().scheme.surfaceContainerHighest);
    p.drawRoundedRect(track, 3, 3);
    // Handles the folded rest bar, whose fraction may exceed 1, so that the fill never runs past
    // the track.
    const double fill = std::clamp(m_bar.fraction, 0.0, 1.0);
    if (fill > 0) {
        p.setBrush(m_color);
        // The fill is at least as wide as the track is high, so a tiny value still shows as a
        // round dot: 1% of a 300 pixel track would be 3 pixels and is drawn as 6.
        p.drawRoundedRect(QRectF(track.left(), track.top(), std::max(track.height(), track.width() * fill), 6), 3, 3);
    }
}

QString FocusSessionRow::timesText(const FocusSession& session)
{
    return formatHm(session.startedAt) + QStringLiteral("–") + formatHm(session.completedAt);
}

// Tells two cases apart: a session with no target at all, and one whose target has a title that is
// empty or only spaces.
QString FocusSessionRow::titleText(const FocusSession& session)
{
    if (!session.target)
        return QStringLiteral("未指定");
    const QString title = session.target->title.trimmed();
    return title.isEmpty() ? QStringLiteral("（无标题）") : title;
}

// Joins the parts that apply with a middle dot. The edited mark is left out for manual sessions,
// even when editedAt is set.
QString FocusSessionRow::detailText(const FocusSession& session)
{
    QStringList parts{formatFocusMinutes(session.minutes), focusModeName(session.mode)};
    if (session.target && session.target->kind == FocusTargetKind::checkin)
        parts << QStringLiteral("打卡习惯");
    if (session.editedAt && session.mode != FocusMode::manual)
        parts << QStringLiteral("改过");
    return parts.join(QStringLiteral(" · "));
}

FocusSessionRow::FocusSessionRow(const FocusSession& session, std::function<void()> onEdit,
                                 std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
{
    const ColorScheme& s = currentTheme().scheme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto* times = new QLabel(timesText(session), this);
    // The width is measured from a sample of the same shape, not from this session's text, so the
    // titles of successive rows start at the same x position.
    times->setFixedWidth(times->fontMetrics().horizontalAdvance(QStringLiteral("00:00–00:00")) + 6);
    row->addWidget(times);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    m_title = new ElidedLabel(1, this);
    m_title->setFullText(titleText(session));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(muted(session.target ? s.onSurface : s.onSurfaceVariant));
    // As in FocusBarRow, the title gives way to the space available and doesn't force the row
    // wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail = new QLabel(detailText(session), this);
    m_detail->setStyleSheet(muted(s.onSurfaceVariant));
    QFont small = m_detail->font();
    small.setPixelSize(12);
    m_detail->setFont(small);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    const QList<ItemAction> actions{
        {QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), std::move(onEdit), false},
        {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline), std::move(onDelete), true},
    };
    m_menu = new ItemActionsMenu(actions, false, QStringLiteral("编辑或删除"), this);
    row->addWidget(m_menu);
}

// Returns the whole title, even where the label shows it shortened.
QString FocusSessionRow::title() const
{
    return m_title->fullText();
}

QString FocusSessionRow::detail() const
{
    return m_detail->text();
}
