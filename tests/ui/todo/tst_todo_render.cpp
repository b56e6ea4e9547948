#include "screens/capture_item_row.h"
#include "screens/capture_list_view.h"
#include "screens/capture_screen.h"
#include "screens/item_search_page.h"
#include "screens/matrix_screen.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "todo_rig.h"
#include "widgets/app_sheet.h"

#include <QAbstractButton>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QToolButton>

namespace {

// Every visible label and button of the window draws all of its glyphs (no empty boxes).
void checkGlyphs(QWidget* top, const QString& shot)
{
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        if (text.isEmpty())
            continue;
        QTextLayout layout(text, w->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(shot + u": " + text));
        }
    }
}

// Saves the window when PLINDO_SCREENSHOT_DIR names a folder (scripts/todo-screenshots.sh sets it).
void saveShot(QWidget* window, const QString& name)
{
    checkGlyphs(window, name);
    const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// A week of things to do: quadrants, dates, tags, a project with steps, done work.
QString fillItems(ItemsFixture& f)
{
    NewItemFields fields;
    fields.quadrant = Quadrant::importantUrgent;
    fields.deadline = ItemsFixture::at(3, 12, 18, 0);
    fields.scheduledAt = ItemsFixture::at(3, 11, 14, 30);
    fields.tags = {QStringLiteral("工作")};
    const Item report = f.add(QStringLiteral("写季度总结报告"), fields);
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
    return report.id;
}

} // namespace

class TodoRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
    }

    void shots_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addRow("indigo light") << "indigo" << false;
        QTest::addRow("candy dark") << "candy" << true;
    }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        ThemeController::instance().setThemePackId(pack);
        ThemeController::instance().setDark(dark);
        const QString suffix = pack + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));

        {
            ItemsFixture f(QSize(1000, 760));
            const QString project = fillItems(f);
            auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
            screen->listView()->rowFor(project)->expandButton()->click();
            ItemsFixture::settle();
            QTest::mouseClick(screen->listView()->doneHeader(), Qt::LeftButton);
            ItemsFixture::settle();
            saveShot(f.window.get(), QStringLiteral("todo_list_") + suffix);

            auto task = screen->_aiBreakdown(f.item(project));
            ItemsFixture::settle();
            QVERIFY(f.overlay<AppSheet>());
            QTest::qWait(350);
            saveShot(f.window.get(), QStringLiteral("todo_breakdown_") + suffix);
            f.overlay<AppSheet>()->dismiss();
            QVERIFY(!waitOutcome(std::move(task)).failed());
        }
        {
            ItemsFixture f(QSize(1000, 760));
            fillItems(f);
            showScreen(f, new MatrixScreen(f.state.get()));
            saveShot(f.window.get(), QStringLiteral("todo_matrix_") + suffix);
        }
        {
            ItemsFixture f(QSize(420, 820));
            fillItems(f);
            auto* screen = showScreen(f, new CaptureScreen(f.state.get()));
            screen->setView(CaptureScreen::View::matrix);
            ItemsFixture::settle();
            QVERIFY(screen->showsMatrix());
            saveShot(f.window.get(), QStringLiteral("todo_matrix_narrow_") + suffix);
        }
        {
            ItemsFixture f(QSize(1000, 760));
            fillItems(f);
            auto* page = showScreen(f, new ItemSearchDelegate(*f.state, QStringLiteral("搜索事项…")));
            page->setQuery(QStringLiteral("报告"));
            ItemsFixture::settle();
            page->setQuery(QStringLiteral("电"));
            ItemsFixture::settle();
            saveShot(f.window.get(), QStringLiteral("todo_search_") + suffix);
        }
    }
};

PLINDO_TEST(TodoRenderTest)
#include "tst_todo_render.moc"
