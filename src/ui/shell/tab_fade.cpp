#include "tab_fade.h"

#include "theme/motion.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>

// Draws its widget at an opacity from one picture taken when first drawn, until told to take a new one.
// Changes under it in the meantime show once the effect is off.
class SnapshotFade final : public QGraphicsEffect {
public:
    explicit SnapshotFade(QObject* parent) : QGraphicsEffect(parent) {}

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        if (qFuzzyCompare(opacity, m_opacity))
            return;
        m_opacity = opacity;
        update();
    }
    void dropPicture() { m_picture = QPixmap(); }

protected:
    void draw(QPainter* painter) override
    {
        if (m_picture.isNull())
            m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(m_opacity);
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }
    void sourceChanged(ChangeFlags flags) override
    {
        // A resized tab is taken again; moves keep the picture (drawn in the widget's own coordinates).
        if (flags & SourceBoundingRectChanged)
            dropPicture();
    }

private:
    QPixmap m_picture;
    QPoint m_offset;
    double m_opacity = 1.0;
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
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_effect(new SnapshotFade(m_stack))
{
    m_effect->setOpacity(1.0);
    m_effect->setEnabled(false);
    m_stack->setGraphicsEffect(m_effect);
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
    if (m_animation)
        m_animation->stop();
    // The picture is of the tab being left or of an earlier visit.
    m_effect->dropPicture();
    if (!animate) {
        applyProgress(1.0);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kDurationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyProgress(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        applyProgress(1.0);
        emit fadeEnded();
    });
    m_animation = animation;
    applyProgress(0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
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
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

double TabFade::opacity() const
{
    return m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

void TabFade::applyProgress(double t)
{
    const double opacity = kStartOpacity + (1.0 - kStartOpacity) * easeOut().valueForProgress(t);
    m_shift = kStartShift * height() * (1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    // At rest the effect is off and its picture dropped.
    m_effect->setOpacity(opacity);
    m_effect->setEnabled(t < 1.0);
    if (t >= 1.0)
        m_effect->dropPicture();
    m_stack->setGeometry(0, int(std::lround(m_shift)), width(), height());
}

void TabFade::resizeEvent(QResizeEvent*)
{
    m_stack->setGeometry(0, int(std::lround(m_shift)), width(), height());
}
