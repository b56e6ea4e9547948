/*
 * Builds the item screens once for each of four theme rows and saves pictures of them: the
 * quick-add bar and its popup menu, the quick-add sheet, the editor sheet and the detail panel
 * beside the shell. Each block in shots() makes its own fixture, drives the widgets as a user
 * would, lets the work settle, checks a few facts and then takes the picture. The blocks share the
 * theme, which lives outside the fixtures and is put back in cleanup().
 */
#include "app/my_app.h"
#include "fakes/memory_prefs_store.h"
#include "items/item_detail_children.h"
#include "items/item_detail_controller.h"
#include "items/item_detail_panel.h"
#include "items/item_editor_sheet.h"
#include "items/quick_add_bar.h"
#include "items/quick_add_sheet.h"
#include "items_fixture.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/item_actions_menu.h"
#include "render_shot.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A week of things to do, as the screens would show them.
void fillItems(ItemsFixture& f, QString* openId)
{
    // This item has tags and no dates or note, unlike the report item below.
    NewItemFields tagged;
    tagged.tags = {QStringLiteral("工作"), QStringLiteral("健康"), QStringLiteral("家里")};
    f.add(QStringLiteral("整理上周的会议纪要"), tagged);
    NewItemFields fields;
    fields.note = QStringLiteral("先把提纲发给组长看一下，再补数据");
    fields.deadline = ItemsFixture::at(3, 12, 18, 0);
    fields.scheduledAt = ItemsFixture::at(3, 11, 14, 30);
    fields.quadrant = Quadrant::importantUrgent;
    fields.tags = {QStringLiteral("工作")};
    // The parent has to be stored first, because the two children further down are tied to it by
    // its id.
    Item item = f.add(QStringLiteral("写季度总结报告"), fields);
    // The reminder is set on the returned copy, so it takes a second save to reach the stored
    // item. The 10 minutes are anchored to the schedule at 14:30, not to the deadline at 18:00.
    item.remindAnchor = Item::anchorSchedule;
    item.remindLeadMinutes = 10;
    await(f.state->updateItem(item));
    NewItemFields child;
    child.parentId = item.id;
    f.add(QStringLiteral("收集各组的数据"), child);
    const Item done = f.add(QStringLiteral("列出提纲"), child);
    // One child is finished and the other left open, so the pictures hold both states of a child
    // row.
    await(f.state->toggleDone(done.id));
    *openId = item.id;
}

} // namespace

class ItemsRenderTest final : public QObject {
    Q_OBJECT
private slots:
    // The theme controller is one shared instance. Without this reset the last row's pack and dark
    // mode would carry over into tests that run later in the same process.
    void cleanup()
    {
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
    }

    void shots_data()
    {
        // Each row is one pack in one mode, so shots() runs four times and not for all pairs of
        // pack and mode.
        renderShot::addThemeRows({{QStringLiteral("indigo"), false},
                                  {QStringLiteral("candy"), true},
                                  {QStringLiteral("journal"), false},
                                  {QStringLiteral("aurora"), true}});
    }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        ThemeController::instance().setThemePackId(pack);
        ThemeController::instance().setDark(dark);
        // The suffix goes into each picture name. Without it, the pictures of one row would
        // overwrite those of the row before.
        const QString suffix = renderShot::Theme{pack, dark}.suffix();

        // The bar after a dated addition, with its bar of actions.
        {
            ItemsFixture f(QSize(720, 420));
            auto* column = new QVBoxLayout(f.screen);
            f.screen->resize(720, 420);
            column->setContentsMargins(16, 16, 16, 16);
            auto* bar = new QuickAddBar(*f.state, f.screen);
            column->addWidget(bar);
            QString id;
            column->addWidget(new ItemActionsMenu({{QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), [] {}}},
                                                  true, ItemActionsMenu::kDefaultTooltip, f.screen),
                              0, Qt::AlignRight);
            column->addStretch(1);
            ItemsFixture::settle();
            // The first line is submitted and settled before the second is set, because a finished
            // addition clears the field and could wipe text put there too early.
            bar->field()->setText(QStringLiteral("明天下午3点开会"));
            QTest::keyClick(bar->field(), Qt::Key_Return);
            ItemsFixture::settle();
            // This line is left without Enter, so the picture shows a filled field while the
            // feedback still speaks of the first addition.
            bar->field()->setText(QStringLiteral("周五前交报告"));
            ItemsFixture::settle();
            QCOMPARE(f.barText(), QStringLiteral("已排期到 3月11日 15:00"));
            renderShot::checkAndSave(f.window.get(), QStringLiteral("items_bar_") + suffix);

            // This menu is outside the column layout, so it is placed and shown by hand. The popup
            // is then saved as a widget of its own, and its actions are empty because nothing is
            // clicked.
            auto* menu = new ItemActionsMenu(
                {{QStringLiteral("今天做"), ItemIcons::icon(ItemIcon::today), [] {}},
                 {QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit), [] {}},
                 {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline), [] {}, true}},
                false, ItemActionsMenu::kDefaultTooltip, f.screen);
            menu->move(600, 80);
            menu->show();
            ItemActionsPopup* popup = menu->openPopup();
            ItemsFixture::settle();
            renderShot::save(popup, QStringLiteral("items_menu_") + suffix);
            popup->close();
        }

        // The quick-add sheet for another day, after two additions.
        {
            ItemsFixture f(QSize(900, 640));
            // The task stays pending while the sheet is open. It is kept here and waited for after
            // dismiss(), so the coroutine ends before the fixture it refers to is destroyed.
            auto task = showQuickAddSheet(f.screen, *f.state, QDate(2025, 3, 12), quickAddSheetTitle(QDate(2025, 3, 12)));
            auto* sheet = f.window->findChild<QuickAddSheet*>();
            sheet->field()->setText(QStringLiteral("买牛奶"));
            QTest::keyClick(sheet->field(), Qt::Key_Return);
            sheet->field()->setText(QStringLiteral("周五前交报告"));
            QTest::keyClick(sheet->field(), Qt::Key_Return);
            ItemsFixture::settle();
            // The title lacks 周五前, which shows that the date words were cut out. The check stops
            // after the title and leaves the planned times to the quick-add tests.
            QVERIFY(sheet->lastAdded().startsWith(QStringLiteral("已添加「交报告」")));
            renderShot::checkAndSave(f.window.get(), QStringLiteral("items_sheet_") + suffix);
            f.overlay<AppSheet>()->dismiss();
            QVERIFY(!waitOutcome(std::move(task)).failed());
        }

        // The editor sheet of an item with every field set.
        {
            ItemsFixture f(QSize(900, 900));
            QString id;
            fillItems(f, &id);
            auto task = showItemEditor(f.screen, *f.state, f.item(id));
            ItemsFixture::settle();
            auto* editor = f.window->findChild<ItemEditor*>();
            QVERIFY(editor);
            QVERIFY(editor->width() <= AppSheet::kMaxWidth);
            // Looks for content that sticks out on the right. The right edge of each shown
            // descendant is mapped into the editor and may pass its width by one pixel: in an
            // editor 560 wide, a child at x 100 with width 480 ends at 580 and fails against 561.
            for (QWidget* w : editor->findChildren<QWidget*>()) {
                if (w->isVisibleTo(editor))
                    QVERIFY2(w->mapTo(editor, QPoint(w->width(), 0)).x() <= editor->width() + 1,
                             qPrintable(w->metaObject()->className()));
            }
            renderShot::checkAndSave(f.window.get(), QStringLiteral("items_editor_") + suffix);
            f.overlay<AppSheet>()->dismiss();
            QVERIFY(!waitOutcome(std::move(task)).failed());
        }

        // The detail panel beside the shell.
        {
            ItemsFixture f;
            MemoryPrefsStore prefs;
            WindowService windowService(prefs);
            // The shared pointer refers to a local object, so it is set before the shell is built
            // and cleared again before this block ends.
            WindowService::setInstance(&windowService);
            QString id;
            fillItems(f, &id);
            // The root takes its theme from the central state.
            f.state->setThemePack(pack);
            f.state->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
            AppObjects objects;
            objects.appState = f.state.get();
            auto* shell = new HomeShell(f.state.get());
            {
                // The inner scope destroys the root window while the window service is still
                // installed.
                MyApp root(objects, shell);
                root.resize(1280, 720);
                root.show();
                ItemDetailController::open(id);
                ItemsFixture::settle();
                auto* panel = qobject_cast<ItemDetailPanel*>(shell->detailPanel());
                QVERIFY(panel);
                QCOMPARE(panel->width(), HomeShell::kWidePanelWidth);
                renderShot::checkAndSave(&root, QStringLiteral("items_panel_") + suffix);
                QScrollBar* scroll = panel->findChild<QScrollArea*>()->verticalScrollBar();
                // The panel is taller than one picture can show, so a second one is taken from the
                // end of its scroll range.
                scroll->setValue(scroll->maximum());
                ItemsFixture::settle();
                // Both children from fillItems() count here, the finished one included.
                QCOMPARE(panel->children()->rows().size(), 2);
                renderShot::save(&root, QStringLiteral("items_panel_end_") + suffix);
                // The controller is reached through static calls, so the open item is closed here
                // rather than left for the next theme row.
                ItemDetailController::close();
            }
            WindowService::setInstance(nullptr);
        }
    }
};

PLINDO_TEST(ItemsRenderTest)
#include "tst_items_render.moc"
