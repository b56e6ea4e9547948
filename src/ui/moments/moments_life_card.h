#pragma once

#include <QBrush>
#include <QPointer>
#include <QWidget>

class AppState;
class LifeTimeline;
class MarqueeText;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class TimerSource;
class TopAnchoredClip;

// The round clock of the life card: the time with its seconds, "生命值仅余" and the days left in gold.
class LifeClockDisc final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeClockDisc)
public:
    explicit LifeClockDisc(int diameter, QWidget* parent = nullptr);

    void setDiameter(int diameter);
    void setValues(const QString& hoursMinutes, const QString& seconds, qint64 daysLeft);
    QString clockText() const { return m_hm; }
    QString secondsText() const { return m_ss; }
    qint64 daysLeft() const { return m_days; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hm;
    QString m_ss;
    qint64 m_days = 0;
};

// The life-progress card at the top of the Moments tab. Without a birth date an invitation to light it up;
// with one a dark card with the clock disc, the life timeline and the quote of the day, the disc foldable
// (stored). A one-second timer renews the clock, but only while the card is configured and unfolded.
class LifeHeroCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeHeroCard)
public:
    static constexpr int kWideFrom = 600; // content width that puts the disc beside the timeline
    static constexpr int kTickMs = 1000;
    static constexpr int kResizeMs = 220;
    static constexpr int kPadding = 18;

    // Without timers, Qt's.
    explicit LifeHeroCard(AppState& state, TimerSource* timers = nullptr, QWidget* parent = nullptr);
    ~LifeHeroCard() override;

    bool isConfigured() const { return m_configured; }
    bool isCollapsed() const { return m_collapsed; }
    bool isWideLayout() const { return m_wide; }
    int contentWidth() const { return width() - 2 * kPadding; }
    // What the card shows (tests); null when the form or fold hides them.
    QPushButton* lightButton() const { return m_light; }
    QToolButton* collapseButton() const { return m_collapse; }
    QToolButton* settingsButton() const { return m_settings; }
    LifeClockDisc* disc() const;
    LifeTimeline* timeline() const { return m_timeline; }
    MarqueeText* quoteLine() const;
    // Times a tick of the timer renewed the card.
    int tickRedraws() const { return m_tickRedraws; }
    bool isResizing() const;

    void _tick();
    QBrush _decoration() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuild();
    QWidget* _setup();
    QWidget* _configured();
    LifeClockDisc* _clockDisc(int diameter);
    void arrangeBody(bool animate);
    void renewClock();
    void armTimer();
    void openSettings();

    QPointer<AppState> m_state;
    TimerSource* m_timers;
    int m_timerId = 0;
    bool m_timerStarted = false;
    int m_tickRedraws = 0;

    bool m_configured = false;
    bool m_collapsed = false;
    bool m_wide = false;
    QWidget* m_content = nullptr;
    QPushButton* m_light = nullptr;
    QToolButton* m_collapse = nullptr;
    QToolButton* m_settings = nullptr;
    TopAnchoredClip* m_clip = nullptr;
    QWidget* m_body = nullptr;
    LifeClockDisc* m_disc = nullptr;
    LifeTimeline* m_timeline = nullptr;
    MarqueeText* m_quote = nullptr;
    QPointer<QVariantAnimation> m_resize;
};
