#pragma once

#include "checkin_detail_texts.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The detail page's check button for today and, once checked, the note button under it. It lives as
// long as the page and swaps its face with a 220 ms cross-fade when the state changes.
class CheckinDetailCheckCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailCheckCard)
public:
    static constexpr int kFadeMs = 220;

    explicit CheckinDetailCheckCard(QWidget* parent = nullptr);

    void setGoal(const CheckinGoal& goal, bool checking);
    std::optional<CheckinDetailButtonState> state() const { return m_state; }
    QPushButton* button() const { return m_button; }
    QString buttonText() const;
    // "备注：…" or "写今日备注"; null unless checked today.
    QPushButton* noteButton() const { return m_note; }
    bool isFading() const;

signals:
    void checkRequested();
    void noteRequested();

private:
    void startFade();

    QPushButton* m_button = nullptr;
    QLabel* m_buttonLabel = nullptr;
    QPushButton* m_note = nullptr;
    QLabel* m_fadeOut = nullptr;
    QPointer<QVariantAnimation> m_fade;
    std::optional<CheckinDetailButtonState> m_state;
};

// "开始计时", or "正在为它计时 · 去今日页看看" while the goal is being timed.
class CheckinDetailFocusButton final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailFocusButton)
public:
    explicit CheckinDetailFocusButton(QWidget* parent = nullptr);
    void setTimed(bool timed);
    bool isTimed() const { return m_timed; }
    QPushButton* button() const { return m_button; }

signals:
    void clicked();

private:
    QPushButton* m_button;
    bool m_timed = false;
};
