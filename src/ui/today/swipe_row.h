#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

enum class SwipeDirection { startToEnd, endToStart };

// A row that can be dragged sideways: rightwards it uncovers the success colour with a white tick,
// leftwards the error colour with a white bin. A drag past 40 % of the width reports the swipe; the row
// always slides back, whatever the handler does. A press released without a drag is a tap.
class SwipeRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeRow)
public:
    static constexpr double kThreshold = 0.4;
    static constexpr int kSlideBackMs = 200;

    using ContentMaker = std::function<QWidget*(QWidget* row)>;

    explicit SwipeRow(QWidget* content, QWidget* parent = nullptr);
    // The content is made with the row as its parent: a finished tree moved under the row would be
    // restyled widget by widget under the application's style sheet.
    explicit SwipeRow(const ContentMaker& makeContent, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setOnSwipe(std::function<void(SwipeDirection)> handler) { m_onSwipe = std::move(handler); }
    double offset() const { return m_offset; }
    // What a drag past the threshold does.
    void swipe(SwipeDirection direction);
    // Drags by dx as the pointer would (tests), without releasing.
    void dragBy(double dx);
    // Ends a drag: a swipe past the threshold, else the row slides back.
    void release();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setOffset(double offset);
    void slideBack();

    QWidget* m_content;
    std::function<void(SwipeDirection)> m_onSwipe;
    double m_offset = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointer<QVariantAnimation> m_back;
};
