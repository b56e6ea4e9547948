/*
 * Renders the shared-list overview, a list page, the task editor and the members sheet in a light
 * and a dark theme. Two users first fill the lists through the service, then one window walks from
 * screen to screen in a single run. A shot is taken after the expected cards, rows or sheet have
 * turned up, so the order of the steps decides what each picture holds.
 */
#include "shared_ui_rig.h"

#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "shared/shared_list_screen.h"
#include "shared/shared_lists_screen.h"
#include "shared/shared_members_sheet.h"
#include "shared/shared_task_editor.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// Checks and saves the window once it has settled (scripts/shared-screenshots.sh sets the folder).
void saveShot(QWidget* window, const QString& name)
{
    SharedUiUser::settle();
    renderShot::checkAndSave(window, name);
}

} // namespace

class SharedRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void shots_data() { renderShot::addThemeRows({{QStringLiteral("indigo"), false}, {QStringLiteral("candy"), true}}); }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        const renderShot::ThemeScope theme(pack, dark);
        const QString suffix = theme.suffix();
        // Marks the clipboard as already checked before an overview opens, so an invite that
        // happens to lie there cannot start a join question over the shots.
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
        // The guest's tasks and the finished one are on the service by now; this pull brings them
        // into the state the photographed window shows.
        rig.me.refresh();

        rig.me.openOverview();
        QTRY_COMPARE(rig.me.navigator->findChild<SharedListsScreen*>()->cards().size(), 2);
        QTest::qWait(100);
        saveShot(rig.me.window(), QStringLiteral("shared_overview_") + suffix);

        SharedListScreen* page = rig.me.openList(home.id);
        // Four tasks exist, but the done one stays behind the header: 3 rows before the click, 4
        // after it.
        QTRY_COMPARE(page->rows().size(), 3);
        page->doneHeader()->click();
        QTRY_COMPARE(page->rows().size(), 4);
        QTest::qWait(100);
        saveShot(rig.me.window(), QStringLiteral("shared_list_") + suffix);

        // The edit runs for as long as its sheet is open, so it is held here and awaited once the
        // sheet has been dismissed.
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
