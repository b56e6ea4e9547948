#pragma once

#include "models/life_goal.h"
#include "models/wish_plan.h"
#include "plans/plan_review.h"

#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QPushButton;

// The texts of the plan page's header, on the snapshot's day.
struct PlanHeaderTexts {
    QString phaseLine;  // empty: left out
    QString weekLine;   // "本周 <done>/<due>", empty when not shown
    double weekShare = 0;
    QString rateLine;   // "近 4 周做到 ..."; empty when not shown
    QString targetLine;
    bool targetOverdue = false; // drawn in the error colour
    QString elapsedLine;        // "计划已走过 ..."; empty when not shown

    static PlanHeaderTexts of(const WishPlan& plan, const PlanSnapshot& snapshot);
};

// The first card of the plan page: the wish's badge, title and status, the phase, this week's and the last
// four weeks' figures, the target date, the elapsed share, and a quiet advice headline.
class PlanHeaderCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanHeaderCard)
public:
    PlanHeaderCard(const WishPlan& plan, const std::optional<LifeGoal>& wish, const PlanSnapshot& snapshot,
                   const std::optional<PlanReview>& review, QWidget* parent = nullptr);

    static QString statusLabel(WishPlanStatus status);
    const PlanHeaderTexts& texts() const { return m_texts; }

private:
    PlanHeaderTexts m_texts;
};

// A tinted box with an icon, a title, one line per body text and right-aligned buttons below.
class PlanNoticeCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanNoticeCard)
public:
    // No tint: the theme's primary container at half opacity.
    PlanNoticeCard(const QIcon& icon, const QString& title, const QStringList& body,
                   const std::optional<QColor>& tint = std::nullopt, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QPushButton* addButton(const QString& label, bool filled = false);
    QList<QPushButton*> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<QColor> m_tint;
    QHBoxLayout* m_buttonRow = nullptr;
    QList<QPushButton*> m_buttons;
};
