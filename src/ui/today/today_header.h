#pragma once

#include "state/today_lists.h"

#include <QPointer>
#include <QWidget>

class BrandMark;
class QLabel;
class QToolButton;
class QVariantAnimation;
class SkinProgressBar;

// The Today tab's title bar: the brand mark filled to the day's share done (changes animate over 600 ms),
// the greeting, the inspiration pill, "回顾" and the narrow windows' settings button; below it the logical
// date and, once there is anything to do, the progress bar with "完成 d/t".
class TodayHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayHeader)
public:
    static constexpr int kFillMs = 600;

    explicit TodayHeader(QWidget* parent = nullptr);

    void setDay(const QString& greeting, const QString& dateLine, const TodayCounts& counts);

    QString greeting() const;
    QString dateLine() const;
    // Empty while there is nothing to do.
    QString countText() const;
    QColor countColor() const;
    QColor dateColor() const;
    SkinProgressBar* progressBar() const { return m_bar; }
    BrandMark* mark() const { return m_mark; }
    QToolButton* reviewButton() const { return m_review; }
    // The share the mark is headed for.
    double markTarget() const { return m_target; }

private:
    void restyle();

    BrandMark* m_mark = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_date = nullptr;
    SkinProgressBar* m_bar = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_review = nullptr;
    QPointer<QVariantAnimation> m_fill;
    double m_target = -1;
};
