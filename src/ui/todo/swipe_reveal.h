#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// A row that follows a horizontal swipe over the colour of the action it would take (success with a check
// towards the end, error with a bin towards the start). Let go past the threshold, it reports the swipe's
// direction; it never removes itself and always springs back, so the list changes only through its data.
class SwipeReveal final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeReveal)
public:
    enum class Direction { startToEnd, endToStart };
    static constexpr double kThreshold = 0.4; // share of the width
    static constexpr int kSpringMs = 220;

    explicit SwipeReveal(QWidget* face, QWidget* parent = nullptr);

    QWidget* face() const { return m_face; }
    double offset() const { return m_offset; }
    // Follows the pointer: the face moves by dx (positive towards the end).
    void setOffset(double dx);
    // Ends the swipe: reports it when past the threshold, then springs back.
    void release();
    bool isSpringing() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void swiped(SwipeReveal::Direction direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFace();

    QWidget* m_face;
    double m_offset = 0;
    QPointer<QVariantAnimation> m_spring;
};
