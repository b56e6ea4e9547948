#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QPointer>
#include <QWidget>

class ClockText;
class ElidedLabel;
class FocusRing;
class FocusTimerState;
class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class RoundDots;
class TimerSource;

// The running focus timer over the whole window: a large ring and clock on a dark gradient in the phase's
// hue, title, round dots and the quote, with a row of controls that a tap shows and 4 s of rest hide.
// It keeps the screen awake while open and asks before it is left during a focus under way. It holds no
// timer logic.
class FocusImmersiveScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusImmersiveScreen)
public:
    static constexpr int kFadeInMs = 220;
    static constexpr int kControlsFadeMs = 200;
    static constexpr std::chrono::milliseconds kHideAfter{4000};

    // Pushes the screen on the root navigator over everything; completes when it is closed.
    static QCoro::Task<void> open(QWidget* context);

    // Without a timer, the root's; without timers, Qt's.
    explicit FocusImmersiveScreen(FocusTimerState* timer = nullptr, TimerSource* timers = nullptr,
                                  QWidget* parent = nullptr);
    ~FocusImmersiveScreen() override;

    // The dial's side for a safe area: 0.66 of its shorter side, 180..420 px.
    static int dialSide(QSize area);
    // The clock's pixel size on a dial of that side.
    static int clockPixelSize(int side, const QString& clock);
    static QString _title(const FocusTimerState& timer);

    // ---- What is shown (tests) --------------------------------------------------------------------------
    bool controlsShown() const { return m_controlsShown; }
    QString titleText() const;
    FocusRing* dial() const { return m_ring; }
    ClockText* clock() const { return m_clock; }
    QString captionText() const;
    RoundDots* dots() const { return m_dots; }
    ElidedLabel* quoteLine() const { return m_quote; }
    QWidget* controls() const { return m_controls; }
    QToolButton* exitButton() const { return m_exit; }
    QToolButton* primaryButton() const { return m_primary; }
    // "结束", "提前完成", "跳过休息", or hidden (an empty space) for an untouched focus.
    QToolButton* thirdButton() const { return m_third; }
    // Finishes when the screen is gone.
    QFuture<void> closed() { return m_closed.future(); }
    // Scale of the centre column (1 when it fits).
    double columnScale() const { return m_scale; }

    // ---- Flows ------------------------------------------------------------------------------------------
    void _toggleControls();
    void _showControls();
    QCoro::Task<void> _finishEarly();
    QCoro::Task<void> _exit();

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void layoutColumn();
    void setControlsShown(bool shown);
    void cancelHideTimer();
    void afterControl();
    void onPrimary();
    void onThird();
    void onQuoteSourceChanged();
    void close();
    QToolButton* control(const QString& label, int iconSize, QWidget* parent);

    QPointer<FocusTimerState> m_timer;
    TimerSource& m_timers;
    QPromise<void> m_closed;
    int m_hideTimer = 0;
    bool m_controlsShown = false;
    bool m_closing = false;
    double m_scale = 1;
    QString m_quoteText;
    QColor m_accent;

    ElidedLabel* m_title;
    FocusRing* m_ring;
    ClockText* m_clock;
    QLabel* m_caption;
    RoundDots* m_dots;
    ElidedLabel* m_quote;
    QGraphicsOpacityEffect* m_quoteOpacity;
    QWidget* m_controls;
    QGraphicsOpacityEffect* m_controlsOpacity;
    QToolButton* m_exit;
    QToolButton* m_primary;
    QToolButton* m_third;
    QWidget* m_thirdSpace;
};
