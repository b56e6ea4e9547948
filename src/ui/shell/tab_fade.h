#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QTimeLine;
class FadeCover;

// Shows one of the kept-alive tab screens; switching fades the new one in from 0.4 while it settles from
// a slight downward shift (220 ms). No animation when motion is reduced. During the fade an opaque cover
// over the screens draws two pictures taken at its first frame, what lies beneath the tabs and the new tab
// over it: painting every row of a long list again on each frame cost more than building them, and so did
// blending the tab over a window background painted again each frame.
// A screen is made the first time it is shown or asked for: with thousands of items, building every tab
// before the first frame held the window back, and most runs never visit most tabs.
class TabFade final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabFade)
public:
    // Makes the screen with the given parent, so it is styled where it stays.
    using ScreenMaker = std::function<QWidget*(QWidget* parent)>;

    static constexpr int kDurationMs = 220;
    // About 30 frames a second, seven over the fade: smooth for a change of opacity this short, and each
    // frame redraws the whole content.
    static constexpr int kFrameMs = 33;
    static constexpr double kStartOpacity = 0.4;
    static constexpr double kStartShift = 0.006; // of the content's height

    explicit TabFade(QWidget* parent = nullptr);

    void addScreen(ScreenMaker make);
    // Makes the screen if it does not exist yet.
    QWidget* screen(int index);
    bool isMade(int index) const;
    QWidget* currentScreen();
    int currentIndex() const;
    // While the fade is hidden, the screen is only chosen; it is made once the fade shows.
    void setCurrentIndex(int index);

    bool isAnimating() const;
    // The opacity and downward shift in pixels at this moment.
    double opacity() const;
    double shift() const { return m_shift; }

signals:
    // A switch's fade has ended and the screen itself shows again.
    void fadeEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void present(int index, bool animate);
    void applyProgress(double t);

    struct Slot {
        ScreenMaker make;
        QWidget* placeholder = nullptr;
        QWidget* screen = nullptr;
    };

    QStackedWidget* m_stack;
    FadeCover* m_cover;
    QTimeLine* m_timeLine;
    QList<Slot> m_slots;
    int m_chosen = -1;
    double m_opacity = 1.0;
    double m_shift = 0;
    bool m_shown = false;
};
