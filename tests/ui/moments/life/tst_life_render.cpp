/*
 * Walks through the inspiration, special day and life settings screens in two theme packs and has
 * a picture of each checked and saved. The single test runs once per pack and follows one long
 * path: empty list, sample data, search, note, special days, then the sheets and the dialogs over
 * them. Each step starts from what the last one left, so overlays are closed and pages popped
 * before the next part.
 */
#include "app/app_pages.h"
#include "kit/sheets/app_sheet.h"
#include "life_rig.h"
#include "moments/inspiration_note_screen.h"
#include "moments/inspiration_screen.h"
#include "moments/inspiration_search_page.h"
#include "moments/life_quotes_editor_sheet.h"
#include "moments/life_settings_sheet.h"
#include "moments/quote_edit_dialog.h"
#include "moments/special_day_editor.h"
#include "overlay_find.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Checks and saves the window when it has settled (scripts/life-screenshots.sh sets the folder).
void shot(LifeRig& rig, const QString& pack, const QString& name)
{
    // Layout and repaints posted by the last step must be done before the window is captured.
    settle();
    renderShot::checkAndSave(rig.root.get(), QStringLiteral("life_") + pack + u'_' + name);
}

// Finished overlays can still be children of the window until they are deleted, so they are
// skipped. Stacked ones, such as a picker over its sheet, go in the same pass.
void closeOverlays(LifeRig& rig)
{
    for (ModalOverlay* overlay : rig.root->findChildren<ModalOverlay*>()) {
        if (!overlay->isFinished())
            overlay->dismiss();
    }
    settle();
}

// Adds three notes over two days and two special days with fixed ids, by which the test later
// opens their pages. The clock is set before each note for its time stamp and ends at 10 March,
// 09:00.
void seed(LifeRig& rig)
{
    rig.clock.set(FakeClock::at(2025, 3, 8, 21, 15));
    await(rig.state->addInspiration(QStringLiteral("周末带爸妈去植物园\n提前查好开放时间，带上野餐垫和相机")));
    rig.clock.set(FakeClock::at(2025, 3, 10, 8, 40));
    await(rig.state->addInspiration(QStringLiteral("写一篇关于番茄钟的复盘")));
    rig.clock.set(FakeClock::at(2025, 3, 10, 9, 0));
    await(rig.state->addInspiration(
        QStringLiteral("新项目命名灵感\nAurora、Lumen、晨光……要短、好记，和“时间”有关；再问问设计同学的意见")));
    SpecialDay birthday(QStringLiteral("sd-mum"), QStringLiteral("妈妈"), SpecialDayKind::birthday, 1968, 3, 20, true,
                        rig.clock.now());
    birthday.relation = QStringLiteral("家人");
    birthday.note = QStringLiteral("记得订一束向日葵");
    await(rig.state->addSpecialDay(birthday));
    SpecialDay together(QStringLiteral("sd-us"), QStringLiteral("在一起"), SpecialDayKind::anniversary, 2019, 5, 20,
                        true, rig.clock.now());
    together.colorValue = 0xFF00A2C7;
    await(rig.state->addSpecialDay(together));
}

} // namespace

class LifeRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void pagesAndSheetsInTwoPacks_data()
    {
        renderShot::addThemeRows({{QStringLiteral("indigo"), false}, {QStringLiteral("journal"), false}});
    }
    void pagesAndSheetsInTwoPacks()
    {
        // The pack names both the theme to apply and the pictures, so the two runs do not
        // overwrite each other.
        QFETCH(QString, pack);
        LifeRig rig;
        rig.root->resize(1100, 760);
        rig.state->setThemePack(pack);
        settle();
        // The list is opened before the data is added, so it can be shown empty and then filled
        // while open.
        rig.push(AppPages::inspirationList());
        shot(rig, pack, QStringLiteral("inspiration_empty"));
        seed(rig);
        shot(rig, pack, QStringLiteral("inspiration_list"));

        rig.top<InspirationScreen>()->_openSearch();
        settle();
        // Matches two of the three notes: one has 开放时间 in its second line, the other “时间”.
        rig.top<InspirationSearchPage>()->setQuery(QStringLiteral("时间"));
        shot(rig, pack, QStringLiteral("inspiration_search"));
        rig.nav()->pop();
        settle();
        rig.top<InspirationScreen>()->_openNote(rig.state->inspirations().first().id);
        settle();
        rig.top<InspirationNoteScreen>()->editor()->insertPlainText(QStringLiteral("\n还没保存的一行"));
        shot(rig, pack, QStringLiteral("inspiration_note"));
        rig.nav()->popToFirst();
        settle();

        rig.push(AppPages::specialDayDetail(QStringLiteral("sd-mum")));
        shot(rig, pack, QStringLiteral("special_day_birthday"));
        rig.nav()->popToFirst();
        rig.push(AppPages::specialDayDetail(QStringLiteral("sd-us")));
        shot(rig, pack, QStringLiteral("special_day_anniversary"));
        (void)showSpecialDayEditor(rig.nav(), *rig.state, rig.state->specialDayById(QStringLiteral("sd-mum")));
        shot(rig, pack, QStringLiteral("special_day_editor"));
        // The editor lies over the window and would cover the pages shown next.
        closeOverlays(rig);
        rig.nav()->popToFirst();
        settle();

        rig.state->setLifeSettings(QDate(1992, 8, 18), 85);
        (void)showLifeSettingsSheet(rig.nav(), *rig.state);
        shot(rig, pack, QStringLiteral("life_settings"));
        // The form is looked up inside the open sheet. Earlier sheets have been dismissed, so
        // openOverlay() cannot return one of them.
        openOverlay<AppSheet>(rig.root.get())->findChild<LifeSettingsForm*>()->birthRow()->click();
        settle();
        shot(rig, pack, QStringLiteral("birth_picker"));
        closeOverlays(rig);
        (void)showLifeQuotesEditorSheet(rig.nav(), *rig.state);
        shot(rig, pack, QStringLiteral("life_quotes"));
        openOverlay<AppSheet>(rig.root.get())->findChild<LifeQuotesEditorForm*>()->addButton()->click();
        settle();
        // Sheet and dialog are both open now; asking for the dialog's type picks the right one.
        openOverlay<QuoteEditDialog>(rig.root.get())->field()->insertPlainText(QStringLiteral("慢慢来，比较快"));
        shot(rig, pack, QStringLiteral("quote_dialog"));
        closeOverlays(rig);
    }
};

PLINDO_TEST(LifeRenderTest)
#include "tst_life_render.moc"
