#include "checkins/create/checkin_create_button.h"
#include "story_machine.h"
#include "test_registry.h"

#include <QTest>

// A circle from start to end inside the running program: one account starts it from the template sheet,
// the friend joins by the invite link, both check in, a nudge reaches the friend's badge and banners, the
// widget's focus link records a session, and each account finds its own goals and reminders again.
class TstCheckinCircleStory : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void circleFromStartToEnd()
    {
        StoryMachine m;
        StoryClipboard clipboard;
        m.storeSession(m.first);
        AppStartup startup(m.options());
        startup.start();
        {
            QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(ended.wait(15'000));
        }
        CheckinState& checkins = startup.checkins();
        QWidget* window = &startup.root();

        // The owner starts a reading circle: "新建" → "结伴打卡" → "读书搭子" → the editor creates it.
        HomeShell* shell = shellOf(startup);
        QVERIFY(shell);
        shell->switchTab(HomeShell::checkinTab);
        settle();
        auto* screen = qobject_cast<CheckinScreen*>(shell->tabScreen(HomeShell::checkinTab));
        QVERIFY(screen);
        QTRY_COMPARE(screen->view(), QStringLiteral("empty"));
        screen->findChild<CheckinCreateButton*>()->click();
        settle();
        auto* chooser = openOverlay<AppSheet>(window)->findChild<CheckinCreateChooser*>();
        QVERIFY(chooser);
        QTest::mouseClick(chooser->circleTile(), Qt::LeftButton);
        settle();
        auto* templates = openOverlay<AppSheet>(window)->findChild<CheckinTemplateChooser*>();
        QVERIFY(templates);
        templates->findChild<QAbstractButton*>(QStringLiteral("template:reading"))->click();
        settle();
        auto* editor = openOverlay<AppSheet>(window)->findChild<CheckinEditorSheet*>();
        QVERIFY(editor);
        editor->saveButton()->click();
        QTRY_COMPARE(checkins.goals().size(), 1);
        // The empty tab gives way to the list with the new circle.
        QTRY_COMPARE(screen->view(), QStringLiteral("list"));
        const CheckinGoal circle = checkins.goals().first();
        QCOMPARE(circle.title, QStringLiteral("读书搭子"));
        QVERIFY(circle.shared);
        QVERIFY(circle.inviteCode);
        const QString code = *circle.inviteCode;
        QVERIFY(hasCheckinReminder(m, circle.id));

        // The friend signs in on this machine and opens the invite link: asked first, then joined.
        QVERIFY(runTask(startup.auth().signOut()).ok());
        QTRY_COMPARE(checkins.ownerId(), CheckinState::kLocalOwner);
        QVERIFY(!hasCheckinReminder(m, circle.id));
        QVERIFY(m.signIn(startup, m.second));
        QCOMPARE(checkins.ownerId(), m.second.userId);
        QVERIFY(checkins.goals().isEmpty());
        shell = shellOf(startup);
        QVERIFY(shell);
        m.links.deliver(QUrl(QStringLiteral("tavrel://checkin?code=") + code.toLower()));
        // The tab is made by the link's switch; it asks once its start has read the check-in state.
        QTRY_VERIFY(openOverlay<ChoiceDialog>(window));
        ChoiceDialog* ask = openOverlay<ChoiceDialog>(window);
        QVERIFY2(dialogText(ask).contains(QStringLiteral("检测到邀请码 ") + code), qPrintable(dialogText(ask)));
        QTRY_COMPARE(shell->currentTab(), int(HomeShell::checkinTab));
        ask->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(checkins.goalById(circle.id));
        QTRY_COMPARE(barText(window), QStringLiteral("已加入「读书搭子」，一起坚持！"));
        QVERIFY(hasCheckinReminder(m, circle.id));
        QCOMPARE(checkins.goalById(circle.id)->memberCount, 2);

        // The owner checks in and nudges the friend; the friend's badge counts the nudge, the tab shows it
        // as a banner until the friend leaves the tab.
        shell->switchTab(HomeShell::todayTab);
        // The owner on another device: the session this machine held ended with the sign-out.
        const QString ownerToken = m.service.registerPhoneAccount(m.first.phone).token;
        QCOMPARE(m.service.post(QStringLiteral("/checkin/check"), QJsonObject{{QStringLiteral("goalId"), circle.id}},
                                ownerToken)
                     .status,
                 200);
        QCOMPARE(m.service.post(QStringLiteral("/checkin/nudge"),
                                QJsonObject{{QStringLiteral("goalId"), circle.id},
                                            {QStringLiteral("toUserId"), m.second.userId}},
                                ownerToken)
                     .status,
                 200);
        QVERIFY(runTask(checkins.refresh(true)).ok());
        QCOMPARE(checkins.pendingNudges().size(), 1);
        QCOMPARE(shell->checkinBadgeCount(), checkins.unseenFeedCount() + 1);
        QVERIFY(shell->checkinBadgeCount() >= 2);
        shell->switchTab(HomeShell::checkinTab);
        QTRY_COMPARE(shell->checkinBadgeCount(), 0);
        QCOMPARE(checkins.visibleNudges().size(), 1);
        QCOMPARE(checkins.visibleNudges().first().goalTitle, QStringLiteral("读书搭子"));
        shell->switchTab(HomeShell::todayTab);
        QVERIFY(checkins.visibleNudges().isEmpty());

        // The friend checks in: both are done today on the service.
        const auto checked = runTask(checkins.check(circle.id));
        QVERIFY(checked.ok());
        QVERIFY(checked.value->checkedToday);
        const auto list = m.service.get(QStringLiteral("/checkin/list"), ownerToken);
        const QJsonArray members = list.json.value(QStringLiteral("goals"))
                                       .toArray()
                                       .first()
                                       .toObject()
                                       .value(QStringLiteral("members"))
                                       .toArray();
        QCOMPARE(members.size(), 2);
        for (const QJsonValue& member : members)
            QVERIFY2(member[QStringLiteral("checkedToday")].toBool(), qPrintable(member[QStringLiteral("userId")].toString()));

        // The widget's focus link starts the timer; when the period runs out it is a session of the friend's.
        FocusTimerState& timer = startup.focusTimer();
        m.links.deliver(QUrl(QStringLiteral("tavrel://focus?action=start")));
        QTRY_VERIFY(timer.running());
        QTRY_COMPARE(shell->currentTab(), int(HomeShell::todayTab));
        m.clock.set(*timer.endAt());
        QTRY_COMPARE_WITH_TIMEOUT(startup.appState().focusSessions().size(), 1, 3000);
        QCOMPARE(startup.appState().focusSessions().first().minutes, 25);

        // Back to the owner: the circle with both members checked, the owner's reminder, nothing else.
        QVERIFY(runTask(startup.auth().signOut()).ok());
        QTRY_COMPARE(checkins.ownerId(), CheckinState::kLocalOwner);
        QVERIFY(!hasCheckinReminder(m, circle.id));
        QVERIFY(startup.appState().focusSessions().isEmpty());
        QVERIFY(m.signIn(startup, m.first));
        QCOMPARE(checkins.ownerId(), m.first.userId);
        QCOMPARE(checkins.goals().size(), 1);
        const CheckinGoal back = *checkins.goalById(circle.id);
        QVERIFY(back.checkedToday);
        QCOMPARE(back.memberCount, 2);
        QVERIFY(hasCheckinReminder(m, circle.id));
        settle();
    }
};

PLINDO_TEST(TstCheckinCircleStory)
#include "tst_checkin_circle_story.moc"
