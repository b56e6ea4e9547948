/*
 * Builds one shared list between two users, then takes one user's window through the overview, the
 * list, the task editor and the members sheet, with a picture at each stop. The stops build on
 * each other: the page opened for the list is also the one whose editor and members button are
 * used later. Glyphs are checked at each stop even when no picture is written.
 */
#include "shared_ui_rig.h"

#include "screens/shared_list_screen.h"
#include "screens/shared_lists_screen.h"
#include "screens/shared_members_sheet.h"
#include "screens/shared_task_editor.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "widgets/app_sheet.h"

#include <QAbstractButton>
#include <QDir>
#include <QGlyphRun>
#include <QLineEdit>
#include <QTextLayout>
#include <QToolButton>

namespace {

// Every visible label and button draws all of its glyphs (no empty boxes).
void checkGlyphs(QWidget* top, const QString& shot)
{
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Asks whether the widget would show if top did, so hidden pages and collapsed parts are
        // left out.
        if (!w->isVisibleTo(top))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        // Text that opens with a tag is skipped: the plain layout below would shape the markup
        // itself as letters.
        if (text.isEmpty() || text.startsWith(u'<'))
            continue;
        // Shapes the text with the widget's own font, fallback fonts included. The line must be
        // created, since glyph runs are read from laid out lines.
        QTextLayout layout(text, w->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Index 0 is a font's missing glyph. A failure here leaves this helper alone: the test is
        // marked failed, but the caller carries on.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(shot + u": " + text));
        }
    }
}

// Saves the window when PLINDO_SCREENSHOT_DIR names a folder (scripts/shared-screenshots.sh sets it).
void saveShot(QWidget* window, const QString& name)
{
    SharedUiUser::settle();
    checkGlyphs(window, name);
    const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

class SharedRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The theme controller is shared by the whole process, so a dark or candy row must not
        // colour the tests after it.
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
        // Gives each row its own file names, such as "shared_list_candy_dark.png".
        const QString suffix = pack + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
        SharedListsScreen::clipboardChecked() = true;

        SharedUiRig rig;
        const SharedList home = rig.me.createList(QStringLiteral("家里"));
        rig.me.createList(QStringLiteral("周末采购"));
        rig.guest.join(home.inviteCode);
        const QString me = rig.me.account.userId;
        rig.me.add(home.id, QStringLiteral("交物业费"), QStringLiteral("2025-03-09"));
        rig.guest.add(home.id, QStringLiteral("买牛奶和鸡蛋"), QStringLiteral("2025-03-10"), me);
        rig.guest.add(home.id, QStringLiteral("周末带孩子去公园"));
        const SharedTask done = rig.guest.add(home.id, QStringLiteral("修好厨房水龙头"));
        waitShared(rig.guest.state.setDone(done, true));
        // The guest's changes were made through the other user's state, so this user fetches them
        // before any count is checked.
        rig.me.refresh();

        rig.me.openOverview();
        QTRY_COMPARE(rig.me.navigator->findChild<SharedListsScreen*>()->cards().size(), 2);
        QTest::qWait(100);
        saveShot(rig.me.window(), QStringLiteral("shared_overview_") + suffix);

        SharedListScreen* page = rig.me.openList(home.id);
        // Of the four tasks three are open. The finished one gets a row once the done header is
        // clicked, which makes four.
        QTRY_COMPARE(page->rows().size(), 3);
        page->doneHeader()->click();
        QTRY_COMPARE(page->rows().size(), 4);
        QTest::qWait(100);
        saveShot(rig.me.window(), QStringLiteral("shared_list_") + suffix);

        // The coroutine stays suspended while the sheet is open, so its task is kept and waited
        // for after the dismissal, before the page is used again.
        QCoro::Task<void> editing = page->_edit(rig.me.task(home.id, rig.me.state.tasksOf(home.id).first().id));
        QTRY_VERIFY(rig.me.overlay<AppSheet>());
        QTest::qWait(50);
        saveShot(rig.me.window(), QStringLiteral("shared_editor_") + suffix);
        rig.me.overlay<AppSheet>()->dismiss();
        waitOutcome(std::move(editing));
        SharedUiUser::settle();

        page->membersButton()->click();
        QTRY_VERIFY(rig.me.overlay<AppSheet>());
        QTest::qWait(50);
        saveShot(rig.me.window(), QStringLiteral("shared_members_") + suffix);
        rig.me.overlay<AppSheet>()->dismiss();
    }
};

PLINDO_TEST(SharedRenderTest)
#include "tst_shared_render.moc"
