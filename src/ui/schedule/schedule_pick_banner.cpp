/*
 * Builds and paints the strip shown while an item is picked: a rounded box in the primary
 * container colour holding a touch icon, a sentence and a cancel button. The constructor lays out
 * the row once; after that setItem swaps only the sentence and restyle only the look. A click on
 * cancel just emits cancelRequested, so ending the pick is left to whoever listens.
 */
#include "schedule_pick_banner.h"

#include "kit/controls/elided_label.h"
#include "kit/icons/calendar_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

class TouchIcon final : public QWidget {
public:
    explicit TouchIcon(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is read from the theme on each paint, so the icon keeps no copy that a theme
        // change would have to refresh.
        CalendarIcons::paint(p, CalendarIcon::touch, QRectF(rect()), currentTheme().scheme.onPrimaryContainer);
    }
};

} // namespace

SchedulePickBanner::SchedulePickBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pickBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 4, 6);
    row->setSpacing(10);
    row->addWidget(new TouchIcon(this), 0, Qt::AlignVCenter);
    m_text = new ElidedLabel(2, this);
    row->addWidget(m_text, 1);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &SchedulePickBanner::cancelRequested);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SchedulePickBanner::restyle);
    // The changed signal covers later themes only; this first call gives the text its font and
    // colour.
    restyle();
}

// Only the ending depends on scheduled: for the title 买菜 it gives 点日历上的日期，把「买菜」改到那天 when true, and
// 点日历上的日期，把「买菜」排过去 when false.
QString SchedulePickBanner::textFor(const QString& title, bool scheduled)
{
    return QStringLiteral("点日历上的日期，把「") + title +
           (scheduled ? QStringLiteral("」改到那天") : QStringLiteral("」排过去"));
}

void SchedulePickBanner::setItem(const QString& title, bool scheduled)
{
    m_text->setFullText(textFor(title, scheduled));
}

QString SchedulePickBanner::text() const
{
    return m_text->fullText();
}

void SchedulePickBanner::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_text->setFont(theme.text.bodyMedium.font());
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onPrimaryContainer.name(QColor::HexArgb)));
    update();
}

void SchedulePickBanner::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.scheme.primaryContainer);
    const double radius = AppShapes::of(theme).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
