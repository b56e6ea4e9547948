/*
 * Checks the day page: which day and week it may show, what its rows, marks and texts say, and how
 * it behaves while check-ins load, fail or arrive too late. Local records are planted in the rig
 * and shown at once; a past day's check-ins join them when the service replies, and the week marks
 * combine local records with a calendar fetched by month. The helpers flatten rows and marks into
 * plain lists, so one comparison covers content, order and count. Unless a case moves the clock,
 * today is Wednesday 12 March 2025.
 */
#include "focus/focus_session_editor.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/item_actions_menu.h"
#include "look_back_rig.h"
#include "lookback/day_timeline_screen.h"
#include "lookback/timeline_poster.h"
#include "lookback/timeline_ruler.h"
#include "lookback/timeline_week_strip.h"
#include "test_registry.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QDate dDayTimelineScreen(int month, int day)
{
    return QDate(2025, month, day);
}

// Turns each row into "time title chip", such as "10:00 写周报 计划", in the order the ruler gives. A
// page without a ruler yields an empty list, so an empty day compares equal to QStringList().
QStringList rowTitles(DayTimelineScreen* screen)
{
    QStringList out;
    if (screen->ruler()) {
        for (TimelineRow* row : screen->ruler()->rows())
            out << row->timeLabel()->text() + u' ' + row->titleLabel()->text() + u' ' + row->chip()->label();
    }
    return out;
}

// The marks run from Monday to Sunday, so index 1 of the current week is Tuesday 11 March.
QList<bool> cellMarks(DayTimelineScreen* screen)
{
    QList<bool> out;
    for (WeekDayCell* cell : screen->weekStrip()->cells())
        out << cell->isMarked();
    return out;
}

} // namespace

class TstDayTimelineScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LookBackRig> m_rig;
    DayTimelineScreen* open() { return m_rig->open<DayTimelineScreen>(QSize(860, 960)); }

private slots:
    void init() { m_rig = std::make_unique<LookBackRig>(); }
    void cleanup() { m_rig.reset(); }

    // Given today Wednesday 12 March, the strip pages back by weeks, "下一周" never passes today, future days
    // and future selections are ignored, and the days with local records or service check-ins are marked.
    void pagingDaysAndWeeks()
    {
        LookBackRig& r = *m_rig;
        // Monday the 10th and Tuesday the 4th are local completions, while the 11th and 27
        // February are check-ins held by the service; the marks are therefore compared after the
        // March calendar has arrived.
        r.doneAt(u"写周报"_s, FakeClock::at(2025, 3, 10, 11, 0));
        r.doneAt(u"交水费"_s, FakeClock::at(2025, 3, 4, 9, 0));
        r.goalCheckedOn(u"晨跑"_s, {dDayTimelineScreen(3, 11), dDayTimelineScreen(2, 27)});
        DayTimelineScreen* screen = open();
        QCOMPARE(screen->pageBar()->title(), u"今天的Plindo"_s);
        QTRY_COMPARE(screen->fetchedMonths(), QSet<QString>{u"2025-03"_s});
        QCOMPARE(cellMarks(screen), (QList<bool>{true, true, false, false, false, false, false}));
        QVERIFY(!screen->weekStrip()->nextButton()->isEnabled());
        QVERIFY(screen->weekStrip()->cells().at(3)->isFuture());

        screen->weekStrip()->cells().at(3)->click(); // Thursday, in the future
        // Goes past the cells to check that the selection itself refuses a future day.
        screen->_select(FakeClock::at(2025, 3, 20, 9, 0));
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 12));

        // Paging keeps the weekday: Wednesday the 12th becomes Wednesday the 5th.
        screen->weekStrip()->previousButton()->click();
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 5));
        QCOMPARE(screen->pageBar()->title(), u"3月5日的Plindo"_s);
        QCOMPARE(screen->headerDate()->text(), u"2025年3月5日 · 周三"_s);
        QVERIFY(screen->weekStrip()->nextButton()->isEnabled());
        QCOMPARE(cellMarks(screen), (QList<bool>{false, true, false, false, false, false, false}));

        screen->weekStrip()->previousButton()->click(); // 24 February to 2 March: both months
        QTRY_COMPARE(screen->fetchedMonths(), (QSet<QString>{u"2025-02"_s, u"2025-03"_s}));
        QTRY_VERIFY(cellMarks(screen).at(3)); // Thursday 27 February from the service's calendar
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 2);

        screen->weekStrip()->nextButton()->click();
        screen->weekStrip()->cells().at(5)->click(); // Saturday 8 March
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 8));
        // A full week on from the 8th is cut back to today, the 12th, rather than refused.
        screen->weekStrip()->nextButton()->click(); // the 15th would pass today
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 12));
        QCOMPARE(screen->pageBar()->title(), u"今天的Plindo"_s);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(r.requestCount(u"/checkin/calendar"_s), 2); // months already fetched are not asked again
    }

    // Shortly after midnight but before a 02:00 day start, today is still the previous date.
    void todayFollowsTheDayStart()
    {
        LookBackRig& r = *m_rig;
        // 120 minutes after midnight is 02:00, so at 01:10 on the 13th the day is still the 12th,
        // and the entry of 00:40 belongs to it as well.
        LogicalDay::setDayStartMinute(120);
        r.clock.set(FakeClock::at(2025, 3, 13, 1, 10));
        r.doneAt(u"夜里收尾"_s, FakeClock::at(2025, 3, 13, 0, 40));
        DayTimelineScreen* screen = open();
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 12));
        QCOMPARE(screen->pageBar()->title(), u"今天的Plindo"_s);
        QCOMPARE(rowTitles(screen), QStringList{u"00:40 夜里收尾 待分"_s});
    }

    // A title past two lines is cut on the second with "…"; the row keeps its full text for readers.
    void longTitleEndsInEllipsis()
    {
        LookBackRig& r = *m_rig;
        // Eight repeats overrun two lines at the width of 420 set below.
        const QString title = QString(u"整理季度汇报的数据和图表👨‍👩‍👧，"_s).repeated(8);
        r.doneAt(title, FakeClock::at(2025, 3, 12, 11, 5));
        DayTimelineScreen* screen = open();
        screen->resize(420, 960);
        LookBackRig::settle();
        ElidedLabel* shown = screen->ruler()->rows().first()->titleLabel();
        QCOMPARE(shown->fullText(), title);
        const QStringList lines = shown->text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(u"…"_s));
        QVERIFY(title.startsWith(lines.first()));
        QVERIFY(shown->height() >= 2 * shown->fontMetrics().lineSpacing());
    }

    // Yesterday's check-ins load from the service with the progress bar meanwhile; a 404 and a dropped
    // connection each give their banner with the day still shown without check-ins; "重试" loads them.
    void pastDayCheckinsLoadFailAndRetry()
    {
        LookBackRig& r = *m_rig;
        r.goalCheckedOn(u"晨跑"_s, {dDayTimelineScreen(3, 10), dDayTimelineScreen(3, 11)}, u"🏃"_s);
        r.doneAt(u"写周报"_s, FakeClock::at(2025, 3, 11, 10, 0), Quadrant::importantNotUrgent);
        DayTimelineScreen* screen = open();
        QTRY_VERIFY(!screen->fetchedMonths().isEmpty());

        // The 300 ms delay makes the state between click and reply visible: the local row and the
        // progress bar are there, the check-in is not.
        r.inject(u"/checkin/day"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        screen->weekStrip()->cells().at(1)->click();
        QVERIFY(screen->loading());
        QVERIFY(screen->progressBar());
        QCOMPARE(rowTitles(screen), QStringList{u"10:00 写周报 计划"_s});
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->progressBar());
        QCOMPARE(rowTitles(screen), (QStringList{u"10:00 写周报 计划"_s, u"21:00 晨跑 打卡"_s}));
        QCOMPARE(screen->headerSummary()->text(), u"完成 1 件事 · 打卡 1 个"_s);

        // Monday has no local record, so with its check-ins refused the banner and the empty state
        // appear together and there is nothing to share.
        r.inject(u"/checkin/day"_s, 1, InjectedFault::reply(404));
        screen->weekStrip()->cells().at(0)->click();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->error(), std::optional(DayTimelineScreen::kNotFoundError));
        QVERIFY(screen->errorBanner());
        QCOMPARE(screen->headerSummary()->text(), u"这一天没有留下Plindo"_s);
        QVERIFY(screen->emptyState());
        QVERIFY(!screen->shareButton()->isEnabled());

        // The single 404 has been used up, so the retry gets the real reply.
        screen->retryButton()->click();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->error(), std::nullopt);
        QCOMPARE(rowTitles(screen), QStringList{u"21:00 晨跑 打卡"_s});
        QVERIFY(screen->shareButton()->isEnabled());

        // 9 March fails on every attempt with the connection dropped.
        r.inject(u"/checkin/day"_s, 10, InjectedFault::drop());
        // From Monday the 10th this goes to Monday the 3rd, and index 6 of that week is Sunday the
        // 9th. The ten faults have to cover any load of the 3rd as well.
        screen->weekStrip()->previousButton()->click();
        screen->weekStrip()->cells().at(6)->click();
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 9));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        QCOMPARE(screen->error(), std::optional(DayTimelineScreen::kLoadError));
    }

    // A slow reply for a day the user has left is dropped: it neither shows nor clears the new day's state.
    void replyForALeftDayIsDropped()
    {
        LookBackRig& r = *m_rig;
        r.goalCheckedOn(u"晨跑"_s, {dDayTimelineScreen(3, 10), dDayTimelineScreen(3, 11)});
        DayTimelineScreen* screen = open();
        r.inject(u"/checkin/day"_s, 1, InjectedFault::delayed(std::chrono::milliseconds(400)));
        screen->weekStrip()->cells().at(0)->click(); // Monday: slow
        screen->weekStrip()->cells().at(2)->click(); // back to today
        QCOMPARE(screen->day(), dDayTimelineScreen(3, 12));
        // Today does not wait for a day request here, so leaving Monday ends the loading state at
        // once instead of after 400 ms.
        QVERIFY(!screen->loading());
        // Outlasts the 400 ms delay, so the checks below run after Monday's reply was due.
        QTest::qWait(600);
        QVERIFY(!screen->loading());
        QCOMPARE(screen->error(), std::nullopt);
        QCOMPARE(rowTitles(screen), QStringList());
        QCOMPARE(screen->headerSummary()->text(), u"今天还没有Plindo"_s);
    }

    // A focus row offers edit and delete; deleting shows the undo bar, and undoing brings the row back.
    void focusRowEditAndDeleteWithUndo()
    {
        LookBackRig& r = *m_rig;
        // Focus rows stand at the end of their session: 09:10 plus 25 minutes gives 09:35, and
        // 14:00 plus 40 gives 14:40. The manual mode shows up as the chip 补录.
        r.focus(FakeClock::at(2025, 3, 12, 9, 10), 25);
        r.focus(FakeClock::at(2025, 3, 12, 14, 0), 40, FocusMode::manual);
        DayTimelineScreen* screen = open();
        QCOMPARE(rowTitles(screen), (QStringList{u"09:35 专注 25 分钟 专注"_s, u"14:40 专注 40 分钟 补录"_s}));
        TimelineRow* first = screen->ruler()->rows().first();
        QCOMPARE(first->detailLabel()->text(), u"09:10–09:35"_s);
        QVERIFY(first->menu());
        QCOMPARE(first->menu()->toolTip(), u"编辑或删除这条专注"_s);
        ItemActionsPopup* popup = first->menu()->openPopup();
        QCOMPARE(popup->labelAt(0), u"编辑"_s);
        QCOMPARE(popup->labelAt(1), u"删除"_s);
        popup->choose(0);
        LookBackRig::settle();
        auto* editor = r.window->findChild<FocusSessionEditor*>();
        QVERIFY(editor);
        QVERIFY(!editor->isNew());
        // The later texts build on this new length: the undo bar names 30 minutes, and the summary
        // after undoing is 30 + 40 = 70.
        editor->_setMinutes(30);
        editor->saveButton()->click();
        QTRY_COMPARE(screen->ruler()->rows().first()->titleLabel()->text(), u"专注 30 分钟"_s);

        // The row is looked up afresh, as the edit may have replaced the row widgets and left
        // `first` stale.
        screen->ruler()->rows().first()->menu()->openPopup()->choose(1);
        QTRY_COMPARE(rowTitles(screen), QStringList{u"14:40 专注 40 分钟 补录"_s});
        QCOMPARE(r.barText(), u"已删除这条专注记录（30 分钟）"_s);
        r.bar()->actionButton()->click();
        QTRY_COMPARE(rowTitles(screen).size(), 2);
        QCOMPARE(screen->headerSummary()->text(), u"专注 70 分钟"_s);
    }

    // Gaps between rows: none within an hour, four at most, one across midnight of a late day start.
    void gapTicksBetweenRows()
    {
        LookBackRig& r = *m_rig;
        LogicalDay::setDayStartMinute(120);
        // At 01:30 the 02:00 day start is still ahead, so the entries of 23:30 and 00:10 fall on
        // the same day.
        r.clock.set(FakeClock::at(2025, 3, 13, 1, 30));
        r.doneAt(u"a"_s, FakeClock::at(2025, 3, 12, 9, 15));
        r.doneAt(u"b"_s, FakeClock::at(2025, 3, 12, 9, 50));
        r.doneAt(u"c"_s, FakeClock::at(2025, 3, 12, 13, 5));
        r.doneAt(u"d"_s, FakeClock::at(2025, 3, 12, 23, 30));
        r.doneAt(u"e"_s, FakeClock::at(2025, 3, 13, 0, 10));
        DayTimelineScreen* screen = open();
        QList<int> ticks;
        QList<int> heights;
        for (GapTicks* gap : screen->ruler()->gaps()) {
            ticks << gap->ticks();
            heights << gap->height();
        }
        // Ticks count the clock hours crossed, not the time elapsed: 09:50 to 13:05 crosses 10,
        // 11, 12 and 13 and gives 4; 13:05 to 23:30 crosses ten and is held at 4; 23:30 to 00:10
        // crosses midnight and gives 1 although just 40 minutes pass.
        QCOMPARE(ticks, (QList<int>{0, 4, 4, 1}));
        // The heights fit 4 plus 8 for each tick: 0 ticks give 4, 1 gives 12 and 4 give 36.
        QCOMPARE(heights, (QList<int>{4, 36, 36, 12}));
        const QList<TimelineRow*> rows = screen->ruler()->rows();
        QVERIFY(!rows.first()->ruler().above && rows.first()->ruler().below);
        QVERIFY(rows.last()->ruler().above && !rows.last()->ruler().below);
    }

    // Fifteen entries make a poster of twelve lines and 还有 3 件, saved as a PNG into Downloads.
    void posterOfABusyDaySavedAsPng()
    {
        LookBackRig& r = *m_rig;
        // Entries run hourly from 06:00 to 20:00 with numbers matching their order, so the last
        // poster line shows that the first twelve were kept; 15 − 12 leaves the 3 of the closing
        // text.
        for (int i = 0; i < 15; ++i)
            r.doneAt(u"事情 %1"_s.arg(i + 1), FakeClock::at(2025, 3, 12, 6 + i, 0));
        DayTimelineScreen* screen = open();
        screen->shareButton()->click();
        LookBackRig::settle();
        auto* dialog = r.overlay<TimelinePosterDialog>();
        QVERIFY(dialog);
        auto* card = qobject_cast<TimelinePosterCard*>(dialog->card());
        QVERIFY(card);
        QCOMPARE(card->lineTitles().size(), 12);
        QCOMPARE(card->lineTitles().last(), u"事情 12"_s);
        QCOMPARE(card->moreText(), u"还有 3 件"_s);
        QCOMPARE(card->quoteText(), u"「"_s + r.state->lifeCardQuote().trimmed() + u"」"_s);
        dialog->saveButton()->click();
        QTRY_COMPARE(r.savedPosters().size(), 1);
        const QString name = r.savedPosters().first();
        QVERIFY2(name.startsWith(u"今天的Plindo_"_s) && name.endsWith(u".png"_s), qPrintable(name));
        const QImage image(QDir(r.downloads).filePath(name));
        // The card is 320 logical pixels wide and is saved enlarged by the poster's pixel ratio.
        QCOMPARE(image.width(), 320 * kPosterPixelRatio);
        QTRY_VERIFY(r.barText().startsWith(u"海报已保存到："_s));
    }
};

PLINDO_TEST(TstDayTimelineScreen)
#include "tst_day_timeline_screen.moc"
