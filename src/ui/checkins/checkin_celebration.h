#pragma once

#include "checkins/checkin_feedback.h"
#include "kit/sheets/modal_overlay.h"
#include "models/checkin.h"

#include <QCoroTask>
#include <QPixmap>
#include <functional>

class AnimationController;
class CheckinCheckMark;
class QLabel;
class QPushButton;
class RollingNumber;

using CelebrationAction = std::function<void()>;

// The celebration's content. A milestone shows the day count large with its sentence and offers a note or a
// poster; any other feedback shows the closing card of a finished day with the quote and the day's
// timeline. A burst of dots plays once behind the content and may fly past the card's edge, so the widget
// reaches kBurstMargin beyond the card on every side.
class CelebrationCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CelebrationCard)
public:
    static constexpr int kBurstMs = 1100;
    static constexpr int kBurstMargin = 48;
    static constexpr int kMaxCardWidth = 340;
    static constexpr int kContentTop = 26;

    // `close` pops the dialog; every button closes first and then runs its action.
    CelebrationCard(const CheckinGoal& goal, const CheckinFeedback& feedback, const QString& quote,
                    CelebrationAction writeNote, CelebrationAction poster, CelebrationAction openToday,
                    std::function<void()> close, QWidget* parent = nullptr);

    bool isMilestoneFace() const { return m_milestone; }
    // The card itself, inside the burst margin.
    QRect cardRect() const;
    void setCardWidth(int width);
    int cardWidth() const { return m_cardWidth; }

    const QColor& goalColor() const { return m_goalColor; }
    const QColor& numberColor() const { return m_numberColor; }
    RollingNumber* number() const { return m_number; }
    CheckinCheckMark* checkMark() const { return m_mark; }
    // Every text shown, top to bottom (labels only).
    QStringList lines() const;
    QPushButton* writeNoteButton() const { return m_writeNote; }
    QPushButton* posterButton() const { return m_poster; }
    QPushButton* openTodayButton() const { return m_openToday; }
    QPushButton* okButton() const { return m_ok; }
    AnimationController* burst() const { return m_burst; }
    QList<QColor> burstColors() const;
    bool burstStarted() const { return m_started; }

    void _closeThen(const CelebrationAction& action);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildIcon(const CheckinGoal& goal);
    void buildMilestone(const CheckinGoal& goal, const CheckinFeedback& feedback);
    void buildClosing(const CheckinFeedback& feedback, const QString& quote);
    QLabel* addLine(const QString& text, int pixelSize, int weight, const QColor& color, bool wrap = true);
    QPushButton* actionButton(const QString& text, const char* variant, const CelebrationAction& action);

    bool m_milestone;
    int m_cardWidth = kMaxCardWidth;
    QColor m_goalColor;
    QColor m_numberColor;
    CelebrationAction m_writeNoteAction, m_posterAction, m_openTodayAction;
    std::function<void()> m_close;
    class QVBoxLayout* m_column = nullptr;
    QList<QLabel*> m_lines;
    RollingNumber* m_number = nullptr;
    CheckinCheckMark* m_mark = nullptr;
    QPushButton* m_writeNote = nullptr;
    QPushButton* m_poster = nullptr;
    QPushButton* m_openToday = nullptr;
    QPushButton* m_ok = nullptr;
    AnimationController* m_burst;
    bool m_started = false;
};

// The modal dialog around the card: it fades in while growing from 0.86 to full size with a slight
// overshoot (at once when motion is reduced).
class CelebrationDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CelebrationDialog)
public:
    static constexpr int kEnterMs = 220;

    CelebrationDialog(QWidget* context, const CheckinGoal& goal, const CheckinFeedback& feedback, const QString& quote,
                      CelebrationAction openToday, CelebrationAction poster, CelebrationAction writeNote);

    CelebrationCard* card() const { return m_card; }
    AnimationController* entrance() const { return m_enter; }
    bool isEntering() const;
    // The card's scale and opacity at the entrance's progress.
    double entranceScale() const;
    double entranceOpacity() const;

protected:
    QRect panelGeometry() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onEnterTick();

    CelebrationCard* m_card = nullptr;
    AnimationController* m_enter = nullptr;
    QPixmap m_frame;
};

// Shows the card and completes when it has closed. The actions run after the card has gone, over the page
// that showed it.
QCoro::Task<void> showCheckinCelebration(QWidget* context, CheckinFeedback feedback, CheckinGoal goal,
                                         CelebrationAction openToday, CelebrationAction poster,
                                         CelebrationAction writeNote, QString quote);
