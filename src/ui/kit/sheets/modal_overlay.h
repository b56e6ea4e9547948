#pragma once

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// A modal layer inside the main window: a scrim over the whole window and one panel on it. A tap on the
// scrim or Esc dismisses it (no result); the panel's content closes it with a result. It always reports
// `finished` exactly once, also when the window goes away first.
class ModalOverlay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalOverlay)
public:
    ~ModalOverlay() override;

    QWidget* panel() const { return m_panel; }
    bool isFinished() const { return m_finished; }
    // Completes with the result when accepted, none when dismissed; it completes even when the overlay is
    // destroyed before that, so a waiting caller always resumes.
    QFuture<std::optional<QVariant>> outcome() { return m_promise.future(); }

    // Closes with a result (accepted) or without (dismissed).
    void closeWith(const QVariant& result);
    void dismiss();

signals:
    void finished(bool accepted, const QVariant& result);

protected:
    // Covers the top-level window of `context`.
    ModalOverlay(QWidget* context, double scrimAlpha);
    // Where the panel sits for the current window size.
    virtual QRect panelGeometry() const = 0;
    // The panel's entrance: from where it starts (its final place when motion is reduced).
    virtual QRect panelStartGeometry() const { return panelGeometry(); }
    void showOverlay();
    void relayout();
    // The panel is drawn as the theme's dialog card: its dialog background with rounded corners.
    void paintPanelAsDialog() { m_dialogPanel = true; }
    // Once in place, the panel takes a new geometry whenever its content asks for another size (a form's
    // helper line appearing under a field).
    void followPanelContent() { m_followContent = true; }
    // A panel of this size in the middle of the overlay.
    QRect centeredPanel(int width, int height) const
    {
        return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool accepted, const QVariant& result);

    QWidget* m_panel = nullptr;
    double m_scrimAlpha;
    bool m_finished = false;
    bool m_dialogPanel = false;
    bool m_followContent = false;
    QPointer<QVariantAnimation> m_entrance;
    // Where the keyboard focus was before the overlay took it; it goes back there when the overlay closes.
    QPointer<QWidget> m_returnFocus;
    QPromise<std::optional<QVariant>> m_promise;
};
