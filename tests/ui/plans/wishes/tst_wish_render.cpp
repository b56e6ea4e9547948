/*
 * Drives one wish through the user interface and takes a picture at each stop: empty section,
 * template sheet, new and existing wish in the editor, wizard, and the section once the plan is
 * adopted. The single test runs once per theme pack, and its steps depend on each other, since the
 * wish saved in the editor is the one the wizard plans. Every stop goes through shot(), which
 * checks the glyphs of the whole root widget before it saves anything. The checks between stops
 * mainly make sure that the expected sheet, dialog or view is there before the next press.
 */
#include "kit/paint/skin_background.h"
#include "kit/sheets/sheet_list_row.h"
#include "plans/plan_draft_task_editor.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_template_sheet.h"
#include "plans/wishes_section.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/theme_controller.h"
#include "wish_rig.h"

#include <QAbstractButton>
#include <algorithm>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// The wishes section on a page of its own, as the Moments tab's column shows it.
QWidget* sectionPage(AppState& state)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    auto* section = new WishesSection(state, content);
    section->setMaximumWidth(460);
    column->addWidget(section);
    // The stretch takes the spare height, so the section stays at the top of the page.
    column->addStretch(1);
    auto* page = new SkinBackground(PageFlavor::moments, content);
    page->setObjectName(QStringLiteral("wishesPage"));
    return page;
}

} // namespace

// Walks a wish through the planning wizard and opens the wish editor, the template sheet and the wishes
// section in two theme packs; with PLINDO_SCREENSHOT_DIR set (scripts/wish-plan-screenshots.sh) saves each
// view as wish_<pack>_<name>.png.
class TstWishRender : public QObject {
    Q_OBJECT
private:
    // Made anew for each data row and released in cleanup(), which also runs when a check ends the
    // test early.
    std::unique_ptr<WishRig> rig;
    QString pack;

    // The glyph check runs with or without a screenshot directory, so a plain test run still
    // covers it. A failed check returns from this helper only, and the calling test goes on to its
    // next line.
    void shot(const QString& name)
    {
        settle();
        QTest::qWait(50);
        settle();
        QVERIFY2(renderShot::missingGlyphs(rig->root.get()).isEmpty(), qPrintable(renderShot::missingGlyphs(rig->root.get()).join(u'|')));
        const QString dir = qEnvironmentVariable("PLINDO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // With pack "indigo" and name "section_empty" the file is wish_indigo_section_empty.png.
        rig->root->grab().save(dir + QStringLiteral("/wish_") + pack + u'_' + name + QStringLiteral(".png"));
    }

private slots:
    void cleanup()
    {
        rig.reset();
        settle();
        motion::setReduceMotion(false);
    }

    void wizardEditorAndSheets_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addRow("indigo") << "indigo";
        QTest::addRow("journal") << "journal";
    }
    void wizardEditorAndSheets()
    {
        QFETCH(QString, packId);
        pack = packId;
        // The theme controller is shared by the data rows, so each row sets both values itself.
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(pack);
        rig = std::make_unique<WishRig>();
        // The root follows the pack of the central state.
        rig->state->setThemePack(pack);
        rig->root->resize(1100, 800);
        // With this birth date the target age of 31 chosen below falls on 1 June 2026.
        rig->state->setLifeSettings(QDate(1995, 6, 1), 78);

        // The section without wishes, then the template sheet adding a few.
        rig->push(sectionPage(*rig->state));
        auto* section = rig->nav()->top()->findChild<WishesSection*>();
        QVERIFY(section);
        shot(QStringLiteral("section_empty"));
        rig->press(section->templateButton());
        // A missing sheet gives null here, so the check below reports it instead of a crash.
        auto* templates = rig->sheet() ? rig->sheet()->findChild<WishTemplateSheet*>() : nullptr;
        QVERIFY(templates);
        for (const QString& key : {QStringLiteral("travel:0"), QStringLiteral("travel:4"), QStringLiteral("travel:7")})
            rig->press(templates->_itemChip(key));
        shot(QStringLiteral("template_sheet"));
        rig->press(templates->addButton());
        // The old sheet has to be gone first, because the next step reads rig->sheet() to find the
        // editor.
        QVERIFY(rig->waitFor([&] { return !rig->sheet(); }));

        // The editor: a new wish, then an existing one with a target age.
        rig->press(section->wishButton());
        auto* editor = rig->sheet() ? rig->sheet()->findChild<WishEditorForm*>() : nullptr;
        QVERIFY(editor);
        editor->titleEdit()->setText(QStringLiteral("学会弹吉他"));
        rig->press(editor->categoryChip(LifeGoalCategory::learning));
        editor->setTargetAgeOn(true);
        editor->ageSlider()->setValue(31);
        shot(QStringLiteral("editor_new"));
        rig->press(editor->saveButton());
        // Kept in a local so that both iterators come from the same list. The templates added
        // wishes too, hence the search by title.
        const QList<LifeGoal> goals = rig->state->lifeGoals();
        const auto found = std::find_if(goals.cbegin(), goals.cend(),
                                        [](const LifeGoal& g) { return g.title == QStringLiteral("学会弹吉他"); });
        QVERIFY(found != goals.cend());
        const LifeGoal wish = *found;
        (void)showLifeGoalEditor(section, *rig->state, wish);
        settle();
        shot(QStringLiteral("editor_edit"));
        // Closed without saving; the wizard below starts from the copy in `wish`.
        rig->sheet()->dismiss();
        settle();
        shot(QStringLiteral("section"));

        // The wizard, step by step.
        rig->start(wish);
        QVERIFY(rig->waitFor([&] { return rig->wizard() && rig->wizard()->conditionsView(); }));
        shot(QStringLiteral("wizard_conditions"));
        rig->press(rig->wizard()->conditionsView()->nextButton());
        QVERIFY(rig->waitFor([&] { return rig->wizard()->questionsView() != nullptr; }));
        rig->press(rig->wizard()->questionsView()->optionChip(0, 0));
        shot(QStringLiteral("wizard_questions"));
        // Set before the click that sends the request. The 600 ms outlast the 50 ms wait in
        // shot(), which leaves time to picture the working view.
        rig->fixture.service().injectFaults(QStringLiteral("/ai/wish-plan/generate"), 1,
                                            InjectedFault::delayed(std::chrono::milliseconds(600)));
        rig->wizard()->questionsView()->generateButton()->click();
        shot(QStringLiteral("wizard_working"));
        QVERIFY(rig->waitFor([&] { return rig->wizard()->previewView() != nullptr; }));
        shot(QStringLiteral("wizard_preview"));
        // Clicks near the card's top left corner; without a point the click would land in its
        // centre.
        QTest::mouseClick(rig->wizard()->previewView()->cards().at(0), Qt::LeftButton, {}, QPoint(20, 20));
        settle();
        QVERIFY(rig->sheet() && rig->sheet()->findChild<PlanDraftTaskEditor*>());
        shot(QStringLiteral("wizard_task_editor"));
        rig->sheet()->dismiss();
        settle();
        // The button is looked up by the phase's own index, read from the pending draft.
        rig->press(rig->wizard()->previewView()->addButton(rig->wizard()->pendingPlan()->draft.phases.at(0).index));
        QVERIFY(rig->sheet());
        shot(QStringLiteral("wizard_add_task"));
        rig->sheet()->dismiss();
        settle();
        rig->press(rig->wizard()->previewView()->laterButton());
        QVERIFY(rig->dialog());
        shot(QStringLiteral("wizard_leave"));
        // This answer keeps the preview open, which the adopt button below needs.
        rig->answer(QStringLiteral("再看看"));
        rig->press(rig->wizard()->previewView()->adoptButton());
        QVERIFY(rig->waitFor([&] { return !rig->wizard(); }));
        rig->nav()->pop();
        settle();
        shot(QStringLiteral("section_planned"));
    }
};

PLINDO_TEST(TstWishRender)
#include "tst_wish_render.moc"
