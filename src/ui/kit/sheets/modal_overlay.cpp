/*
 * Covers a window with a scrim and one panel, and reports once how the overlay ended. Subclasses
 * build the panel's content and supply its geometry, then call showOverlay(), which places the
 * panel, animates it and takes the focus. Closing with a result and dismissing both go through
 * finish(), which completes the promise, emits the signal and schedules deletion; the destructor
 * steps in if that never ran. One event filter serves both the window, to follow its size, and the
 * panel, for its background, its presses and its content's size.
 */
#include "modal_overlay.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

ModalOverlay::ModalOverlay(QWidget* context, double scrimAlpha)
    : QWidget(context ? context->window() : nullptr), m_scrimAlpha(scrimAlpha)
{
    m_promise.start();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // The overlay is in no layout, so it watches the window to learn of resizes.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

ModalOverlay::~ModalOverlay()
{
    // Torn down with its window before anyone closed it: the waiting caller gets "dismissed".
    if (!m_finished) {
        // Subclass members are already destroyed here, so a receiver of the signal may rely on the
        // base part alone.
        m_finished = true;
        m_promise.addResult(std::nullopt);
        m_promise.finish();
        emit finished(false, {});
    }
}

void ModalOverlay::showOverlay()
{
    // This comes first, because panelGeometry() computes from the overlay's own size.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    const QRect target = panelGeometry();
    if (motion::reduceMotion()) {
        m_panel->setGeometry(target);
    } else {
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(panelStartGeometry());
        anim->setEndValue(target);
        anim->setDuration(250);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim, &QVariantAnimation::valueChanged, m_panel,
                [this](const QVariant& v) { m_panel->setGeometry(v.toRect()); });
        // The panel waits at its start position, so it is not shown anywhere else before the
        // animation moves it.
        m_panel->setGeometry(panelStartGeometry());
        // The animation deletes itself when it stops, which clears this QPointer; a null
        // m_entrance therefore means the panel is in place.
        m_entrance = anim;
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Remember the focus only if it lies in this window and outside the overlay, as a widget
    // inside the overlay goes away with it.
    if (QWidget* focused = QApplication::focusWidget();
        focused && focused->window() == window() && focused != this && !isAncestorOf(focused))
        m_returnFocus = focused;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::relayout()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // A running entrance would overwrite the new geometry on its next step and end at the old
    // target.
    if (m_entrance)
        m_entrance->stop();
    m_panel->setGeometry(panelGeometry());
}

void ModalOverlay::closeWith(const QVariant& result)
{
    finish(true, result);
}

void ModalOverlay::dismiss()
{
    finish(false, {});
}

void ModalOverlay::finish(bool accepted, const QVariant& result)
{
    if (m_finished)
        return;
    // Set before anything else, because the focus change, hide() and the signal can run code that
    // tries to close the overlay again.
    m_finished = true;
    // The object lives on until the deferred deletion and must not lay itself out again in the
    // meantime.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Left to itself, Qt hands the focus on to the next widget in the chain (often the window's pin handle).
    if (QWidget* focused = QApplication::focusWidget(); focused && (focused == this || isAncestorOf(focused))) {
        if (m_returnFocus && m_returnFocus->isVisible())
            m_returnFocus->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
    hide();
    // An accepted empty QVariant still fills the optional, so the caller can tell it from a
    // dismissal.
    m_promise.addResult(accepted ? std::optional<QVariant>(result) : std::nullopt);
    m_promise.finish();
    emit finished(accepted, result);
    // Deletion is deferred because this often runs inside an event handler of the overlay or of
    // one of its children.
    deleteLater();
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor scrim = currentTheme().scheme.scrim;
    scrim.setAlphaF(float(m_scrimAlpha));
    p.fillRect(rect(), scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses that reach the overlay itself missed the panel: they hit the barrier.
    event->accept();
    dismiss();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    // Content that grew or shrank once the panel is in place (a line shown under a field) resizes it.
    if (watched == m_panel && m_followContent && event->type() == QEvent::LayoutRequest && isVisible() &&
        !m_entrance && !m_finished) {
        // Only a real change is applied, so layout requests that leave the size alone do not touch
        // the panel.
        if (const QRect target = panelGeometry(); target != m_panel->geometry())
            m_panel->setGeometry(target);
    }
    if (watched == m_panel && m_dialogPanel && event->type() == QEvent::Paint) {
        const AppThemeData& t = currentTheme();
        QPainter p(m_panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.controls.dialogBackground);
        p.drawRoundedRect(QRectF(m_panel->rect()), t.tokens.dialogRadius, t.tokens.dialogRadius);
        // The panel's own paint event ends here; its child widgets still paint themselves on top.
        return true;
    }
    // Presses inside the panel must not fall through to the barrier.
    if (watched == m_panel &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
