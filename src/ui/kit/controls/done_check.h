#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The round completion toggle of rows: an empty ring, or a filled check once done. A tap gives the
// selection haptic and reports `tapped`; the owner changes its data and sets `done` (the control never
// changes itself). A change of `done` swaps the icons with a short scale (at once when motion is reduced).
class DoneCheck final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoneCheck)
public:
    static constexpr int kSwapMs = 200;

    explicit DoneCheck(bool done = false, QWidget* parent = nullptr);

    bool isDone() const { return m_done; }
    void setDone(bool done);
    void setIconSize(double size);
    double iconSize() const { return m_iconSize; }

    bool isSwapping() const;
    // Scales of the incoming and outgoing icon at the swap's progress.
    double incomingScale() const;
    double outgoingScale() const;

    QSize sizeHint() const override { return {40, 40}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void tap();
    double swapProgress() const;
    void paintIcon(QPainter& p, bool done, double scale) const;

    bool m_done;
    double m_iconSize = 24;
    bool m_hovered = false;
    bool m_pressed = false;
    QPointer<QVariantAnimation> m_swap;
};
