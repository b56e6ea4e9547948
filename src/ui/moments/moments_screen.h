#pragma once

// The moments area: the moments tab, life time, special days and inspiration notes.

#include <QPointer>
#include <QWidget>

class AppState;
class LifeHeroCard;
class MomentsDaysColumn;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class TabTitleBar;
class TimerSource;

// Tab 4, the personal life view: the life-progress card, then the wishes and the recorded special days
// (side by side from 700 px of body width, else one below the other), and a note that all of it is
// private. "记录日子" records a day of the kind the filter shows.
class MomentsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MomentsScreen)
public:
    static constexpr int kWideFrom = 700;
    static constexpr int kSidePadding = 16;

    // Without a central state it shows only its title bar. Without timers, Qt's.
    explicit MomentsScreen(AppState* state = nullptr, TimerSource* timers = nullptr, QWidget* parent = nullptr);

    // What is shown (tests).
    TabTitleBar* bar() const { return m_bar; }
    LifeHeroCard* lifeCard() const { return m_lifeCard; }
    QWidget* wishesSection() const { return m_wishes; }
    MomentsDaysColumn* daysColumn() const { return m_days; }
    QPushButton* recordButton() const { return m_fab; }
    QLabel* footnote() const { return m_footnote; }
    QScrollArea* scrollArea() const { return m_scroll; }
    int bodyWidth() const;
    bool isWideLayout() const { return m_wide; }

    void _recordDay();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _wishesSection();
    void applyWidth(bool force = false);
    void placeFab();
    void restyle();

    QPointer<AppState> m_state;
    TabTitleBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    LifeHeroCard* m_lifeCard = nullptr;
    QBoxLayout* m_columns = nullptr;
    QWidget* m_wishes = nullptr;
    MomentsDaysColumn* m_days = nullptr;
    QLabel* m_footnote = nullptr;
    QPushButton* m_fab = nullptr;
    QWidget* m_fabLane = nullptr;
    bool m_wide = false;
};
