#include "checkins/checkin_react_picker.h"
#include "checkins/tab/checkin_tab_banners.h"
#include "checkins/tab/checkin_tab_circle_card.h"
#include "checkins/tab/checkin_tab_compact_row.h"
#include "kit/controls/user_avatar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "render_shot.h"
#include "tab_rig.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList labelTexts(QWidget* root)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        out << label->text();
    return out;
}

QJsonObject memberJson(const QString& id, const QString& name, bool checked)
{
    return QJsonObject{{u"userId"_s, id}, {u"name"_s, name}, {u"checkedToday"_s, checked}};
}

} // namespace

// A circle on the tab: who has checked in, the user's own check-in, and tapping a partner to nudge or to
// send a reaction, against the service.
class TstCheckinCircleCard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TabRig> m_rig;

    CheckinMemberAvatar* avatarOf(CheckinCircleCard* card, const QString& userId)
    {
        for (CheckinMemberAvatar* avatar : card->avatars()) {
            if (avatar->member().userId == userId)
                return avatar;
        }
        return nullptr;
    }

private slots:
    void init() { m_rig = std::make_unique<TabRig>(); }
    void cleanup() { m_rig.reset(); }

    void partnersAreNudgedOrEncouraged()
    {
        TabRig& r = *m_rig;
        const LocalServiceFixture::Account third = r.fixture.registerPhoneAccount();
        const QString goal = r.create(r.me, u"早起"_s, std::nullopt, {}, true);
        const QString code = r.inviteCodeOf(goal);
        r.join(r.other, code);
        r.join(third, code);
        r.checkNow(r.other, goal);
        CheckinScreen* s = r.open();

        CheckinGoalCard* card = s->card(goal);
        QVERIFY(card->showsCircle());
        CheckinCircleCard* circle = card->circleCard();
        QCOMPARE(circle->countText(), u"已打 1/3"_s);
        QCOMPARE(circle->avatars().size(), 3);
        QCOMPARE(avatarOf(circle, r.me.userId)->toolTip(), u"我 · 还没打卡"_s);
        const CheckinMember partner = avatarOf(circle, r.other.userId)->member();
        QVERIFY(avatarOf(circle, r.other.userId)->toolTip().endsWith(u"已打卡，点头像送鼓励"_s));
        const CheckinMember missing = avatarOf(circle, third.userId)->member();
        QCOMPARE(avatarOf(circle, third.userId)->toolTip(), missing.name + u" · 今日未打卡，点头像催一下"_s);
        QCOMPARE(circle->recentLines().size(), 1);
        QVERIFY(circle->recentLines().at(0)->isPartner());
        QCOMPARE(circle->action()->state(), u"idle"_s);
        QCOMPARE(circle->action()->mainButton()->text(), u"现在打卡"_s);
        QCOMPARE(s->heroCard()->text(), u"1 位伙伴已打卡，还有 1 位没打"_s);

        // A partner who checked in gets a reaction.
        avatarOf(circle, r.other.userId)->click();
        settle();
        auto* sheet = openOverlay<AppSheet>(r.window.window.get());
        QVERIFY(sheet);
        sheet->findChild<CheckinReactPicker*>()->tiles().at(0)->click();
        QTRY_COMPARE(r.window.barText(), u"已把 👍 送给 "_s + partner.name);
        const QList<QJsonObject> reacts = r.sentBodies(u"/checkin/react"_s);
        QCOMPARE(reacts.size(), 1);
        QCOMPARE(reacts.at(0).value(u"toUserId"_s).toString(), r.other.userId);

        // One who has not is nudged after a word on the daily limit.
        circle = s->card(goal)->circleCard();
        avatarOf(circle, third.userId)->click();
        settle();
        auto* ask = openOverlay<ChoiceDialog>(r.window.window.get());
        QVERIFY(ask);
        QVERIFY(labelTexts(ask).contains(u"催打卡"_s));
        QVERIFY(labelTexts(ask).contains(missing.name + u" 今天还没打卡，拍一拍催一下？（每天限一次）"_s));
        ask->button(u"催一下"_s)->click();
        QTRY_COMPARE(r.window.barText(), u"已催 "_s + missing.name + u" 打卡"_s);
        QCOMPARE(r.sentBodies(u"/checkin/nudge"_s).at(0).value(u"toUserId"_s).toString(), third.userId);

        // The service keeps the limit: a second nudge today shows its refusal.
        r.window.bar()->close(FeedbackBar::CloseReason::dismissed);
        settle();
        avatarOf(s->card(goal)->circleCard(), third.userId)->click();
        settle();
        openOverlay<ChoiceDialog>(r.window.window.get())->button(u"催一下"_s)->click();
        QTRY_VERIFY(r.window.bar() && r.window.barText() != u"已催 "_s + missing.name + u" 打卡"_s);
        QVERIFY(!r.window.barText().startsWith(u"催打卡失败"_s));
        QCOMPARE(r.window.bar()->request().icon, BarIconKind::warning);

        // Declining the nudge sends nothing.
        const int nudges = r.requestCount(u"/checkin/nudge"_s);
        avatarOf(s->card(goal)->circleCard(), third.userId)->click();
        settle();
        openOverlay<ChoiceDialog>(r.window.window.get())->button(u"取消"_s)->click();
        settle();
        QCOMPARE(r.requestCount(u"/checkin/nudge"_s), nudges);
    }

    // The user's check-in from the card: checking, checked with undo and note, then everybody in.
    void ownCheckInAndEverybodyIn()
    {
        TabRig& r = *m_rig;
        const QString goal = r.create(r.me, u"读书"_s, std::nullopt, {}, true);
        r.join(r.other, r.inviteCodeOf(goal));
        CheckinScreen* s = r.open();
        CheckinCircleCard* circle = s->card(goal)->circleCard();
        circle->action()->mainButton()->click();
        QCOMPARE(circle->action()->state(), u"checking"_s);
        QCOMPARE(circle->action()->text(), u"打卡中…"_s);
        QVERIFY(!circle->action()->mainButton()->isEnabled());
        r.waitIdle();
        QCOMPARE(circle->action()->state(), u"checked"_s);
        QCOMPARE(circle->action()->mainButton()->text(), u"今日已打卡 "_s + *r.goal(goal).checkedAt + u" · 撤销"_s);
        QCOMPARE(circle->action()->noteButton()->text(), u"写备注"_s);
        QCOMPARE(circle->countText(), u"已打 1/2"_s);
        QVERIFY(!circle->action()->isSwitching()); // motion is reduced in tests

        // The partner checks in too: the card turns to the success tint without any button.
        r.checkNow(r.other, goal);
        r.refresh(true);
        settle();
        QCOMPARE(circle->countText(), u"全员到齐"_s);
        QCOMPARE(circle->allDoneText(), u"今天全员到齐 🎉"_s);
        QVERIFY(!circle->action()->isVisibleTo(circle));
        QVERIFY(s->card(goal)->fillColor() != currentTheme().card.fill);
    }

    // A circle of ten shows eight avatars and "+2"; a nameless member is "友"; on a day the circle is not
    // due there is no count and no action, and received reactions are listed.
    void bigCircleOnAnOffDay()
    {
        TabRig& r = *m_rig;
        QJsonArray members{QJsonObject{{u"userId"_s, r.me.userId},
                                       {u"name"_s, u"我自己"_s},
                                       {u"reactionCounts"_s, QJsonObject{{u"👍"_s, 2}}}}};
        for (int i = 1; i < 10; ++i)
            members.append(memberJson(u"u%1"_s.arg(i), i == 1 ? QString() : u"伙伴%1"_s.arg(i), false));
        r.refresh();
        r.serveList(QJsonArray{goalJson(u"big"_s, u"周末爬山"_s,
                                        QJsonObject{{u"shared"_s, true},
                                                    {u"memberCount"_s, 10},
                                                    {u"scheduledToday"_s, false},
                                                    {u"members"_s, members}})});
        CheckinScreen* s = r.open();
        CheckinCircleCard* circle = s->card(u"big"_s)->circleCard();
        QCOMPARE(circle->avatars().size(), 8);
        QCOMPARE(circle->moreBadgeText(), u"+2"_s);
        QCOMPARE(circle->avatars().at(1)->avatar()->person().name, u"友"_s);
        QVERIFY(circle->countText().isEmpty());
        QVERIFY(!circle->action()->isVisibleTo(circle));
        QCOMPARE(circle->receivedText(), u"今天收到 👍2"_s);
        QCOMPARE(circle->subtitle(), u"10 人"_s);
        QCOMPARE(s->notDueIds(), QStringList{u"big"_s});
    }

    // A goal's title, its members' names and notes of 300,000 characters, as a circle's data may hold what others
    // wrote: the compact row and the circle card measure only what they show of each.
    void longTextsDrawQuickly()
    {
        TabRig& r = *m_rig;
        const QString text = renderShot::heldLongText();
        CheckinGoal goal;
        goal.id = u"long"_s;
        goal.title = text;
        goal.shared = true;
        goal.memberCount = 3;
        goal.checkedToday = true;
        goal.checkedAt = u"07:00"_s;
        goal.todayNote = text;
        for (int i = 0; i < 3; ++i) {
            CheckinMember member;
            member.userId = i == 0 ? r.me.userId : u"u%1"_s.arg(i);
            member.name = text;
            member.checkedToday = true;
            member.checkedAt = u"07:0%1"_s.arg(i);
            member.todayNote = text;
            goal.members.append(member);
        }
        const CheckinCardContext context{r.me.userId};
        auto* row = new CheckinCompactRow(goal.id, {}, r.window.window.get());
        row->setGeometry(0, 0, 600, 80);
        row->show();
        auto* circle = new CheckinCircleCard(goal.id, {}, r.window.window.get());
        circle->setGeometry(0, 100, 600, 300);
        circle->show();
        // Each refresh of the list shows the goal again.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i) {
            row->display(goal, context);
            circle->display(goal, context);
            settle();
        }
        const qint64 ms = clock.elapsed() + renderShot::drawMs(row) + renderShot::drawMs(circle);
        QVERIFY2(ms < renderShot::kQuickDrawMs, qPrintable(u"%1 ms"_s.arg(ms)));
        QCOMPARE(row->title(), text);
        QCOMPARE(circle->title(), text);
    }
};

PLINDO_TEST(TstCheckinCircleCard)
#include "tst_checkin_circle_card.moc"
