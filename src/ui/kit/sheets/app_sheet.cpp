/*
 * Builds a panel that sits on the bottom edge of its overlay and takes its height from what it
 * holds. The constructor places the builder's widget in a scroll area and shows the overlay; the
 * geometry methods measure that widget and the footer. A single event filter paints the panel and
 * asks for a new layout when content or footer change their size needs.
 */
#include "app_sheet.h"

#include "overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

AppSheet::AppSheet(QWidget* context, const Builder& builder, double maxHeightFraction)
    : ModalOverlay(context, 0.32), m_maxHeightFraction(std::clamp(maxHeightFraction, 0.1, 1.0))
{
    panel()->installEventFilter(this);
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_content = builder ? builder(*this) : nullptr;
    if (!m_content)
        m_content = new QWidget();
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    // The scroll area turns the content's background on; the panel paints the sheet's rounded shape.
    m_content->setAutoFillBackground(false);
    showOverlay();
}

void AppSheet::setFooter(QWidget* footer)
{
    if (m_footer) {
        // Hidden at once because deleteLater() waits for the event loop, and a footer still shown
        // would go on taking room.
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (!footer)
        return;
    footer->setParent(panel());
    footer->setAutoFillBackground(false);
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    footer->installEventFilter(this);
    panel()->layout()->addWidget(footer);
    footer->show();
    // While the builder runs, m_content is null and panelGeometry() could not measure it;
    // showOverlay() comes later.
    if (isVisible())
        relayout();
}

namespace {

int wantedHeight(const QWidget* widget, int width)
{
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // A content of a fixed height gets no more than that, whatever its layout's height for the width says.
    return std::min(std::max({wanted, widget->minimumSizeHint().height(), widget->minimumHeight()}),
                    widget->maximumHeight());
}

} // namespace

QRect AppSheet::panelGeometry() const
{
    // In a 1000 x 1000 window at 0.8, content of 760 and a footer of 60 want 820, get 800, and the
    // panel lands at (180, 200).
    const int width = std::min(kMaxWidth, this->width());
    const int maxHeight = int(this->height() * m_maxHeightFraction);
    int wanted = wantedHeight(m_content, width);
    // isHidden() reports only an explicit hide, so the footer counts even before the overlay
    // itself is on screen.
    if (m_footer && !m_footer->isHidden())
        wanted += wantedHeight(m_footer, width);
    const int height = std::clamp(wanted, 1, std::max(1, maxHeight));
    return QRect((this->width() - width) / 2, this->height() - height, width, height);
}

QRect AppSheet::panelStartGeometry() const
{
    QRect r = panelGeometry();
    r.moveTop(height());
    return r;
}

bool AppSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel() && event->type() == QEvent::Paint) {
        const AppThemeData& t = currentTheme();
        // Half the panel's height is the limit, or the corner arcs would reach below a very low
        // panel.
        const double r = std::min(t.tokens.sheetRadius, panel()->height() / 2.0);
        QPainter p(panel());
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF rect(panel()->rect());
        path.moveTo(rect.left(), rect.bottom() + 1);
        path.lineTo(rect.left(), rect.top() + r);
        // Qt's angles run counter-clockwise from three o'clock: 180 with a sweep of -90 goes from
        // the left edge up to the top one. The bottom corners stay square.
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(rect.right() + 1 - r, rect.top());
        path.arcTo(QRectF(rect.right() + 1 - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(rect.right() + 1, rect.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, t.controls.sheetBackground);
        // Ends the event here, so the panel's own painting does not run over the shape.
        return true;
    }
    if ((watched == m_content || (m_footer && watched == m_footer)) && event->type() == QEvent::LayoutRequest &&
        isVisible())
        relayout();
    return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<std::optional<QVariant>> showAppEditorSheet(QWidget* context, const AppSheet::Builder& builder,
                                                        double maxHeightFraction)
{
    auto* sheet = new AppSheet(context, builder, maxHeightFraction);
    // The builder has already run in the constructor when this suspends, so the reference to it is
    // not needed afterwards.
    co_return co_await overlayResult(sheet);
}
