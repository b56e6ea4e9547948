#include "join_rig.h"
#include "test_registry.h"

#include <QAction>
#include <QTest>

// Joining a friend's circle from the check-in screen: typed or pasted into the dialog, from an app link, or
// found on the clipboard; links and the clipboard only after the user confirms, the clipboard once a run.
class TstCheckinJoin : public QObject {
    Q_OBJECT
private slots:
    void typedCodeJoinsTheCircle()
    {
        JoinRig r;
        const ServiceCircle circle = createCircle(r.rig, r.rig.other, QStringLiteral("晨跑"));
        (void)r.flow->_joinCircle();
        settle();
        QVERIFY(r.joinDialog());
        QLineEdit* field = r.codeField();
        QVERIFY(field->hasFocus());
        QCOMPARE(field->placeholderText(), QStringLiteral("例如 K7M2P9QXH4TW"));
        QTest::keyClicks(field, QStringLiteral("  ") + circle.inviteCode.toLower());
        QCOMPARE(field->text().trimmed(), circle.inviteCode);
        r.joinDialogButton(QStringLiteral("加入"))->click();
        QTRY_VERIFY(r.memberOf(circle.id));
        QTRY_COMPARE(r.window.barText(), QStringLiteral("已加入「晨跑」，一起坚持！"));
        QCOMPARE(r.rig.sentBodies(QStringLiteral("/checkin/join")).value(0).value(QStringLiteral("inviteCode")),
                 QJsonValue(circle.inviteCode));
        // The circle is the user's on the service too.
        r.rig.refresh(true);
        QVERIFY(r.memberOf(circle.id));
    }

    // The code as the circle page shows it, in groups of four or letter-spaced, joins too; so does one typed
    // with uneven gaps (the field holds nothing but the code).
    void codeTypedAsShownJoins_data()
    {
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("gap");
        QTest::addRow("groups of four") << 4 << 4 << " ";
        QTest::addRow("letter-spaced") << 1 << 1 << " ";
        QTest::addRow("uneven groups and gaps") << 4 << 8 << "  ";
    }
    void codeTypedAsShownJoins()
    {
        QFETCH(int, lead);
        QFETCH(int, group);
        QFETCH(QString, gap);
        JoinRig r;
        const ServiceCircle circle = createCircle(r.rig, r.rig.other, QStringLiteral("晨跑"));
        QString typed = circle.inviteCode.left(lead);
        for (qsizetype i = lead; i < circle.inviteCode.size(); i += group)
            typed += gap + circle.inviteCode.mid(i, group);
        (void)r.flow->_joinCircle();
        settle();
        QTest::keyClicks(r.codeField(), typed);
        QCOMPARE(r.codeField()->text(), typed);
        r.joinDialogButton(QStringLiteral("加入"))->click();
        QTRY_VERIFY(r.memberOf(circle.id));
        QCOMPARE(r.rig.sentBodies(QStringLiteral("/checkin/join")).value(0).value(QStringLiteral("inviteCode")),
                 QJsonValue(circle.inviteCode));
    }

    void emptyOrCancelledDialogJoinsNothing()
    {
        JoinRig r;
        (void)r.flow->_joinCircle();
        settle();
        QTest::keyClicks(r.codeField(), QStringLiteral("   "));
        r.joinDialogButton(QStringLiteral("加入"))->click();
        settle();
        QVERIFY(!r.joinDialog());
        (void)r.flow->_joinCircle();
        settle();
        QTest::keyClicks(r.codeField(), QStringLiteral("ABCD2345"));
        r.joinDialogButton(QStringLiteral("取消"))->click();
        settle();
        QVERIFY(!r.joinDialog());
        QCOMPARE(r.joinRequests(), 0);
        QVERIFY(!r.window.bar());
    }

    // The paste button takes a bare code that the clipboard check would ignore; a clipboard without a
    // code warns and leaves the field as it was.
    void pasteButtonTakesTheFirstFreeStandingCode()
    {
        JoinRig r;
        const ServiceCircle circle = createCircle(r.rig, r.rig.other, QStringLiteral("读书"));
        (void)r.flow->_joinCircle();
        settle();
        auto* paste = r.codeField()->findChild<QAction*>(QStringLiteral("pasteCode"));
        QVERIFY(paste);
        QCOMPARE(paste->toolTip(), QStringLiteral("从剪贴板粘贴"));

        r.clipboard = QStringLiteral("随便一句话 ABCD23456");
        QTest::keyClicks(r.codeField(), QStringLiteral("XY"));
        paste->trigger();
        QCOMPARE(r.codeField()->text(), QStringLiteral("XY"));
        QTRY_COMPARE(r.window.barText(), QStringLiteral("剪贴板里没找到邀请码，请手动输入"));

        r.clipboard = QStringLiteral("码是 ") + circle.inviteCode.toLower() + QStringLiteral("，快来");
        paste->trigger();
        QCOMPARE(r.codeField()->text(), circle.inviteCode);
        r.joinDialogButton(QStringLiteral("加入"))->click();
        QTRY_VERIFY(r.memberOf(circle.id));
    }

    // The service's refusal shows its own words; a reply the app cannot read shows "加入失败" with the
    // short error; nothing is joined either way.
    void refusalsShowInAnErrorBar()
    {
        JoinRig r;
        (void)r.flow->_joinWithCode(QStringLiteral("zzzz2222"));
        QTRY_COMPARE(r.window.barText(), QStringLiteral("邀请码无效或已失效"));
        QCOMPARE(r.window.bar()->request().icon, BarIconKind::error);
        QCOMPARE(r.rig.sentBodies(QStringLiteral("/checkin/join")).value(0).value(QStringLiteral("inviteCode")),
                 QJsonValue(QStringLiteral("ZZZZ2222")));

        r.rig.fixture.service().injectFaults(QStringLiteral("/checkin/join"), 1,
                                             InjectedFault::reply(200, R"({"goal":{"id":5}})"));
        (void)r.flow->_joinWithCode(QStringLiteral("ABCD2345"));
        QTRY_VERIFY(r.window.barText().startsWith(QStringLiteral("加入失败，")));
        QCOMPARE(r.window.bar()->request().icon, BarIconKind::error);
        QVERIFY(r.rig.state.goals().isEmpty());
    }

    // A link's code waits until a shown screen takes it, then asks before joining; declining joins nothing.
    void linkCodeAsksFirst()
    {
        JoinRig r;
        const ServiceCircle circle = createCircle(r.rig, r.rig.other, QStringLiteral("早起"));
        r.window.window->hide();
        CheckinScreen::pendingJoinCode().set(circle.inviteCode);
        settle();
        QVERIFY(!r.confirmation());
        QCOMPARE(CheckinScreen::pendingJoinCode().value(), std::optional(circle.inviteCode));

        r.window.window->show();
        r.flow->_onPendingJoin();
        settle();
        ChoiceDialog* ask = r.confirmation();
        QVERIFY(ask);
        QVERIFY(!CheckinScreen::pendingJoinCode().value());
        // Taking the link's code spends the run's clipboard look: the tab entered next offers nothing more.
        QVERIFY(CheckinJoinFlow::_clipboardChecked());
        QVERIFY2(JoinRig::messageOf(ask).contains(QStringLiteral("检测到邀请码 ") + circle.inviteCode +
                                                  QStringLiteral("，要和好友结伴打卡吗？")),
                 qPrintable(JoinRig::messageOf(ask)));
        ask->button(QStringLiteral("取消"))->click();
        settle();
        QCOMPARE(r.joinRequests(), 0);

        CheckinScreen::pendingJoinCode().set(circle.inviteCode);
        settle();
        QVERIFY(r.confirmation());
        r.confirmation()->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(r.memberOf(circle.id));
        QTRY_COMPARE(r.window.barText(), QStringLiteral("已加入「早起」，一起坚持！"));
    }

    void clipboardOffer_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("offered");
        QTest::addRow("invite message") << "我在打卡结伴「晨跑」\n邀请码：%1 快来" << true;
        QTest::addRow("link in lower case") << "tavrel://checkin?code=%2" << true;
        QTest::addRow("bare code") << "%1" << false;
        QTest::addRow("label without the word") << "邀请码：%1" << false;
        QTest::addRow("code glued to a letter") << "一起打卡 邀请码：%1X" << false;
        QTest::addRow("shared-list link") << "打卡 tavrel://shared?code=%1" << false;
        QTest::addRow("empty") << "" << false;
    }
    void clipboardOffer()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, offered);
        JoinRig r;
        const ServiceCircle circle = createCircle(r.rig, r.rig.other, QStringLiteral("晨跑"));
        r.clipboard = QString(clipboard).replace(QStringLiteral("%1"), circle.inviteCode).replace(QStringLiteral("%2"), circle.inviteCode.toLower());
        CheckinScreen::requestClipboardJoinCheck();
        settle();
        QCOMPARE(r.clipboardReads, 1);
        ChoiceDialog* ask = r.confirmation();
        QCOMPARE(ask != nullptr, offered);
        if (!ask)
            return;
        QVERIFY(JoinRig::messageOf(ask).contains(QStringLiteral("剪贴板里发现邀请码 ") + circle.inviteCode +
                                                 QStringLiteral("，要和好友结伴打卡吗？")));
        ask->button(QStringLiteral("加入"))->click();
        QTRY_VERIFY(r.memberOf(circle.id));
    }

    // The clipboard is looked at once a run, whatever the answer; a circle already joined asks nothing;
    // a waiting link code wins and the clipboard is not read at all.
    void clipboardIsLookedAtOncePerRun()
    {
        {
            JoinRig r;
            const ServiceCircle first = createCircle(r.rig, r.rig.other, QStringLiteral("晨跑"));
            const ServiceCircle second = createCircle(r.rig, r.rig.other, QStringLiteral("夜读"));
            r.clipboard = QStringLiteral("tavrel://checkin?code=") + first.inviteCode;
            CheckinScreen::requestClipboardJoinCheck();
            settle();
            r.confirmation()->button(QStringLiteral("取消"))->click();
            settle();
            r.clipboard = QStringLiteral("tavrel://checkin?code=") + second.inviteCode;
            CheckinScreen::requestClipboardJoinCheck();
            settle();
            QVERIFY(!r.confirmation());
            QCOMPARE(r.clipboardReads, 1);
            QCOMPARE(r.joinRequests(), 0);
        }
        {
            JoinRig r;
            const ServiceCircle mine = createCircle(r.rig, r.rig.me, QStringLiteral("我的圈"));
            r.rig.refresh(true);
            r.clipboard = QStringLiteral("一起打卡吧，邀请码 ") + mine.inviteCode.toLower();
            CheckinScreen::requestClipboardJoinCheck();
            settle();
            QCOMPARE(r.clipboardReads, 1);
            QVERIFY(!r.confirmation());
            QCOMPARE(r.joinRequests(), 0);
        }
        {
            JoinRig r;
            const ServiceCircle linked = createCircle(r.rig, r.rig.other, QStringLiteral("链接圈"));
            r.window.window->hide();
            CheckinScreen::pendingJoinCode().set(linked.inviteCode);
            r.window.window->show();
            r.clipboard = QStringLiteral("tavrel://checkin?code=ABCD2345");
            CheckinScreen::requestClipboardJoinCheck();
            settle();
            QCOMPARE(r.clipboardReads, 0);
            QVERIFY(!r.confirmation());
            r.flow->_onPendingJoin();
            settle();
            QVERIFY(JoinRig::messageOf(r.confirmation()).contains(linked.inviteCode));
        }
    }

    // A screen that has no check-in state yet leaves a link's code and the clipboard for a later one.
    void withoutStateCodesWait()
    {
        JoinRig r;
        r.flow->setCheckinState(nullptr);
        r.clipboard = QStringLiteral("tavrel://checkin?code=ABCD2345");
        CheckinScreen::pendingJoinCode().set(QStringLiteral("ABCD2345"));
        CheckinScreen::requestClipboardJoinCheck();
        settle();
        QCOMPARE(CheckinScreen::pendingJoinCode().value(), std::optional(QStringLiteral("ABCD2345")));
        QVERIFY(!CheckinJoinFlow::_clipboardChecked());
        QVERIFY(!r.confirmation());
        r.flow->setCheckinState(&r.rig.state);
        r.flow->_onPendingJoin();
        settle();
        QVERIFY(r.confirmation());
    }

    // A screen that is not shown neither reads the clipboard nor spends the run's one look.
    void hiddenScreenLeavesTheClipboardAlone()
    {
        JoinRig r;
        r.window.window->hide();
        r.clipboard = QStringLiteral("tavrel://checkin?code=ABCD2345");
        CheckinScreen::requestClipboardJoinCheck();
        settle();
        QCOMPARE(r.clipboardReads, 0);
        QVERIFY(!CheckinJoinFlow::_clipboardChecked());
    }
};

PLINDO_TEST(TstCheckinJoin)
#include "tst_checkin_join.moc"
