/*
 * Paints a two-state switch by hand and puts it in a form row with texts. The checked state lives
 * in the switch alone: the row reads and writes it there and passes on its toggled signal, so
 * changes from code and from clicks reach listeners by one path. Colours are read at paint time,
 * so a theme change needs just a repaint.
 */
#include "app_switch.h"

#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = track.height() / 2;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
    } else {
        p.setPen(QPen(s.outline, 2));
        p.setBrush(s.surfaceContainerHighest);
    }
    // The 2-wide pen is centred on the path, so this further inset of 1 keeps the outline within
    // the track: 50 by 30 in a 52 by 32 widget, with the path at 48 by 28.
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
    const double thumb = isChecked() ? 24 : 16;
    // The thumb shares its centre with the track's round end. With r = 15 that is x = 16 when off
    // and 36 when on.
    const double cx = isChecked() ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? s.onPrimary : s.outline);
    p.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_switch(new AppSwitch(this)), m_subtitle(new QLabel(subtitle, this))
{
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setProperty("textRole", QStringLiteral("bodyLarge"));
    m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setAccessibleName(title);
    // The switch is what a screen reader lands on: it carries the row's title.
    m_switch->setAccessibleName(title);
    connect(m_switch, &AppSwitch::toggled, this, &SwitchRow::toggled);
}

bool SwitchRow::isOn() const
{
    return m_switch->isChecked();
}

void SwitchRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

QString SwitchRow::subtitle() const
{
    return m_subtitle->text();
}

void SwitchRow::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row does nothing, so a press can be called off by dragging away. An
    // ordinary click on the switch is accepted by the button and does not come here, so it flips
    // once.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_switch->toggle();
    QWidget::mouseReleaseEvent(event);
}
