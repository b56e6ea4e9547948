/*
 * Runs a tap through a check-in that shows its outcome early: the fill animation starts before the
 * awaited callback answers, then stays on success or runs back and leads into a shake on failure.
 * Two animation controllers hold the moving state; their ticks request repaints, and painting
 * reads progress, scale and offset from them. A tap never changes the checked state itself, so the
 * owner must report it through setCheckedToday after a check-in or an undo. While the callback is
 * pending, a busy flag drops further taps and keeps reported states from touching the fill.
 */
#include "checkin_check_button.h"

#include "animation_controller.h"
#include "checkin_check_mark.h"
#include "kit/pages/haptics.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace {

// Screen readers meet the button as a button that is checked or not (a toggle), not as a check box.
class CheckButtonAccessible final : public QAccessibleWidget {
public:
    explicit CheckButtonAccessible(CheckinCheckButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* button = static_cast<const CheckinCheckButton*>(widget());
        s.checkable = true;
        s.checked = button->isCheckedToday();
        s.pressed = button->isDown();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so a screen reader's press takes the same path as the mouse, including
    // the busy check in _onTap.
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<CheckinCheckButton*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers this factory objects of other classes too; returning null passes them on to the
// remaining factories.
QAccessibleInterface* checkButtonAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("CheckinCheckButton") && object && object->isWidgetType())
        return new CheckButtonAccessible(static_cast<CheckinCheckButton*>(object));
    return nullptr;
}

} // namespace

// A button created checked starts with a full mark, unless it was just checked: then the fill
// starts at 0 so that the queued _play has something to run. Setting justChecked without checked
// has no effect.
CheckinCheckButton::CheckinCheckButton(Config config, QWidget* parent)
    : QAbstractButton(parent), m_checked(config.checked), m_color(config.color), m_onCheck(std::move(config.onCheck)),
      m_onUncheck(std::move(config.onUncheck)), m_size(config.size),
      m_fill(new AnimationController(kFillMs, config.checked && !config.justChecked ? 1.0 : 0.0, this)),
      m_shake(new AnimationController(kShakeMs, 0.0, this))
{
    // The factory is registered for the whole process, so the static initialiser limits this to
    // the first button created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(checkButtonAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedSize(kTapTarget, kTapTarget);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    applyAccessibleState();
    connect(m_fill, &AnimationController::ticked, this, qOverload<>(&QWidget::update));
    connect(m_shake, &AnimationController::ticked, this, qOverload<>(&QWidget::update));
    // The returned task is dropped here; a QCoro task starts at once and runs on without its
    // handle.
    connect(this, &QAbstractButton::clicked, this, [this] { (void)_onTap(); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
    if (config.checked && config.justChecked) {
        // Replays the fill once the row has moved to its new place.
        QTimer::singleShot(0, this, [this] { _play(); });
    }
}

bool CheckinCheckButton::reduceMotion()
{
    return motion::reduceMotion();
}

// Mirrors m_checked into the base class, whose own toggling on a click is turned off by the empty
// nextCheckState. The comparison has to come before setChecked, or no change would ever be
// announced.
void CheckinCheckButton::applyAccessibleState()
{
    const bool changed = QAbstractButton::isChecked() != m_checked;
    QAbstractButton::setChecked(m_checked);
    setAccessibleName(m_checked ? QStringLiteral("已打卡，点按撤销") : QStringLiteral("打卡"));
    if (changed) {
        QAccessible::State state;
        // In a state change event this flag names what changed, not its new value, so it is true
        // for unchecking as well.
        state.checked = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

// The new state is stored even during a check-in, because _onTap looks at it again after its wait;
// only the fill is left alone then.
void CheckinCheckButton::setCheckedToday(bool checked)
{
    const bool was = m_checked;
    m_checked = checked;
    applyAccessibleState();
    if (m_busy || was == checked)
        return;
    if (checked) {
        // A fill that is running or already full is not restarted, so a confirmed check-in does
        // not play twice.
        if (!m_fill->isAnimating() && m_fill->value() < 1)
            _play();
    } else {
        m_fill->setValue(0);
    }
}

void CheckinCheckButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CheckinCheckButton::_play()
{
    if (reduceMotion())
        m_fill->setValue(1);
    else
        m_fill->forward(0);
}

QCoro::Task<void> CheckinCheckButton::_onTap()
{
    if (m_busy)
        co_return;
    if (m_checked) {
        if (m_onUncheck)
            m_onUncheck();
        co_return;
    }
    Haptics::selectionClick();
    m_busy = true;
    _play();
    // The button can be destroyed while the callback is pending, for example when its list is
    // rebuilt. No member may be touched after the wait until this pointer has been checked.
    QPointer<CheckinCheckButton> self(this);
    bool ok = false;
    // Without a callback ok stays false, so the fill rolls back as after a failure.
    if (m_onCheck) {
        try {
            QCoro::Task<bool> check = m_onCheck();
            ok = co_await check;
        } catch (...) {
            ok = false;
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    // If the owner reported the goal as checked during the wait, the fill stays even when the
    // callback returned false.
    if (ok || m_checked)
        co_return;
    if (reduceMotion()) {
        m_fill->setValue(0);
        co_return;
    }
    m_fill->animateTo(0, kRollBackMs);
    connect(
        m_fill, &AnimationController::completed, this,
        [this] {
            // Only after the roll-back itself: a new fill meanwhile has replaced it.
            if (m_fill->value() == 0)
                m_shake->forward(0);
        },
        Qt::SingleShotConnection);
}

double CheckinCheckButton::markProgress() const
{
    return m_fill->value();
}

// The pop is half a sine wave between 0.35 and 1, so the scale meets 1 at both ends without a
// jump. It peaks midway: at 0.675 the sine is 1 and the scale 1.16.
double CheckinCheckButton::markScale() const
{
    const double v = m_fill->value();
    if (v > 0.35 && v < 1)
        return 1 + 0.16 * std::sin(std::numbers::pi * (v - 0.35) / 0.65);
    return 1;
}

// Three full swings whose width shrinks to nothing as the shake ends. At s = 1/12 the sine is 1,
// giving 4 * 11/12, about 3.7 pixels to the right.
double CheckinCheckButton::markOffset() const
{
    if (!m_shake->isAnimating())
        return 0;
    const double s = m_shake->value();
    return 4 * std::sin(6 * std::numbers::pi * s) * (1 - s);
}

void CheckinCheckButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CheckinCheckButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CheckinCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = currentTheme().scheme;
    const QPointF centre = QRectF(rect()).center();
    if (isDown() || m_hovered || hasFocus()) {
        // The ripple's radius of 22 is cut to the 40-pixel box the button can paint in.
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, isDown() ? 0.12 : 0.08));
        p.drawEllipse(centre, 20, 20);
    }
    // The order matters: the shake is applied before scaling, so it stays in plain pixels, and the
    // shift back by half the mark's size comes last, so the pop grows around the centre.
    p.translate(centre.x() + markOffset(), centre.y());
    p.scale(markScale(), markScale());
    p.translate(-m_size / 2, -m_size / 2);
    const CheckMarkPainter mark{markProgress(), checkinSolidColor(m_color), checkMarkRingColor()};
    mark.paint(p, QSizeF(m_size, m_size));
}
