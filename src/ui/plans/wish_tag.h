#pragma once

#include "kit/controls/app_tag.h"
#include "models/plan_link.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class QLabel;
class QPushButton;

// The tag beside an item or routine of a live plan: the wish's title cut to maxChars in a colour near the
// wish's own, or "心愿计划" when the wish is gone.
class WishTag final : public AppTag {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishTag)
public:
    WishTag(AppState& state, PlanLink link, int maxChars = 8, QWidget* parent = nullptr);

    // The text itself when it has n user-perceived characters or fewer, else its first n and "…".
    static QString shortName(const QString& text, int n);

private:
    void refresh();

    QPointer<AppState> m_state;
    PlanLink m_link;
    int m_maxChars;
    QString m_title;
    std::optional<quint32> m_color;
};

// The line at the top of the item and routine editors that tells which wish, plan and phase an entry came
// from, with "查看计划". It takes no space without a link or when the plan is gone.
class PlanSourceLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanSourceLine)
public:
    PlanSourceLine(AppState& state, std::optional<PlanLink> link, QWidget* parent = nullptr);

    QString firstLine() const;
    QString secondLine() const;
    QPushButton* viewButton() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<AppState> m_state;
    std::optional<PlanLink> m_link;
    QString m_planId;
    QLabel* m_first = nullptr;
    QLabel* m_second = nullptr;
    QPushButton* m_view = nullptr;
};
