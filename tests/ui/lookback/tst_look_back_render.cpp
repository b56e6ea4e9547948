/*
 * Plants one busy day and year in a rig, opens the timeline, review and annual pages in turn, and
 * saves pictures of them together with the posters the two dialogs write. Before a picture is
 * saved, the window is checked for glyphs that cannot be drawn and for clipped text. Each theme
 * row runs the whole sequence on a rig of its own, and a suffix from the theme goes into the file
 * names. A page is deleted before the next is made, as they share one window.
 */
#include "look_back_rig.h"
#include "lookback/annual_poster.h"
#include "lookback/annual_report_screen.h"
#include "lookback/day_timeline_screen.h"
#include "lookback/review_screen.h"
#include "lookback/timeline_poster.h"
#include "lookback/timeline_week_strip.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Saves the window (scripts/look-back-screenshots.sh names the folder) once every text of it can be drawn
// and no one-line text is cut.
void shoot(QWidget* window, const QString& name)
{
    // QVERIFY2 returns from this helper alone: after a failed check the picture is not saved and
    // the test is marked as failed, but the caller goes on with its next step.
    const QStringList missing = renderShot::missingGlyphs(window);
    QVERIFY2(missing.isEmpty(), qPrintable(name + u": "_s + missing.join(u" | "_s)));
    const QStringList clipped = renderShot::clippedTexts(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(name + u": "_s + clipped.join(u" | "_s)));
    renderShot::save(window, name);
}

// Keeps the poster file the dialog wrote, under the screenshot name.
void keepPoster(const LookBackRig& rig, const QString& name)
{
    // Without a folder nothing is copied, yet the poster is still removed from the downloads.
    const QString dir = renderShot::folder();
    for (const QString& file : rig.savedPosters()) {
        const QString from = QDir(rig.downloads).filePath(file);
        if (!dir.isEmpty()) {
            // QFile::copy does not overwrite, so a picture from an earlier run has to go first.
            QFile::remove(QDir(dir).filePath(name + u".png"_s));
            QFile::copy(from, QDir(dir).filePath(name + u".png"_s));
        }
        // Clears the downloads, so the next call finds just its own poster; two files at once
        // would be copied to the same name.
        QFile::remove(from);
    }
}

} // namespace

// The three look-back pages over a busy day and year, and both posters as saved, in two theme packs.
class TstLookBackRender final : public QObject {
    Q_OBJECT

private slots:
    void pagesAndPosters_data() { renderShot::addThemeRows(); }
    void pagesAndPosters()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        // Declared before the rig, so the theme scope is still alive while the rig and its widgets
        // are destroyed.
        const renderShot::ThemeScope theme(pack, dark);
        const QString packId = theme.suffix();
        LookBackRig rig;
        rig.window->resize(760, 1500);
        const QString run = rig.goalCheckedOn(u"晨跑"_s, {QDate(2025, 1, 6), QDate(2025, 2, 3), QDate(2025, 3, 3),
                                                          QDate(2025, 3, 4), QDate(2025, 3, 11)},
                                              u"🏃"_s);
        // The check goes through the API rather than the state, which is why a refresh follows.
        QCoro::waitFor(rig.api.check(rig.goalCheckedOn(u"读书"_s, {}, u"📚"_s), u"读到第三章"_s));
        rig.refresh();
        rig.doneAt(u"回复客户邮件"_s, FakeClock::at(2025, 3, 12, 8, 40), Quadrant::importantUrgent);
        rig.doneAt(u"整理季度汇报的数据和图表，准备周五的评审会议"_s, FakeClock::at(2025, 3, 12, 11, 5),
                   Quadrant::importantNotUrgent);
        rig.doneAt(u"交水电费"_s, FakeClock::at(2025, 3, 12, 16, 20), Quadrant::notImportantUrgent);
        rig.doneAt(u"清理下载文件夹"_s, FakeClock::at(2025, 3, 12, 17, 0));
        rig.doneAt(u"订机票"_s, FakeClock::at(2025, 3, 11, 10, 0), Quadrant::importantUrgent);
        Routine water(u"r-water"_s, u"喝一杯温水"_s, RecurrenceType::daily, {}, 7, 30, rig.clock.now());
        await(rig.state->addRoutine(water));
        await(rig.state->toggleRoutineCheckin(water.id));
        NewFocusSession focus;
        focus.minutes = 45;
        focus.startedAt = FakeClock::at(2025, 3, 12, 9, 10);
        focus.completedAt = FakeClock::at(2025, 3, 12, 9, 55);
        focus.target = FocusTarget(FocusTargetKind::item, u"x"_s, u"写季度汇报"_s);
        await(rig.state->addFocusSession(focus));
        await(rig.state->addManualFocusSession(30, FakeClock::at(2025, 3, 12, 14, 0), std::nullopt));
        const LifeGoal wish = await(rig.state->addLifeGoal(LifeGoalCategory::travel, u"去一次冰岛"_s));
        await(rig.state->toggleLifeGoalAchieved(wish.id));
        // Without life settings the annual page would show "—" for life progress.
        rig.state->setLifeSettings(QDate(1992, 5, 20), 80);
        Q_UNUSED(run);

        auto* timeline = new DayTimelineScreen(*rig.state, &rig.checkins, rig.window.get());
        timeline->setGeometry(rig.window->rect());
        timeline->show();
        // The calendar has to be in, or the week strip could be drawn without the service's marks.
        QTRY_VERIFY(!timeline->fetchedMonths().isEmpty());
        rig.settle();
        shoot(rig.window.get(), u"look_back_timeline_"_s + packId);
        timeline->shareButton()->click();
        rig.settle();
        shoot(rig.window.get(), u"look_back_timeline_dialog_"_s + packId);
        rig.overlay<TimelinePosterDialog>()->saveButton()->click();
        // The save ends with its bar: nothing of it may still run when the rig goes.
        QTRY_VERIFY(rig.barText().startsWith(u"海报已保存到："_s) && rig.barText().contains(u"今天的Plindo_"_s));
        keepPoster(rig, u"look_back_timeline_poster_"_s + packId);
        // Yesterday, loaded from the service.
        timeline->weekStrip()->cells().at(1)->click();
        QTRY_VERIFY(!timeline->loading());
        rig.settle();
        shoot(rig.window.get(), u"look_back_timeline_yesterday_"_s + packId);
        delete timeline;

        auto* review = new ReviewScreen(*rig.state, &rig.checkins, rig.window.get());
        review->setGeometry(rig.window->rect());
        review->show();
        rig.settle();
        shoot(rig.window.get(), u"look_back_review_"_s + packId);
        delete review;

        auto* report = new AnnualReportScreen(*rig.state, &rig.checkins, rig.window.get());
        report->setGeometry(rig.window->rect());
        report->show();
        // A picture taken earlier would show the loading text instead of the check-in figures.
        QTRY_VERIFY(!report->loading());
        rig.settle();
        shoot(rig.window.get(), u"look_back_annual_"_s + packId);
        report->posterButton()->click();
        rig.settle();
        rig.overlay<AnnualPosterDialog>()->saveButton()->click();
        // The bar may still hold the timeline's message, which starts the same way, so the file
        // name is checked as well to tell this save from the earlier one.
        QTRY_VERIFY(rig.barText().startsWith(u"海报已保存到："_s) && rig.barText().contains(u"年度报告_"_s));
        keepPoster(rig, u"look_back_annual_poster_"_s + packId);
        delete report;
    }
};

PLINDO_TEST(TstLookBackRender)
#include "tst_look_back_render.moc"
