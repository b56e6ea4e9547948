#pragma once

#include "models/focus_config.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppTag;
class ClockText;
class ElidedLabel;
class FocusRing;
class FocusTimerState;
class MarqueeText;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class RoundDots;

// The three mode segments; the current one is filled, the fill slides over 180 ms (at once with reduced
// motion).
class FocusModeSwitch final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusModeSwitch)
public:
    static constexpr int kSlideMs = 180;
    static const QList<FocusMode>& modes();

    explicit FocusModeSwitch(QWidget* parent = nullptr);
    void setState(FocusMode mode, bool locked, const QColor& onColor, const QColor& accent);
    // Where the fill stands, as a segment index (fractional while it slides).
    double fillPosition() const { return m_position; }
    QRect segmentRect(FocusMode mode) const;

    QSize sizeHint() const override { return {240, 34}; }

signals:
    void modeTapped(FocusMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FocusMode m_mode = FocusMode::pomodoro;
    bool m_locked = false;
    bool m_initialised = false;
    double m_position = 0;
    QColor m_on;
    QColor m_accent;
    QPointer<QVariantAnimation> m_slide;
};

// The expanded focus card: header with its four buttons, mode switch, target row, ring, countdown presets,
// round or rule line, the buttons of the mode and state, the reminder hint and the quote, on a diagonal
// gradient of the phase's accent. It only shows and reports taps; the card runs the flows.
class FocusTimerPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusTimerPanel)
public:
    static constexpr int kRingSize = 128;

    explicit FocusTimerPanel(QWidget* parent = nullptr);

    void showTimer(const FocusTimerState& timer, const std::optional<QString>& reminderProblem, const QString& quote);

    QString titleText() const;
    QToolButton* headerButton(const QString& tooltip) const;
    FocusModeSwitch* modeSwitch() const { return m_modes; }
    QWidget* targetRow() const { return m_targetRow; }
    QString targetText() const;
    AppTag* checkinTag() const { return m_checkinTag; }
    QToolButton* clearTargetButton() const { return m_clearTarget; }
    FocusRing* ring() const { return m_ring; }
    ClockText* clock() const { return m_clock; }
    QString captionText() const;
    // The preset chips, in order; empty outside a countdown at start.
    QList<QPushButton*> presetChips() const;
    RoundDots* roundDots() const { return m_dots; }
    QString ruleText() const;
    QPushButton* settingsLink() const { return m_settings; }
    // The visible controls of the button row, in order.
    QList<QWidget*> buttons() const;
    QPushButton* reminderHint() const { return m_reminder; }
    MarqueeText* quote() const { return m_quote; }
    QWidget* quoteRow() const { return m_quoteRow; }

signals:
    void immersiveTapped();
    void miniTapped();
    void statsTapped();
    void collapseTapped();
    void modeTapped(FocusMode mode);
    void targetTapped();
    void clearTargetTapped();
    void presetTapped(int minutes);
    void settingsTapped();
    void mainTapped();
    void resetTapped();
    void finishTapped();
    void skipTapped();
    void endTapped();
    void discardTapped();
    void reminderTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildPresets(const FocusTimerState& timer);
    void rebuildButtons(const FocusTimerState& timer);
    QToolButton* iconButton(const QString& tooltip, QWidget* parent);

    QColor m_accent;
    QColor m_on;
    QLabel* m_phaseIcon = nullptr;
    QLabel* m_title = nullptr;
    QList<QToolButton*> m_headerButtons;
    FocusModeSwitch* m_modes = nullptr;
    QWidget* m_targetRow = nullptr;
    QLabel* m_flag = nullptr;
    QLabel* m_targetLead = nullptr;
    ElidedLabel* m_target = nullptr;
    AppTag* m_checkinTag = nullptr;
    QLabel* m_dropDown = nullptr;
    QToolButton* m_clearTarget = nullptr;
    FocusRing* m_ring = nullptr;
    ClockText* m_clock = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_presets = nullptr;
    QHBoxLayout* m_presetRow = nullptr;
    QString m_presetKey;
    RoundDots* m_dots = nullptr;
    ElidedLabel* m_rule = nullptr;
    QPushButton* m_settings = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QString m_buttonsKey;
    QList<QWidget*> m_buttons;
    QPushButton* m_reminder = nullptr;
    QWidget* m_quoteRow = nullptr;
    AppTag* m_quoteTag = nullptr;
    MarqueeText* m_quote = nullptr;
};
