#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QStackedWidget;
class QVariantAnimation;

// Shows one of the kept-alive tab screens; switching fades the new one in from 0.4 while it settles from
// a slight downward shift (220 ms). No animation when motion is reduced.
class TabFade final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabFade)
public:
    static constexpr int kDurationMs = 220;
    static constexpr double kStartOpacity = 0.4;
    static constexpr double kStartShift = 0.006; // of the content's height

    explicit TabFade(QWidget* parent = nullptr);

    void addScreen(QWidget* screen);
    QWidget* screen(int index) const;
    QWidget* currentScreen() const;
    int currentIndex() const;
    void setCurrentIndex(int index);

    bool isAnimating() const;
    // The opacity and downward shift in pixels at this moment.
    double opacity() const;
    double shift() const { return m_shift; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyProgress(double t);

    QStackedWidget* m_stack;
    QGraphicsOpacityEffect* m_effect;
    QPointer<QVariantAnimation> m_animation;
    double m_shift = 0;
    bool m_shown = false;
};
