#pragma once

#include "kit/icons/nav_icons.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;
class QVBoxLayout;

// One tab of the home shell: its index, label and icon.
struct ShellTab {
    int index;
    QString label;
    NavIcon icon;
};

// The six tabs by index: to-do, quadrants, schedule, today, moments, check-in.
const QList<ShellTab>& shellTabs();

// The count on the check-in tab: nothing at 0, the number up to 9, "9+" above.
QString navBadgeText(int count);
// Paints the badge at the top right of an icon box.
void paintNavBadge(QPainter& p, const QRectF& iconBox, int count);

// One entry of the side rail: a 56 by 32 pill holding the icon, and the label under it.
class RailButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RailButton)
public:
    static constexpr int kWidth = 88;

    RailButton(NavIcon icon, const QString& label, QWidget* parent = nullptr);

    NavIcon navIcon() const { return m_icon; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    int badgeCount() const { return m_badge; }
    void setBadgeCount(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    NavIcon m_icon;
    bool m_selected = false;
    bool m_hovered = false;
    int m_badge = 0;
};

// The wide shell's side rail: the tab groups (with a short line between groups), the inspiration entry
// at the end of the last group, scrolling when the window is short, and the settings entry fixed at the
// bottom. 88 wide.
class GroupedRail final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupedRail)
public:
    explicit GroupedRail(QWidget* parent = nullptr);

    void setGroups(const QList<QList<int>>& groups);
    const QList<QList<int>>& groups() const { return m_groups; }
    void setCurrentTab(int tab);
    void setBadgeCount(int count);

    // The button of a tab, or null when the tab is not on the rail.
    RailButton* buttonFor(int tab) const;
    RailButton* inspirationButton() const { return m_inspiration; }
    RailButton* settingsButton() const { return m_settings; }

signals:
    void tabChosen(int tab);
    void inspirationChosen();
    void settingsChosen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QList<QList<int>> m_groups;
    int m_current = -1;
    int m_badge = 0;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QList<QPair<int, RailButton*>> m_tabButtons;
    RailButton* m_inspiration = nullptr;
    RailButton* m_settings = nullptr;
};

// The narrow shell's bottom navigation bar: one entry per destination tab.
class BottomNavBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomNavBar)
public:
    explicit BottomNavBar(QWidget* parent = nullptr);

    void setDestinations(const QList<int>& tabs);
    const QList<int>& destinations() const { return m_tabs; }
    void setSelectedTab(int tab);
    int selectedTab() const { return m_selected; }
    void setBadgeCount(int count);
    // Where an entry sits (for tests and accessibility).
    QRect entryRect(int tab) const;

    QSize sizeHint() const override;
    // As a tap on the entry would (keyboard and screen readers).
    void choose(int tab);

signals:
    void tabChosen(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int entryAt(QPoint pos) const;

    QList<int> m_tabs;
    int m_selected = -1;
    int m_focusTab = -1;
    int m_badge = 0;
    int m_pressed = -1;
};

// A 1-pixel line in the theme's outline-variant colour.
class ShellDivider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellDivider)
public:
    explicit ShellDivider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
