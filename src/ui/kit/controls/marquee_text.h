#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// One line of text in a box of fixed height. When the text is wider than the box it scrolls from right to
// left in an endless loop, standing still for `pause` before every pass; otherwise it sits still at its
// alignment. A text that fits keeps no animation.
class MarqueeText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarqueeText)
public:
    explicit MarqueeText(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setBoxHeight(int height);
    void setSpeed(double pixelsPerSecond) { m_speed = pixelsPerSecond; }
    void setGap(double gap) { m_gap = gap; }
    void setPauseMs(int ms) { m_pauseMs = ms; }
    void setAlignment(Qt::Alignment alignment);

    // (text width + gap) / speed, in whole milliseconds, kept within 2 s .. 60 s.
    static int passDurationMs(double textWidth, double gap, double speed);

    bool isScrolling() const;
    int currentPassDurationMs() const;
    // 0..1 progress of the current pass.
    double passProgress() const;
    double measuredTextWidth() const { return m_textWidth; }
    double measuredBoxWidth() const { return m_boxWidth; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleMeasure();
    void measure();
    void restartAnim();
    void runPass(int generation);

    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_boxHeight = 18;
    double m_speed = 24;
    double m_gap = 48;
    int m_pauseMs = 1200;
    Qt::Alignment m_alignment = Qt::AlignCenter;

    double m_boxWidth = 0;
    double m_textWidth = 0;
    bool m_measureScheduled = false;
    int m_generation = 0;
    QPointer<QVariantAnimation> m_anim;
};
