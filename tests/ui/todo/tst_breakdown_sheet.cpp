/*
 * Drives the breakdown sheet of the capture screen from opening to adoption, with real widgets
 * over an ItemsFixture's state. Each test adds an item, shows a CaptureScreen, opens the sheet
 * from the row's menu or through _aiBreakdown, and reads the BreakdownSheetView inside the
 * overlay. Adopting or dismissing closes the sheet, after which the item's children in the state
 * show what was added. Tests that hold the task wait for its outcome only after closing the sheet.
 */
#include "fakes/fake_chat_server.h"
#include "items/breakdown_sheet.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/item_actions_menu.h"
#include "services/breakdown_service.h"
#include "test_registry.h"
#include "todo/capture_item_row.h"
#include "todo/capture_list_view.h"
#include "todo/capture_screen.h"
#include "todo_rig.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Returns null when no sheet is open or the open one has no breakdown view, so check the result
// before using it.
BreakdownSheetView* sheetView(ItemsFixture& f)
{
    ItemsFixture::settle();
    AppSheet* sheet = f.overlay<AppSheet>();
    return sheet ? sheet->findChild<BreakdownSheetView*>() : nullptr;
}

} // namespace

// Qt Test runs each private slot as its own test; each builds its own fixture, so no items or
// settings pass between them.
class TstBreakdownSheet : public QObject {
    Q_OBJECT
private slots:
    void templatesWithoutAKeyAndAdoptingSome()
    {
        ItemsFixture f;
        NewItemFields fields;
        fields.quadrant = Quadrant::importantNotUrgent;
        fields.deadline = f.clock.now().addDays(10);
        const Item item = f.add(QStringLiteral("准备季度汇报PPT"), fields);
        NewItemFields child;
        child.parentId = item.id;
        f.add(QStringLiteral("已有的一步"), child);
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        CaptureItemRow* row = screen->listView()->rowFor(item.id);
        // The entry is looked up by its label, so the choice still hits if the menu's order
        // changes.
        row->menu()->openPopup()->choose(int(row->menuLabels().indexOf(QStringLiteral("AI 拆解"))));
        BreakdownSheetView* view = sheetView(f);
        QVERIFY(view);
        // Without a key the suggestions are there at once, yet the waiting text is still set and
        // can be read.
        QCOMPARE(view->waitingText(), QStringLiteral("正在生成拆解建议…"));
        QVERIFY(!view->isWaiting());
        QCOMPARE(view->sourceChipText(), QStringLiteral("本地模板"));
        QCOMPARE(view->boxes().size(), 5);
        for (QCheckBox* box : view->boxes())
            QVERIFY(box->isChecked());
        // With no box ticked there is nothing to adopt, so the button must go disabled until one
        // is ticked again.
        for (QCheckBox* box : view->boxes())
            box->setChecked(false);
        QVERIFY(!view->adoptButton()->isEnabled());
        view->boxes().at(0)->setChecked(true);
        view->boxes().at(2)->setChecked(true);
        view->boxes().at(4)->setChecked(true);
        QVERIFY(view->adoptButton()->isEnabled());
        view->adoptButton()->click();
        ItemsFixture::settle();
        // The menu started this breakdown, so the test has no task to wait for and polls instead:
        // the 1 child held before plus the 3 ticked of 5 boxes makes 4.
        QTRY_COMPARE(f.state->childrenOf(item.id).size(), 4);
        const QList<Item> children = f.state->childrenOf(item.id);
        QCOMPARE(titlesOf(children), (QStringList{QStringLiteral("已有的一步"), QStringLiteral("列提纲与要点"),
                                                  QStringLiteral("撰写初稿"), QStringLiteral("审阅定稿")}));
        // Each new step takes the item's quadrant and a share of the time up to its deadline.
        QCOMPARE(children.at(1).quadrant, Quadrant::importantNotUrgent);
        // Index 0 is the child held before, so index 3 is the last adopted step, which falls due
        // exactly at the item's deadline.
        QCOMPARE(children.at(3).deadline->toMSecsSinceEpoch(), fields.deadline->toMSecsSinceEpoch());
        QTRY_VERIFY(screen->filters().expanded.contains(item.id));
        QVERIFY(screen->listView()->rowFor(children.at(3).id));
    }

    void closingAddsNothing()
    {
        ItemsFixture f;
        const Item item = f.add(QStringLiteral("整理书架"));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        auto task = screen->_aiBreakdown(item);
        BreakdownSheetView* view = sheetView(f);
        QVERIFY(view);
        // This title gets a general first step with the title written into it, unlike the report
        // item above.
        QCOMPARE(view->boxes().first()->text(), QStringLiteral("明确目标与范围：整理书架"));
        f.overlay<AppSheet>()->dismiss();
        // Closing without adopting is a normal end, not a failure; waiting for it first lets the
        // checks below see the final state.
        QVERIFY(!waitOutcome(std::move(task)).failed());
        QVERIFY(f.state->childrenOf(item.id).isEmpty());
        QVERIFY(!screen->filters().expanded.contains(item.id));
    }

    // With a key the request runs while the sheet is open; its answer fills the open sheet.
    void chatEndpointFillsTheOpenSheet()
    {
        ItemsFixture f;
        FakeChatServer server;
        server.setReply({200, QByteArray(), {}, true});
        f.state->breakdownService().setSslConfiguration(FakeChatServer::clientSslConfiguration());
        await(f.state->setAiConfig(AiConfig{server.baseUrl(), QStringLiteral("sk-test"), QString()}));
        const Item item = f.add(QStringLiteral("整理书架"));
        auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
        auto task = screen->_aiBreakdown(item);
        BreakdownSheetView* view = sheetView(f);
        QVERIFY(view);
        QVERIFY(view->isWaiting());
        QCOMPARE(view->waitingText(), QStringLiteral("正在请求 AI 生成拆解建议…"));
        QTRY_COMPARE(server.requests().size(), 1);
        // The sheet is closed while its request is still unanswered, and the task must end without
        // failure even so.
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(task)).failed());

        server.replyWithContent(QStringLiteral("[\"清空书架\", \"分类\", \"上架\"]"));
        auto second = screen->_aiBreakdown(item);
        view = sheetView(f);
        // The answer arrives after the sheet is open, so the chip is polled; its change shows that
        // the boxes now hold the reply's steps.
        QTRY_COMPARE(view->sourceChipText(), QStringLiteral("AI 生成"));
        QCOMPARE(view->boxes().size(), 3);
        // No box is touched first: steps from the reply come ticked, so all 3 are adopted in the
        // reply's order.
        view->adoptButton()->click();
        QVERIFY(!waitOutcome(std::move(second)).failed());
        QCOMPARE(titlesOf(f.state->childrenOf(item.id)),
                 (QStringList{QStringLiteral("清空书架"), QStringLiteral("分类"), QStringLiteral("上架")}));

        // A refused key falls back to the templates, and the chip says so.
        server.setReply({401, QByteArray("{}"), {}, false});
        auto third = screen->_aiBreakdown(item);
        view = sheetView(f);
        QTRY_COMPARE(view->sourceChipText(), QStringLiteral("本地模板"));
        f.overlay<AppSheet>()->dismiss();
        QVERIFY(!waitOutcome(std::move(third)).failed());
    }
};

PLINDO_TEST(TstBreakdownSheet)
#include "tst_breakdown_sheet.moc"
