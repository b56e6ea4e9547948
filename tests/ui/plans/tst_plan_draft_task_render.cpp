/*
 * Renders the task editor in each theme pack, fails if any text is clipped and hands the window on
 * to be checked and saved as a picture. One test run goes through three scenes in the same window:
 * a new routine, the same form after a refused save, and a milestone. Sheets are closed between
 * the two tasks, so that each picture holds a single editor.
 */
#include "../moments/life/overlay_find.h"
#include "kit/sheets/app_sheet.h"
#include "plans/plan_draft_task_editor.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Lets queued events run and deletes what was scheduled for deletion, so the window is drawn in
// its final state.
void settlePlanDraftTaskRender()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Awaits the editor and drops its result, as only the appearance matters here.
QCoro::Task<void> openEditorPlanDraftTaskRender(QWidget* context, PlanDraftTask task, PlanPhase phase, bool isNew)
{
    co_await showPlanDraftTaskEditor(context, std::move(task), std::move(phase), isNew);
}

} // namespace

// Draws the editor of a new routine task, of a routine task with a refused title and of a milestone in two
// theme packs; with PLINDO_SCREENSHOT_DIR set (scripts/plan-task-screenshots.sh) saves each as a PNG file.
class TstPlanDraftTaskRender : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;

    // Clipped texts are checked first and listed in the failure message, so a scene with cut-off
    // text returns before any picture is saved. For the indigo pack a name comes out as
    // plan_task_indigo_routine_new.
    void shot(const QString& pack, const QString& name)
    {
        settlePlanDraftTaskRender();
        const QStringList clipped = renderShot::clippedTexts(m_window.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'|')));
        renderShot::checkAndSave(m_window.get(), QStringLiteral("plan_task_") + pack + u'_' + name);
    }

    void closeSheets()
    {
        for (ModalOverlay* overlay : m_window->findChildren<ModalOverlay*>()) {
            // Overlays that have already finished may still be children of the window until
            // deleted, so they are skipped and not dismissed twice.
            if (!overlay->isFinished())
                overlay->dismiss();
        }
        settlePlanDraftTaskRender();
    }

private slots:
    // One row per theme pack, both in light mode.
    void editorInTwoPacks_data()
    {
        renderShot::addThemeRows({{QStringLiteral("indigo"), false}, {QStringLiteral("journal"), false}});
    }
    void editorInTwoPacks()
    {
        QFETCH(QString, pack);
        motion::setReduceMotion(true);
        // The theme is chosen before the window exists, so its widgets are built under the pack
        // being drawn.
        ThemeController::instance().setDark(false);
        ThemeController::instance().setThemePackId(pack);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 820);
        m_window->show();
        settlePlanDraftTaskRender();

        const PlanPhase phase{0, QStringLiteral("打基础"), QString(), QDate(2025, 3, 12), QDate(2025, 4, 8)};
        PlanDraftTask routine;
        routine.key = QStringLiteral("strum");
        routine.kind = PlanTaskKind::routine;
        routine.title = QStringLiteral("练右手扫弦 25 分钟");
        // 25 is not among the standard lengths, so the row is drawn with its extra chip, the
        // fullest it gets.
        routine.minutes = 25;
        routine.recurrence = RecurrenceType::weekly;
        routine.weekdays = {1, 3, 5};
        (void)openEditorPlanDraftTaskRender(m_window.get(), routine, phase, true);
        shot(pack, QStringLiteral("routine_new"));
        auto* editor = openOverlay<AppSheet>(m_window.get())->findChild<PlanDraftTaskEditor*>();
        QVERIFY(editor);
        // A title of blanks makes the save below fail, which keeps the sheet open with its error
        // line for the second picture.
        editor->titleEdit()->setText(QStringLiteral("  "));
        editor->_save();
        shot(pack, QStringLiteral("routine_refused"));
        closeSheets();

        PlanDraftTask milestone;
        milestone.key = QStringLiteral("song");
        milestone.kind = PlanTaskKind::item;
        milestone.title = QStringLiteral("完整弹下一首《小星星》");
        milestone.milestone = true;
        (void)openEditorPlanDraftTaskRender(m_window.get(), milestone, phase, false);
        shot(pack, QStringLiteral("milestone"));
        closeSheets();
        // The window is destroyed and settled before motion is switched back, and each row builds
        // a new one.
        m_window.reset();
        settlePlanDraftTaskRender();
        motion::setReduceMotion(false);
    }
};

PLINDO_TEST(TstPlanDraftTaskRender)
#include "tst_plan_draft_task_render.moc"
