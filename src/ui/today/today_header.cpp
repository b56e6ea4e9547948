/*
 * Builds the title bar once and refills it through setDay, which sets the texts and sends the
 * brand mark to the day's share done. The mark is either set directly or driven by the animation
 * held in m_fill, while m_target remembers the last share asked for. restyle reapplies the fonts,
 * the icon and the date's colour on a theme change, and the text and colour getters read from the
 * labels.
 */
#include "today_header.h"

#include "app/app_pages.h"
#include "kit/controls/brand_mark.h"
#include "kit/icons/today_icons.h"
#include "kit/paint/skin_progress_bar.h"
#include "shell/inspiration_entry_button.h"
#include "shell/settings_nav_button.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "today_cards.h"
#include "today_nav.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

TodayHeader::TodayHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 12, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_mark = new BrandMark(26, bar);
    m_mark->setProgress(0.0);
    row->addWidget(m_mark);
    m_greeting = new QLabel(bar);
    row->addWidget(m_greeting, 1);
    row->addWidget(new InspirationEntryButton(bar));
    m_review = new QToolButton(bar);
    m_review->setToolTip(QStringLiteral("回顾"));
    m_review->setAccessibleName(QStringLiteral("回顾"));
    m_review->setIconSize(QSize(22, 22));
    m_review->setCursor(Qt::PointingHandCursor);
    connect(m_review, &QToolButton::clicked, this, [this] { pushTodayPage(this, AppPages::review()); });
    row->addWidget(m_review);
    row->addWidget(new SettingsNavButton(bar));
    column->addWidget(bar);

    auto* line = new QWidget(this);
    line->setFixedHeight(34);
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 4, 0);
    lineRow->setSpacing(12);
    m_date = new QLabel(line);
    lineRow->addWidget(m_date);
    m_bar = new SkinProgressBar(0, line);
    lineRow->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_count = new QLabel(line);
    lineRow->addWidget(m_count);
    lineRow->addStretch(0);
    column->addWidget(line);
    // ThemeController::changed reports later changes only, so the first styling is done by hand,
    // once the labels and the button exist.
    restyle();
    // The count's colour follows at the screen's next rebuild; the rest is the header's own.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TodayHeader::restyle);
}

void TodayHeader::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_greeting->setFont(theme.text.titleLarge.font());
    m_review->setIcon(TodayIcons::icon(TodayIcon::review, theme.scheme.onSurfaceVariant));
    m_date->setFont(theme.text.bodyMedium.font());
    setTodayTextColor(m_date, theme.scheme.onSurfaceVariant);
    // A copy, so that tabular figures are switched on for the count alone and not in the shared
    // theme. Digits of equal width keep the text from shifting as the numbers change.
    TextStyle figures = theme.text.labelLarge;
    figures.tabularFigures = true;
    m_count->setFont(figures.font());
}

void TodayHeader::setDay(const QString& greeting, const QString& dateLine, const TodayCounts& counts)
{
    const AppThemeData& theme = currentTheme();
    m_greeting->setText(greeting);
    m_date->setText(dateLine);
    const bool any = counts.total > 0;
    m_bar->setVisible(any);
    m_count->setVisible(any);
    if (any) {
        m_bar->setValue(counts.ratio());
        m_count->setText(QStringLiteral("完成 %1/%2").arg(counts.done).arg(counts.total));
        // Primary while something is open, success once done equals total: 3/8 is primary, 8/8 is
        // success.
        setTodayTextColor(m_count,
                          counts.done == counts.total ? AppSemanticColors::of(theme).success : theme.scheme.primary);
    } else {
        m_count->clear();
    }

    const double target = counts.ratio();
    // The same share again returns here, which also leaves a fill already on its way to it
    // undisturbed.
    if (target == m_target)
        return;
    // A negative m_target means no share was set yet, and the first one is shown without a fill.
    // Later ones start from what the mark shows now: a fill from 0.2 to 0.6 redirected at 0.4 goes
    // on from 0.4.
    const double from = m_target < 0 ? target : m_mark->progress().value_or(0.0);
    m_target = target;
    // Read before stop(), after which it would be false.
    const bool animating = m_fill && m_fill->state() == QAbstractAnimation::Running;
    if (m_fill)
        m_fill->stop();
    // A share that moves the sand by less than a pixel (one item of thousands) has nothing to animate.
    const double pixels = std::abs(target - from) * m_mark->height() * m_mark->devicePixelRatioF();
    // On a mark 26 pixels high at a pixel ratio of 2, a step of 0.01 is 0.52 pixels and is set at
    // once, while 0.25 is 13 pixels and fills. A fill that was under way goes on as a fill even
    // for a tiny rest, so it does not end in a jump.
    if (motion::reduceMotion() || from == target || (!animating && pixels < 1.0)) {
        m_mark->setProgress(target);
        return;
    }
    auto* fill = new QVariantAnimation(this);
    fill->setStartValue(from);
    fill->setEndValue(target);
    fill->setDuration(kFillMs);
    fill->setEasingCurve(QEasingCurve::OutCubic);
    connect(fill, &QVariantAnimation::valueChanged, m_mark,
            [mark = m_mark](const QVariant& value) { mark->setProgress(value.toDouble()); });
    // The animation deletes itself once stopped, so m_fill has to be a QPointer: it turns null
    // then instead of dangling.
    m_fill = fill;
    fill->start(QAbstractAnimation::DeleteWhenStopped);
}

QString TodayHeader::greeting() const
{
    return m_greeting->text();
}

QString TodayHeader::dateLine() const
{
    return m_date->text();
}

QString TodayHeader::countText() const
{
    // isHidden reflects the label's own setVisible, so the answer is right even before the window
    // is shown.
    return m_count->isHidden() ? QString() : m_count->text();
}

QColor TodayHeader::countColor() const
{
    return todayTextColor(m_count);
}

QColor TodayHeader::dateColor() const
{
    return todayTextColor(m_date);
}
