#pragma once

// The check-in tab: its screen, cards and banners, the statistics page and the archive.

#include "models/checkin.h"
#include "utils/observable.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class BackButton;
class CheckinCreateFlow;
class CheckinFeedback;
class CheckinGoalCard;
class CheckinHeroCard;
class CheckinJoinFlow;
class CheckinNudgeBanner;
class CheckinState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SectionHeader;
class TabTitleBar;
class TimerSource;
struct CheckinCardActions;

// Tab 5, the check-ins; also pushed as a page while the tab is off. It lists the user's goals in three sections
// (due and not done, done today, not due today) under today's progress and the partners' nudges, and leads to
// the statistics, the archive, a goal's detail and joining or creating goals. It reads and changes the goals
// only through the check-in state and rebuilds on each of its changes; each goal keeps one card for as long as
// the screen lives, moved between the sections rather than made again.
class CheckinScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinScreen)
public:
    static constexpr int kLingerMs = 700;
    static constexpr int kCelebrateDelayMs = 450;
    static constexpr int kMaxListWidth = 720;
    static constexpr int kListBottomSpace = 96;

    struct Deps {
        QPointer<CheckinState> checkins;
        QPointer<AppState> app;
        // The signed-in user's id; empty when nobody is signed in.
        std::function<QString()> userId;
        // The linger and celebration timers.
        TimerSource* timers = nullptr;
    };

    // Over the root's check-in state, central state and account.
    explicit CheckinScreen(QWidget* parent = nullptr);
    explicit CheckinScreen(Deps deps, QWidget* parent = nullptr);
    ~CheckinScreen() override;

    // An invite code waiting for the check-in screen, which takes it when shown.
    static Observable<std::optional<QString>>& pendingJoinCode();
    // Asks the check-in screen to look for an invite code on the clipboard.
    static void requestClipboardJoinCheck() { clipboardJoinChecks().request(); }
    static RequestCounter& clipboardJoinChecks();

    // As a pushed page the bar leads with a back arrow.
    void setShowsBack(bool shows);
    bool showsBack() const;
    QString title() const;

    // What the body shows: "loading", "error", "list" or "empty".
    QString view() const;
    CheckinGoalCard* card(const QString& goalId) const { return m_cards.value(goalId); }
    // The goal ids of each section, top to bottom (the done section's also while it is collapsed).
    QStringList pendingIds() const;
    QStringList doneIds() const;
    QStringList notDueIds() const;
    bool doneExpanded() const;
    QString pendingTitle() const;
    QString doneTitle() const;
    QString notDueTitle() const;
    QWidget* doneHeader() const { return m_doneHeader; }
    CheckinHeroCard* heroCard() const { return m_hero; }
    QList<CheckinNudgeBanner*> nudgeBanners() const { return m_banners; }
    QPushButton* joinButton() const { return m_joinButton; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    TabTitleBar* titleBar() const { return m_bar; }
    QToolButton* refreshAction() const { return m_refresh; }
    QToolButton* statsAction() const { return m_stats; }
    QToolButton* moreAction() const { return m_more; }
    QScrollArea* scrollArea() const { return m_scroll; }
    const QSet<QString>& busyIds() const { return m_busyIds; }
    const QSet<QString>& lingeringIds() const { return m_lingeringIds; }
    int lingerTimerCount() const { return int(m_lingerTimers.size()); }
    int rebuildCount() const { return m_rebuilds; }
    // The start steps (first refresh, page seen, waiting invite) have run.
    bool started() const { return m_started; }

    // The check-in actions of the tab.
    QCoro::Task<bool> _toggleCheck(CheckinGoal goal);
    void _scheduleLingerEnd(const QString& goalId);
    QCoro::Task<void> _celebrate(CheckinGoal goal, CheckinFeedback feedback);
    QCoro::Task<void> _sharePoster(QString goalId);
    QCoro::Task<void> _editNote(CheckinGoal goal);
    QCoro::Task<void> _openDetail(QString goalId);
    QCoro::Task<void> _nudgeMember(CheckinGoal goal, CheckinMember member);
    QCoro::Task<void> _reactToMember(CheckinGoal goal, CheckinMember member);
    // The bar's refresh (and F5): a silent refresh, then the page marked seen.
    QCoro::Task<void> _refresh();
    QCoro::Task<void> _openArchived();
    void _openStats();
    void _toggleDone();
    void _reportPendingError();

    // Joining and creating goals; their parts live in checkin_screen_join.cpp, which hands them to the join
    // and create flows living as the screen's children.
    void _onPendingJoin();
    QCoro::Task<void> _maybeCheckClipboardInvite();
    QCoro::Task<void> _joinCircle();
    QCoro::Task<void> _joinWithCode(QString code, bool confirmFirst = false, bool fromClipboard = false);
    QCoro::Task<void> _showCreateChooser();
    QCoro::Task<void> _showCircleTemplateChooser();
    QCoro::Task<void> _createPersonal();
    CheckinJoinFlow* joinFlow();
    CheckinCreateFlow* createFlow();

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void attachState();
    void followOwner();
    QCoro::Task<void> start();
    void rebuild();
    void rebuildBanners();
    void rebuildHero();
    void placeCards();
    void placeSection(QVBoxLayout* box, const QList<CheckinGoal>& goals);
    void rebuildJoinEntry(bool anyShared);
    void restyle();
    void placeFloating();
    CheckinCardActions cardActions();
    QString userId() const;

    // The parts of joining and creating goals (checkin_screen_join.cpp): the body of a tab without goals, the
    // card below a list without circles and the floating "新建"; null leaves the place empty.
    QWidget* makeEmptyBody(QWidget* parent);
    QWidget* makeJoinHintCard(QWidget* parent);
    QWidget* makeCreateButton(QWidget* parent);

    Deps m_deps;
    QSet<QString> m_busyIds;
    QSet<QString> m_lingeringIds;
    QHash<QString, int> m_lingerTimers; // goal id → timer id of its linger end
    std::optional<bool> m_doneExpanded;
    std::optional<bool> m_chevronUp; // the chevron as drawn
    int m_rebuilds = 0;
    bool m_started = false;
    bool m_fromRoot = false;
    std::optional<QString> m_owner;         // the account the start steps ran for
    std::optional<QString> m_followedOwner; // the account refreshed again after its bind

    TabTitleBar* m_bar = nullptr;
    BackButton* m_back = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_stats = nullptr;
    QToolButton* m_more = nullptr;
    QWidget* m_body = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_emptyHost = nullptr;
    QWidget* m_emptyBody = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_bannerBox = nullptr;
    QList<CheckinNudgeBanner*> m_banners;
    CheckinHeroCard* m_hero = nullptr;
    SectionHeader* m_pendingHeader = nullptr;
    QWidget* m_pendingSection = nullptr;
    QVBoxLayout* m_pendingBox = nullptr;
    QWidget* m_doneSection = nullptr;
    QWidget* m_doneHeader = nullptr;
    QLabel* m_doneHeaderText = nullptr;
    QLabel* m_doneChevron = nullptr;
    QWidget* m_doneCards = nullptr;
    QVBoxLayout* m_doneBox = nullptr;
    SectionHeader* m_notDueHeader = nullptr;
    QWidget* m_notDueSection = nullptr;
    QVBoxLayout* m_notDueBox = nullptr;
    QWidget* m_joinSlot = nullptr;
    QPushButton* m_joinButton = nullptr;
    QWidget* m_joinHint = nullptr;
    QWidget* m_floating = nullptr;
    QHash<QString, CheckinGoalCard*> m_cards;
};
