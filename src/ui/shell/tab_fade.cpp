#include "tab_fade.h"

#include "theme/motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QStackedWidget>
#include <QTimeLine>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

// Stands over the screens while a switch fades: draws the new tab at the fade's opacity and shift over what
// lies beneath the screens, from two pictures taken at its first frame. Being opaque, it spares the window
// painting anything under it; changes in the tab meanwhile show once the cover is gone.
class FadeCover final : public QWidget {
public:
    FadeCover(QWidget* screens, QWidget* parent) : QWidget(parent), m_screens(screens)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setFrame(double opacity, int shift)
    {
        if (qFuzzyCompare(opacity, m_opacity) && shift == m_shift)
            return;
        m_opacity = opacity;
        m_shift = shift;
        update();
    }
    void dropPictures()
    {
        m_below = QImage();
        m_tab = QImage();
        m_belowColor.reset();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_tab.isNull())
            takePictures();
        QPainter p(this);
        if (m_belowColor)
            p.fillRect(rect(), QColor::fromRgb(*m_belowColor));
        else
            p.drawImage(QPoint(0, 0), m_below);
        p.setOpacity(m_opacity);
        p.drawImage(QPoint(0, m_shift), m_tab);
    }
    void resizeEvent(QResizeEvent*) override { dropPictures(); }

private:
    void takePictures()
    {
        const qreal ratio = devicePixelRatioF();
        // Opaque pictures: the tab is then blended onto its background in one plain pass per frame.
        m_below = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
        m_below.setDevicePixelRatio(ratio);
        m_below.fill(palette().color(QPalette::Window));
        // What the window paints beneath the screens: each ancestor on its own, from the window down.
        QList<QWidget*> ancestors;
        for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            ancestors.prepend(w);
        for (QWidget* w : std::as_const(ancestors)) {
            const QRegion area(QRect(mapTo(w, QPoint(0, 0)), size()));
            w->render(&m_below, QPoint(0, 0), area,
                      w->isWindow() ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags());
        }
        m_tab = m_below.copy();
        m_screens->render(&m_tab, m_screens->pos() - pos(), QRegion(), QWidget::DrawChildren);
        m_belowColor = singleColorOf(m_below);
    }

    // A plain background is filled each frame rather than copied from its picture: half the memory traffic.
    static std::optional<QRgb> singleColorOf(const QImage& image)
    {
        if (image.isNull())
            return std::nullopt;
        const QRgb first = image.pixel(0, 0);
        // The first line pixel by pixel, every other line against it in one comparison of its bytes.
        const auto* top = reinterpret_cast<const QRgb*>(image.constScanLine(0));
        if (!std::all_of(top, top + image.width(), [first](QRgb pixel) { return pixel == first; }))
            return std::nullopt;
        const size_t lineBytes = size_t(image.width()) * sizeof(QRgb);
        for (int y = 1; y < image.height(); ++y) {
            if (std::memcmp(image.constScanLine(y), top, lineBytes) != 0)
                return std::nullopt;
        }
        return first;
    }

    QWidget* m_screens;
    QImage m_below;
    QImage m_tab;
    std::optional<QRgb> m_belowColor;
    double m_opacity = 1.0;
    int m_shift = 0;
};

namespace {

// The usual ease-out: cubic Bézier (0, 0, 0.58, 1).
const QEasingCurve& easeOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

TabFade::TabFade(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_cover(new FadeCover(m_stack, this)),
      m_timeLine(new QTimeLine(kDurationMs, this))
{
    m_timeLine->setEasingCurve(QEasingCurve::Linear);
    m_timeLine->setUpdateInterval(kFrameMs);
    connect(m_timeLine, &QTimeLine::valueChanged, this, &TabFade::applyProgress);
    connect(m_timeLine, &QTimeLine::finished, this, [this] {
        applyProgress(1.0);
        emit fadeEnded();
    });
}

void TabFade::addScreen(ScreenMaker make)
{
    Slot slot;
    slot.make = std::move(make);
    // An empty stand-in keeps the stack's indexes those of the tabs until the screen is made.
    slot.placeholder = new QWidget(m_stack);
    m_stack->addWidget(slot.placeholder);
    m_slots.append(std::move(slot));
}

bool TabFade::isMade(int index) const
{
    return index >= 0 && index < m_slots.size() && m_slots.at(index).screen;
}

QWidget* TabFade::screen(int index)
{
    if (index < 0 || index >= m_slots.size())
        return nullptr;
    Slot& slot = m_slots[index];
    if (slot.screen)
        return slot.screen;
    // Taken out first: a screen that asks for itself while being made must not be made twice.
    const ScreenMaker make = std::exchange(slot.make, nullptr);
    QWidget* screen = make ? make(m_stack) : nullptr;
    if (!screen)
        screen = new QWidget;
    const bool wasCurrent = m_stack->currentIndex() == index;
    m_stack->insertWidget(index, screen);
    m_stack->removeWidget(slot.placeholder);
    delete std::exchange(slot.placeholder, nullptr);
    if (wasCurrent)
        m_stack->setCurrentIndex(index);
    slot.screen = screen;
    return screen;
}

QWidget* TabFade::currentScreen()
{
    return screen(currentIndex());
}

int TabFade::currentIndex() const
{
    return m_chosen;
}

void TabFade::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_slots.size())
        return;
    m_chosen = index;
    if (isVisible())
        present(index, m_shown && !motion::reduceMotion());
}

void TabFade::present(int index, bool animate)
{
    screen(index);
    if (m_shown && index == m_stack->currentIndex())
        return;
    m_shown = true;
    m_stack->setCurrentIndex(index);
    m_timeLine->stop();
    // The pictures are of the tab being left or of an earlier visit.
    m_cover->dropPictures();
    if (!animate) {
        applyProgress(1.0);
        return;
    }
    applyProgress(0.0);
    m_timeLine->start();
}

void TabFade::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Made here, inside the window it will stay in, so its widgets are styled once. A switch made while
    // hidden shows without the fade: nobody saw the tab it leaves.
    if (m_chosen >= 0)
        present(m_chosen, false);
}

bool TabFade::isAnimating() const
{
    return m_timeLine->state() == QTimeLine::Running;
}

double TabFade::opacity() const
{
    return m_opacity;
}

void TabFade::applyProgress(double t)
{
    if (t >= 1.0) {
        // At rest the cover is gone, its pictures dropped, and the screen paints itself.
        m_opacity = 1.0;
        m_shift = 0;
        m_cover->hide();
        m_cover->dropPictures();
        return;
    }
    m_opacity = kStartOpacity + (1.0 - kStartOpacity) * easeOut().valueForProgress(t);
    m_shift = kStartShift * height() * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    m_cover->setFrame(m_opacity, int(std::lround(m_shift)));
    if (!m_cover->isVisibleTo(this)) {
        m_cover->setGeometry(rect());
        m_cover->raise();
        m_cover->show();
    }
}

void TabFade::resizeEvent(QResizeEvent*)
{
    m_stack->setGeometry(rect());
    m_cover->setGeometry(rect());
}
