/*
 * Lays out a list row that acts as one button, with optional widgets on either side of its texts.
 * The child widgets let mouse events through, so hovering and clicking anywhere reach the row
 * itself. The labels and side widgets draw themselves; paintEvent() adds only the wash behind
 * them, and the enter and leave handlers request the repaint that shows or clears it.
 */
#include "sheet_list_row.h"

#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SheetListRow::SheetListRow(QWidget* leading, const QString& title, const QString& subtitle, QWidget* trailing,
                           QWidget* parent)
    : QAbstractButton(parent), m_leading(leading), m_trailing(trailing)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 8, 12, 8);
    m_row->setSpacing(14);
    if (leading) {
        // The row takes ownership of the passed widget, and does the same with the trailing one
        // below.
        leading->setParent(this);
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setProperty("textRole", QStringLiteral("bodyLarge"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_title);
    // Without a subtitle no label is made and m_subtitle stays null, so no empty line or spacing
    // is added; subtitle() checks for that.
    if (!subtitle.isEmpty()) {
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
        m_subtitle->setWordWrap(true);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(m_subtitle);
    }
    m_row->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(this);
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // QWidget::update has several overloads, so qOverload<> picks the one without arguments. The
    // wash takes its colour from the theme at each paint, so a repaint is enough after a change.
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QString SheetListRow::title() const
{
    return m_title->text();
}

QString SheetListRow::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

QSize SheetListRow::sizeHint() const
{
    // The row is at least 52 px high and grows with its content: a layout hint of 40 gives 52, one
    // of 70 gives 70.
    return {280, std::max(52, m_row->sizeHint().height())};
}

QSize SheetListRow::minimumSizeHint() const
{
    return {120, std::max(52, m_row->minimumSize().height())};
}

void SheetListRow::paintEvent(QPaintEvent*)
{
    // A row that is neither pressed nor hovered paints nothing and lets its background show.
    if (!isDown() && !underMouse())
        return;
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Being pressed wins over being hovered: 0.1 opacity against 0.05.
    p.setBrush(withAlpha(theme.scheme.onSurface, isDown() ? 0.1 : 0.05));
    const double r = AppShapes::of(theme).sm;
    p.drawRoundedRect(QRectF(rect()), r, r);
}

void SheetListRow::enterEvent(QEnterEvent* event)
{
    // Hovering changes what paintEvent() draws, so a repaint is asked for here and again on
    // leaving.
    update();
    QAbstractButton::enterEvent(event);
}

void SheetListRow::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
