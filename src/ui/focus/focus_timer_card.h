#pragma once

// The focus area: the timer card and panel, the immersive and mini views, the session editor, settings
// and statistics pages.

#include "models/focus_config.h"
#include "services/platform/notification_types.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class FocusTimerBar;
class FocusTimerPanel;
class FocusTimerState;
class QColor;

// The focus timer on the Today screen: a one-line bar, or the expanded card with the mode switch, target,
// ring, presets, round line, buttons, reminder hint and quote. It holds no timer logic: it follows every
// notification of the timer and calls its operations. It starts collapsed and opens itself when the timer
// starts from anywhere.
class FocusTimerCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusTimerCard)
public:
    // Without a timer, the root's.
    explicit FocusTimerCard(FocusTimerState* timer = nullptr, QWidget* parent = nullptr);
    ~FocusTimerCard() override;

    // ---- Texts ------------------------------------------------------------------------------------------
    static QString roundText(const FocusConfig& config, int completed);
    static QString modeHint(FocusMode mode, const FocusConfig& config);
    static QString modeName(FocusMode mode);
    static QString phaseName(FocusPhase phase);
    static QString _timeText(const FocusTimerState& timer);
    static QString _barLabel(const FocusTimerState& timer);
    static QString _startTooltip(const FocusTimerState& timer);
    static QString _cardTitle(const FocusTimerState& timer);
    // Empty when there is none.
    static QString _dialCaption(const FocusTimerState& timer);
    // 15, 30, 45, 60, 90 and the configured minutes when not among them, ascending.
    static QList<int> _presetMinutes(int configured);
    static std::optional<QString> _reminderProblem(const std::optional<ReminderHealth>& health,
                                                   const std::optional<QString>& lastError);
    // The primary colour in a focus, the success colour in a break.
    static QColor accent(const FocusTimerState& timer);

    // ---- What is shown (tests) --------------------------------------------------------------------------
    bool expanded() const { return m_expanded; }
    FocusTimerBar* bar() const { return m_bar; }
    FocusTimerPanel* panel() const { return m_panel; }
    FocusTimerState* timer() const;
    std::optional<QString> reminderProblem() const;

    // ---- Flows ------------------------------------------------------------------------------------------
    void setExpanded(bool expanded);
    QCoro::Task<void> _start();
    QCoro::Task<void> _switchMode(FocusMode mode);
    QCoro::Task<void> _finish();
    QCoro::Task<void> _endStopwatch();
    QCoro::Task<void> _discard();
    QCoro::Task<void> _pickTarget();
    void _refreshHealth();
    void _openStats();
    void _openImmersive();
    void _enterMini();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bindTimer(FocusTimerState* timer);
    void _onTimerChanged();
    void onQuoteSourceChanged();
    void refresh();
    void onMain();

    QPointer<FocusTimerState> m_timer;
    bool m_explicitTimer = false;
    bool m_expanded = false;
    bool m_lastRunning = false;
    std::optional<ReminderHealth> m_health;
    QString m_quote;
    FocusTimerBar* m_bar = nullptr;
    FocusTimerPanel* m_panel = nullptr;
};
