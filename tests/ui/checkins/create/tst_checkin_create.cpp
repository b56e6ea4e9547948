/*
 * Drives the create flow through its real sheets, from the chooser or the empty tab to the goal
 * editor, and checks what reaches the service. CreateRig adds the create flow to the join rig, so
 * both flows share one screen and one check-in state. Each test starts a flow, settles, finds the
 * open sheet by the type of its content, and acts on it. Sheets are dismissed between steps so
 * that the next lookup can only find the new one.
 */
#include "account/auth_form_widgets.h"
#include "checkins/create/checkin_create_choice_tile.h"
#include "checkins/create/checkin_create_empty_path.h"
#include "checkins/create/checkin_create_flow.h"
#include "checkins/create/checkin_create_sheets.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "checkins/create/checkin_join_hint_card.h"
#include "join_rig.h"
#include "kit/sheets/app_sheet.h"
#include "test_registry.h"

#include <QTest>

namespace {

// The flows of a stand-in screen over the join rig's check-in state.
struct CreateRig : JoinRig {
    // The base class is built first, so the screen and the bound state are ready here.
    CheckinCreateFlow* create = new CheckinCreateFlow(screen, &rig.state);

    // Finds the content by type inside the open sheet, and gives null both when no sheet is open
    // and when the open one holds something else. That lets a test check which step of the flow is
    // showing.
    template <typename Content> Content* openSheet() const
    {
        AppSheet* sheet = openOverlay<AppSheet>(context());
        return sheet ? sheet->findChild<Content*>() : nullptr;
    }
    CheckinEditorSheet* editor() const { return openSheet<CheckinEditorSheet>(); }
    // Rows are found by object name, for example "template:custom" for the id "custom", so the
    // lookup does not depend on the label shown.
    QAbstractButton* templateRow(const QString& id) const
    {
        auto* chooser = openSheet<CheckinTemplateChooser>();
        return chooser ? chooser->findChild<QAbstractButton*>(QStringLiteral("template:") + id) : nullptr;
    }
    // Needs an open sheet, since the lookup is not checked for null.
    void dismissSheet() const
    {
        openOverlay<AppSheet>(context())->dismiss();
        settle();
    }
};

} // namespace

// New goals from the check-in screen: "新建" asks what to make, a circle always passes the template
// chooser, and every path ends in the goal editor that creates the goal on the service.
class TstCheckinCreate : public QObject {
    Q_OBJECT
private slots:
    void chooserLeadsToTheRightEditor()
    {
        CreateRig r;
        (void)r.create->_showCreateChooser();
        // The call returns while the sheet is still open, so the test settles and then looks the
        // chooser up among the overlays.
        settle();
        auto* chooser = r.openSheet<CheckinCreateChooser>();
        QVERIFY(chooser);
        QCOMPARE(chooser->personalTile()->title(), QStringLiteral("个人目标"));
        QCOMPARE(chooser->circleTile()->subtitle(), QStringLiteral("和朋友为同一件事打卡、互相鼓励"));
        QTest::mouseClick(chooser->personalTile(), Qt::LeftButton);
        settle();
        QVERIFY(r.editor());
        QCOMPARE(r.editor()->heading()->text(), QStringLiteral("新建个人目标"));
        QVERIFY(!r.editor()->shared());
        r.dismissSheet();

        (void)r.create->_showCreateChooser();
        settle();
        QTest::mouseClick(r.openSheet<CheckinCreateChooser>()->circleTile(), Qt::LeftButton);
        settle();
        QVERIFY2(!r.editor(), "a circle never opens the editor directly");
        auto* templates = r.openSheet<CheckinTemplateChooser>();
        QVERIFY(templates);
        QStringList labels;
        for (QAbstractButton* row : templates->rows())
            labels << row->text();
        // The comparison covers order as well as content. The extra parentheses keep the macro
        // from splitting the braced list at its commas.
        QCOMPARE(labels, (QStringList{QStringLiteral("早起搭子"), QStringLiteral("健身搭子"),
                                      QStringLiteral("读书搭子"), QStringLiteral("自定义")}));
        r.templateRow(QStringLiteral("custom"))->click();
        settle();
        QVERIFY(r.editor());
        QCOMPARE(r.editor()->heading()->text(), QStringLiteral("发起结伴打卡"));
        QVERIFY(r.editor()->shared());
        // The custom row starts blank, unlike the named templates, which fill in a title and a
        // reminder.
        QVERIFY(r.editor()->titleEdit()->text().isEmpty());
        QVERIFY(!r.editor()->reminderOn());
    }

    void dismissingASheetChangesNothing()
    {
        CreateRig r;
        (void)r.create->_showCreateChooser();
        settle();
        // Dismissing has to end the flow without moving on to the next step, so no sheet may be
        // left open afterwards.
        r.dismissSheet();
        QVERIFY(!openOverlay<AppSheet>(r.context()));
        (void)r.create->_showCircleTemplateChooser();
        settle();
        r.dismissSheet();
        QVERIFY(!openOverlay<AppSheet>(r.context()));
        // Counted at the service, so a create sent by either dismissed flow would show up here.
        QCOMPARE(r.rig.fixture.service().requests(QStringLiteral("/checkin/create")).size(), 0);
    }

    void templateCircleIsCreatedOnTheService_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("remindMinute");
        QTest::addColumn<QString>("freqType");
        // Each row lists what the service must receive when the template is saved unedited; the
        // title must also match the one the editor opens with. Changing a template's defaults
        // means changing its row here.
        QTest::addRow("early rise") << "early_rise" << "早起搭子" << 420 << "daily";
        QTest::addRow("fitness") << "fitness" << "健身搭子" << 1080 << "weekly";
        QTest::addRow("reading") << "reading" << "读书搭子" << 1260 << "daily";
    }
    void templateCircleIsCreatedOnTheService()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(int, remindMinute);
        QFETCH(QString, freqType);
        CreateRig r;
        (void)r.create->_showCircleTemplateChooser();
        settle();
        r.templateRow(id)->click();
        settle();
        CheckinEditorSheet* editor = r.editor();
        QVERIFY(editor);
        QCOMPARE(editor->titleEdit()->text(), title);
        QVERIFY(editor->shared());
        editor->saveButton()->click();
        // Saving waits for the service's reply, so the test polls until the sheet has closed
        // before it reads the request and the new goal.
        QTRY_VERIFY(!openOverlay<AppSheet>(r.context()));
        // With no request recorded, value(0) gives an empty object and the comparisons below fail
        // instead of reading out of range.
        const QJsonObject sent = r.rig.sentBodies(QStringLiteral("/checkin/create")).value(0);
        QCOMPARE(sent.value(QStringLiteral("shared")).toBool(), true);
        QCOMPARE(sent.value(QStringLiteral("remindMinute")).toInt(), remindMinute);
        QCOMPARE(sent.value(QStringLiteral("freqType")).toString(), freqType);
        // Comparing the whole list also proves that the goal was added once and not twice.
        QCOMPARE(r.rig.titles(), QStringList{title});
        QVERIFY(r.rig.state.goals().value(0).shared);
        QVERIFY(r.rig.state.goals().value(0).inviteCode);
    }

    // The empty tab's three ways and the hint card's two reach the same flows.
    void emptyStateAndHintCardOpenTheirFlows()
    {
        CreateRig r;
        // The callbacks are given in the order personal, circle, join. They hold the rig by
        // reference, which works because the widget is a child of the rig's screen and goes away
        // with it.
        auto* empty = new CheckinEmptyDualPath({[&r] { (void)r.create->_createPersonal(); },
                                                [&r] { (void)r.create->_showCircleTemplateChooser(); },
                                                [&r] { (void)r.flow->_joinCircle(); }},
                                               r.screen);
        // At 600 wide there is room for a tile broader than 420, so the width check below really
        // tests the tile's limit.
        empty->resize(600, 700);
        empty->show();
        settle();
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("开始你的第一次打卡"));
        QCOMPARE(empty->joinButton()->text(), QStringLiteral("已有邀请码？点此加入"));
        QVERIFY(empty->personalTile()->width() <= 420);

        QTest::mouseClick(empty->personalTile(), Qt::LeftButton);
        settle();
        QCOMPARE(r.editor()->heading()->text(), QStringLiteral("新建个人目标"));
        r.dismissSheet();
        QTest::mouseClick(empty->circleTile(), Qt::LeftButton);
        settle();
        QVERIFY(r.openSheet<CheckinTemplateChooser>());
        r.dismissSheet();
        empty->joinButton()->click();
        settle();
        QVERIFY(r.joinDialog());
        // The join dialog is not an AppSheet, so dismissSheet cannot close it.
        r.joinDialog()->dismiss();
        settle();

        // This card takes the join callback first and the start callback second, so swapping them
        // would open the wrong flow; the clicks below check both.
        auto* hint = new CheckinJoinHintCard([&r] { (void)r.flow->_joinCircle(); },
                                             [&r] { (void)r.create->_showCircleTemplateChooser(); }, r.screen);
        hint->show();
        QCOMPARE(hint->startButton()->text(), QStringLiteral("发起结伴打卡"));
        QCOMPARE(hint->joinButton()->text(), QStringLiteral("输入邀请码"));
        hint->startButton()->click();
        settle();
        QVERIFY(r.openSheet<CheckinTemplateChooser>());
        r.dismissSheet();
        hint->joinButton()->click();
        settle();
        QVERIFY(r.joinDialog());
    }
};

PLINDO_TEST(TstCheckinCreate)
#include "tst_checkin_create.moc"
