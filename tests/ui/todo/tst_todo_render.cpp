/*
 * Fills a fixture with sample items and saves pictures of the list, the breakdown sheet, the wide
 * and narrow matrix and the search page, once for each theme row. The theme is set first and gives
 * the suffix of the picture names. Each block then opens a window of its own, fills it, brings the
 * screen to the wanted state and calls renderShot::checkAndSave(). Fixtures live in separate
 * blocks, so one is gone before the next is built.
 */
#include "items/item_search_page.h"
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "test_registry.h"
#include "todo/capture_item_row.h"
#include "todo/capture_list_view.h"
#include "todo/capture_screen.h"
#include "todo/matrix_screen.h"
#include "todo_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A week of things to do: quadrants, dates, tags, a project with steps, done work.
QString fillItems(ItemsFixture& f)
{
    // Gives the first item a deadline, a schedule and a tag together, so its row carries each kind
    // of detail.
    NewItemFields fields;
    fields.quadrant = Quadrant::importantUrgent;
    fields.deadline = ItemsFixture::at(3, 12, 18, 0);
    fields.scheduledAt = ItemsFixture::at(3, 11, 14, 30);
    fields.tags = {QStringLiteral("工作")};
    const Item report = f.add(QStringLiteral("写季度总结报告"), fields);
    // Both steps are added with this object, so they share the parent and have no quadrant or
    // date.
    NewItemFields child;
    child.parentId = report.id;
    f.add(QStringLiteral("收集各组的数据"), child);
    const Item outline = f.add(QStringLiteral("列出提纲"), child);
    await(f.state->toggleDone(outline.id));
    NewItemFields late;
    late.quadrant = Quadrant::importantNotUrgent;
    late.scheduledAt = ItemsFixture::at(3, 8, 9, 0);
    late.tags = {QStringLiteral("健康")};
    f.add(QStringLiteral("约体检"), late);
    NewItemFields urgent;
    urgent.quadrant = Quadrant::notImportantUrgent;
    urgent.deadline = ItemsFixture::at(3, 9, 20, 0);
    f.add(QStringLiteral("交电费"), urgent);
    NewItemFields calm;
    calm.quadrant = Quadrant::notImportantNotUrgent;
    f.add(QStringLiteral("整理相册"), calm);
    f.add(QStringLiteral("给妈妈打电话"));
    NewItemFields tagged;
    tagged.tags = {QStringLiteral("家里"), QStringLiteral("周末")};
    f.add(QStringLiteral("修阳台的灯"), tagged);
    const Item done = f.add(QStringLiteral("退掉健身卡"));
    await(f.state->toggleDone(done.id));
    // The project's id is returned because the list picture needs its row to open the steps.
    return report.id;
}

} // namespace

class TodoRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void shots_data() { renderShot::addThemeRows({{QStringLiteral("indigo"), false}, {QStringLiteral("candy"), true}}); }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // Declared ahead of the blocks, so the theme outlasts each fixture drawn in it.
        const renderShot::ThemeScope theme(pack, dark);
        const QString suffix = theme.suffix();

        {
            ItemsFixture f(QSize(1000, 760));
            const QString project = fillItems(f);
            auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
            // Opens the project so that its finished and unfinished steps are in the picture.
            screen->listView()->rowFor(project)->expandButton()->click();
            ItemsFixture::settle();
            QTest::mouseClick(screen->listView()->doneHeader(), Qt::LeftButton);
            ItemsFixture::settle();
            renderShot::checkAndSave(f.window.get(), QStringLiteral("todo_list_") + suffix);

            // The task is kept, not awaited, because it waits on the sheet it opens. The sheet has
            // to be dismissed before waitOutcome(), which would otherwise wait for an answer that
            // never comes.
            auto task = screen->_aiBreakdown(f.item(project));
            ItemsFixture::settle();
            QVERIFY(f.overlay<AppSheet>());
            QTest::qWait(350);
            renderShot::checkAndSave(f.window.get(), QStringLiteral("todo_breakdown_") + suffix);
            f.overlay<AppSheet>()->dismiss();
            QVERIFY(!waitOutcome(std::move(task)).failed());
        }
        {
            ItemsFixture f(QSize(1000, 760));
            fillItems(f);
            showScreen(f, new MatrixScreen(f.state.get()));
            renderShot::checkAndSave(f.window.get(), QStringLiteral("todo_matrix_") + suffix);
        }
        {
            ItemsFixture f(QSize(420, 820));
            fillItems(f);
            auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
            // The narrow window shows the matrix inside the capture screen, so the view is
            // switched there instead of showing a MatrixScreen.
            screen->setView(CaptureScreen::View::matrix);
            ItemsFixture::settle();
            QVERIFY(screen->showsMatrix());
            renderShot::checkAndSave(f.window.get(), QStringLiteral("todo_matrix_narrow_") + suffix);
        }
        {
            ItemsFixture f(QSize(1000, 760));
            fillItems(f);
            auto* page = showScreen(f, new ItemSearchDelegate(*f.state, QStringLiteral("搜索事项…")));
            page->setQuery(QStringLiteral("报告"));
            ItemsFixture::settle();
            // The second query replaces the first, so the picture is of its results; the character
            // occurs in two of the sample titles.
            page->setQuery(QStringLiteral("电"));
            ItemsFixture::settle();
            renderShot::checkAndSave(f.window.get(), QStringLiteral("todo_search_") + suffix);
        }
    }
};

PLINDO_TEST(TodoRenderTest)
#include "tst_todo_render.moc"
