#pragma once

#include "models/checkin_reply.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class SkinProgressBar;

// Colours a label of the tab (the app's style sheet would win over a palette).
void setCheckinTextColor(QWidget* label, const QColor& color);

// A goal's icon on the tab: a 40 px square of the goal colour at 16 % with the goal's emoji, or the fallback
// icon in the goal colour.
class CheckinGoalIcon final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinGoalIcon)
public:
    enum class Fallback { flag, groupAdd, group };
    static constexpr int kSide = 40;

    explicit CheckinGoalIcon(QWidget* parent = nullptr);
    void set(const QString& emoji, const QColor& color, Fallback fallback);
    const QString& emoji() const { return m_emoji; }
    Fallback fallback() const { return m_fallback; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emoji;
    QColor m_color;
    Fallback m_fallback = Fallback::flag;
};

// Today's progress over the list: the sentence above an 8 px bar; success-tinted once every goal is done.
class CheckinHeroCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinHeroCard)
public:
    explicit CheckinHeroCard(QWidget* parent = nullptr);

    void set(const QString& text, int done, int total);
    QString text() const;
    bool isAllDone() const { return m_total > 0 && m_done >= m_total; }
    double progress() const;
    QColor background() const;
    QColor accent() const;
    SkinProgressBar* bar() const { return m_bar; }
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
    SkinProgressBar* m_bar;
    int m_done = 0;
    int m_total = 0;
};

// A partner's nudge: "<name> 催你打卡「<goal>」了" with a close button ("知道了").
class CheckinNudgeBanner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinNudgeBanner)
public:
    CheckinNudgeBanner(const CheckinNudge& nudge, std::function<void(qint64)> dismiss, QWidget* parent = nullptr);

    qint64 nudgeId() const { return m_id; }
    QString text() const;
    QToolButton* closeButton() const { return m_close; }
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_id;
    QLabel* m_text;
    QToolButton* m_close;
};
