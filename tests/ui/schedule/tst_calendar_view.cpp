/*
 * Checks the calendar of the schedule tab: which markers a day gets, how cells are styled and
 * painted, how pages and formats turn, and which days take a tap or a drop. Tests that need a
 * screen build their own ScheduleFixture, change the state or send mouse, wheel and drag events,
 * then ask the CalendarView or read pixels from a grab of it. markerOrder() needs no window and
 * feeds hand-made items straight to DayMarkers. Dates rest on the fixture clock: 10 March 2025 is
 * today, a Monday, and the day selected at the start.
 */
#include "items/quadrant_info.h"
#include "schedule_fixture.h"
#include "state/calendar_day_index.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>

namespace {

using Dot = DayMarkers::Dot;

// Builds an item without going through the state. The title and the time each fill two constructor
// arguments, so a test can recognise its items by title alone.
Item itemOn(const QString& title, const DateTime& when, Quadrant quadrant, bool done = false)
{
    Item item(title, title, when, when);
    item.scheduledAt = when;
    item.quadrant = quadrant;
    if (done)
        item.status = ItemStatus::done;
    return item;
}

QDate march(int day)
{
    return QDate(2025, 3, day);
}

} // namespace

class TstCalendarView : public QObject {
    Q_OBJECT
private slots:
    // The requested day is static and outlives a fixture, so one left by an earlier test would
    // reach the next screen.
    void init() { ScheduleScreen::requestedDay().set(std::nullopt); }
    // The theme controller is a singleton, and two of the tests end in dark mode.
    void cleanup() { ThemeController::instance().setDark(false); }

    // The markers of the fixture month as the calendar draws them from the state.
    void markersOfAFixtureMonth()
    {
        ScheduleFixture f;
        // 12th: five items, one urgent-and-important late in the day, two done.
        f.scheduled(QStringLiteral("a"), ItemsFixture::at(3, 12, 8, 0), Quadrant::unsorted);
        // Scheduled first and then marked done, so that the day holds a finished item of the top
        // quadrant, which must still lose its place to the open ones.
        const Item doneUrgent =
            f.scheduled(QStringLiteral("b"), ItemsFixture::at(3, 12, 9, 0), Quadrant::importantUrgent);
        await(f.state->toggleDone(doneUrgent.id));
        f.scheduled(QStringLiteral("c"), ItemsFixture::at(3, 12, 10, 0), Quadrant::importantNotUrgent);
        const Item doneLow = f.scheduled(QStringLiteral("d"), ItemsFixture::at(3, 12, 11, 0), Quadrant::unsorted);
        await(f.state->toggleDone(doneLow.id));
        f.scheduled(QStringLiteral("e"), ItemsFixture::at(3, 12, 20, 0), Quadrant::importantUrgent);
        // 13th: scheduled and due the same day: a dot, no ring.
        NewItemFields both;
        both.scheduledAt = ItemsFixture::at(3, 13, 9, 0);
        both.deadline = ItemsFixture::at(3, 13, 18, 0);
        f.add(QStringLiteral("当天"), both);
        // 14th: due only, the item scheduled on the 20th: the ring alone.
        NewItemFields elsewhere;
        elsewhere.scheduledAt = ItemsFixture::at(3, 20, 9, 0);
        elsewhere.deadline = ItemsFixture::at(3, 14, 18, 0);
        f.add(QStringLiteral("别处排"), elsewhere);
        // 15th: only done items: faint dots.
        const Item doneOnly =
            f.scheduled(QStringLiteral("f"), ItemsFixture::at(3, 15, 9, 0), Quadrant::notImportantUrgent);
        await(f.state->toggleDone(doneOnly.id));
        // 2 April, shown in the March page's last row: markers there too.
        f.scheduled(QStringLiteral("g"), DateTime::local(QDate(2025, 4, 2), QTime(9, 0)));
        ItemsFixture::settle();

        CalendarView* calendar = f.calendar();
        const DayMarkers busy = calendar->markersOf(march(12));
        // Open items come first, by quadrant: e, c, a. The done b and d come after them and fall
        // beyond the three dots, so the plus stands for these two.
        QCOMPARE(busy.dots(), (QList<Dot>{{Quadrant::importantUrgent, false},
                                          {Quadrant::importantNotUrgent, false},
                                          {Quadrant::unsorted, false}}));
        QVERIFY(busy.showsPlus());
        QVERIFY(!busy.showsRing());
        // Three dots of 6 px with two gaps of 2 px make 22; a gap of 1 and the 8 px plus bring the
        // width to 31. The plus also sets the height of 8.
        QCOMPARE(busy.size(), QSizeF(3 * 6 + 2 * 2 + 1 + 8, 8));

        const DayMarkers same = calendar->markersOf(march(13));
        QCOMPARE(same.dots().size(), 1);
        QVERIFY(!same.showsRing());
        QVERIFY(!same.showsPlus());

        const DayMarkers ringOnly = calendar->markersOf(march(14));
        QVERIFY(ringOnly.dots().isEmpty());
        QVERIFY(ringOnly.showsRing());
        QCOMPARE(ringOnly.size(), QSizeF(6, 6));

        const DayMarkers faint = calendar->markersOf(march(15));
        // The second value of a dot marks it as done, which is what makes it faint.
        QCOMPARE(faint.dots(), (QList<Dot>{{Quadrant::notImportantUrgent, true}}));
        QVERIFY(calendar->markersOf(march(16)).isEmpty());
        // The page starts on 24 February and has six rows, so its last row runs from 31 March to 6
        // April.
        QCOMPARE(calendar->markersOf(QDate(2025, 4, 2)).dots().size(), 1);

        // The urgent-and-important dot takes the quadrant colour of the brightness, the others the outline.
        const AppThemeData& light = currentTheme();
        // The dots are reused from the light half of the test: the colour is worked out from the
        // theme passed in, not stored in the dot.
        QCOMPARE(DayMarkers::dotColor(busy.dots().at(0), light),
                 QColor::fromRgba(QuadrantInfo::readableColor(Quadrant::importantUrgent, ThemeBrightness::light)));
        QCOMPARE(DayMarkers::dotColor(busy.dots().at(1), light), light.scheme.outline);
        ThemeController::instance().setDark(true);
        QCOMPARE(DayMarkers::dotColor(busy.dots().at(0), currentTheme()),
                 QColor::fromRgba(QuadrantInfo::readableColor(Quadrant::importantUrgent, ThemeBrightness::dark)));

        // A change of the state is seen at once.
        await(f.state->clearSchedule(f.state->scheduledOn(march(13)).first().id));
        ItemsFixture::settle();
        // The item keeps its deadline on the 13th when its schedule is cleared, so the ring that
        // the dot had made needless now appears.
        QVERIFY(calendar->markersOf(march(13)).showsRing());
        QVERIFY(calendar->markersOf(march(13)).dots().isEmpty());
    }

    void markerOrder()
    {
        const DateTime t = ItemsFixture::at(3, 12, 9, 0);
        // The times rise by a minute per entry, so the expected order proves that the quadrant
        // outranks the time: mid at 09:04 comes before low at 09:00. Being done outranks both,
        // which sends done-urgent from 09:01 to the end.
        const QList<Item> day{itemOn("low", t, Quadrant::unsorted),
                              itemOn("done-urgent", t.addSecs(60), Quadrant::importantUrgent, true),
                              itemOn("urgent-late", t.addSecs(120), Quadrant::importantUrgent),
                              itemOn("low-late", t.addSecs(180), Quadrant::unsorted),
                              itemOn("mid", t.addSecs(240), Quadrant::notImportantUrgent)};
        QCOMPARE(titlesOf(DayMarkers::ordered(day)),
                 (QStringList{"urgent-late", "mid", "low", "low-late", "done-urgent"}));
        // Exactly three items: no plus.
        QVERIFY(!DayMarkers(day.mid(0, 3), false).showsPlus());
        // The second argument asks for the ring: 22 px of dots and gaps, a gap of 2 and the 6 px
        // ring give 30. Without a plus the height stays at 6.
        QCOMPARE(DayMarkers(day.mid(0, 3), true).size(), QSizeF(3 * 6 + 2 * 2 + 2 + 6, 6));
        QVERIFY(DayMarkers(QList<Item>(), false).isEmpty());
    }

    // The circles and markers are drawn from a kept picture: what the calendar shows follows each change of
    // the selection, the items and the theme at once.
    void drawingFollowsChanges()
    {
        ScheduleFixture f;
        CalendarView* calendar = f.calendar();
        // Inside a day's circle, clear of its number; on its marker row, where the first dot sits.
        const auto circleAt = [calendar](QDate day) {
            // The circle starts 4 px below the cell's top and is limited by the cell and by
            // kMaxCircle. With a radius of 16, the point read would be 12 px left of the centre
            // and 20 px below the top. Cell coordinates are used as image pixels, which fits a
            // device pixel ratio of 1.
            const QRectF cell = calendar->cellRect(day);
            const double radius = std::min({cell.width() - 8, cell.height() - 8, CalendarView::kMaxCircle}) / 2;
            const QPointF inside(cell.center().x() - radius * 0.75, cell.top() + 4 + radius);
            return calendar->grab().toImage().pixelColor(inside.toPoint());
        };
        const auto markerAt = [calendar](QDate day) {
            // A single dot sits in the middle of the row, so one item is enough to colour this
            // pixel; with two, the gap between the dots would be here.
            const QRectF cell = calendar->cellRect(day);
            return calendar->grab().toImage().pixelColor(QPoint(int(cell.center().x()), int(cell.bottom()) - 4));
        };
        const QColor primary = currentTheme().scheme.primary;
        QVERIFY(circleAt(march(12)) != primary);
        f.tapDay(march(12));
        QCOMPARE(circleAt(march(12)), primary);
        f.tapDay(march(13));
        // The old day must lose its circle as well, which a picture that is only added to would
        // miss.
        QVERIFY(circleAt(march(12)) != primary);
        QCOMPARE(circleAt(march(13)), primary);

        // Read before the item exists, to prove that the outline colour found afterwards comes
        // from its dot and not from the background.
        const QColor bare = markerAt(march(17));
        f.scheduled(QStringLiteral("a"), ItemsFixture::at(3, 17, 8, 0), Quadrant::unsorted);
        ItemsFixture::settle();
        QCOMPARE(markerAt(march(17)), currentTheme().scheme.outline);
        QVERIFY(bare != currentTheme().scheme.outline);

        ThemeController::instance().setDark(true);
        QCOMPARE(circleAt(march(13)), currentTheme().scheme.primary);
        // Without this difference the comparison above would also pass with the old light picture.
        QVERIFY(currentTheme().scheme.primary != primary);
    }

    void cellStyles()
    {
        ScheduleFixture f;
        CalendarView* calendar = f.calendar();
        // Today selected: the selected style wins.
        QCOMPARE(calendar->cellStyle(march(10)), CalendarView::CellStyle::selected);
        f.tapDay(march(12));
        QCOMPARE(calendar->cellStyle(march(12)), CalendarView::CellStyle::selected);
        // Today gets its own style back once another day is selected.
        QCOMPARE(calendar->cellStyle(march(10)), CalendarView::CellStyle::today);
        QCOMPARE(calendar->cellStyle(march(11)), CalendarView::CellStyle::plain);
        QCOMPARE(calendar->cellStyle(QDate(2025, 2, 24)), CalendarView::CellStyle::outside);
        // A day outside the shown month refuses drops even though its cell is on the page.
        QVERIFY(!calendar->isDropTarget(QDate(2025, 2, 24)));
        QVERIFY(calendar->isDropTarget(march(31)));

        // A neighbouring month's day in the month format: selected, the page stays on March.
        f.tapDay(QDate(2025, 4, 2));
        QCOMPARE(f.schedule->selectedDay(), QDate(2025, 4, 2));
        // The shown day is held within March, at the end nearest to the tap: 2 April gives the
        // 31st, and 26 February below gives the 1st.
        QCOMPARE(f.schedule->shownDay(), march(31));
        QCOMPARE(calendar->title(), QStringLiteral("2025年3月"));
        QCOMPARE(calendar->cellStyle(QDate(2025, 4, 2)), CalendarView::CellStyle::selected);
        // Being selected is what opens this outside day to drops; its neighbour, the 3rd, stays
        // closed.
        QVERIFY(calendar->isDropTarget(QDate(2025, 4, 2)));
        QVERIFY(!calendar->isDropTarget(QDate(2025, 4, 3)));
        f.tapDay(QDate(2025, 2, 26));
        QCOMPARE(f.schedule->shownDay(), march(1));
    }

    void pagesAndFormats()
    {
        ScheduleFixture f;
        CalendarView* calendar = f.calendar();
        // 1 March is a Saturday and weeks start on Monday, so the first row begins on 24 February.
        QCOMPARE(calendar->pageDays().first(), QDate(2025, 2, 24));
        QCOMPARE(calendar->pageDays().size(), 42);
        QCOMPARE(calendar->formatButton()->text(), QStringLiteral("月"));

        calendar->formatButton()->click();
        QCOMPARE(f.schedule->format(), CalendarFormat::twoWeeks);
        QCOMPARE(calendar->formatButton()->text(), QStringLiteral("两周"));
        // The shorter formats start at the week of the shown day, here the 10th, itself a Monday.
        QCOMPARE(calendar->pageDays().first(), march(10));
        QCOMPARE(calendar->pageDays().size(), 14);
        calendar->formatButton()->click();
        QCOMPARE(calendar->formatButton()->text(), QStringLiteral("周"));
        QCOMPARE(calendar->pageDays().size(), 7);
        // With one week the calendar asks for the height of a single row, so the space below it is
        // freed.
        QCOMPARE(calendar->sizeHint().height(), CalendarView::kHeaderHeight + CalendarView::kWeekdayHeight +
                                                    CalendarView::kRowHeight + CalendarView::kBottomPadding);
        calendar->nextButton()->click();
        QCOMPARE(f.schedule->shownDay(), march(17));
        QCOMPARE(f.schedule->selectedDay(), march(10)); // turning the page selects nothing
        calendar->formatButton()->click();
        QCOMPARE(f.schedule->format(), CalendarFormat::month);

        // Swipes: left turns to the next page, up folds the format, down opens it; the wheel turns pages.
        const QPoint mid = calendar->cellRect(march(19)).center().toPoint();
        // The press and release are 80 px apart, so this must count as a swipe: the page turns to
        // April and the 19th, where the press began, is not selected.
        QTest::mousePress(calendar, Qt::LeftButton, {}, mid);
        QTest::mouseMove(calendar, mid - QPoint(80, 0));
        QTest::mouseRelease(calendar, Qt::LeftButton, {}, mid - QPoint(80, 0));
        QCOMPARE(f.schedule->shownDay(), QDate(2025, 4, 1));
        QCOMPARE(f.schedule->selectedDay(), march(10));
        const QPoint top = calendar->cellRect(QDate(2025, 4, 16)).center().toPoint();
        QTest::mousePress(calendar, Qt::LeftButton, {}, top);
        QTest::mouseMove(calendar, top - QPoint(0, 90));
        QTest::mouseRelease(calendar, Qt::LeftButton, {}, top - QPoint(0, 90));
        QCOMPARE(f.schedule->format(), CalendarFormat::twoWeeks);
        // A positive wheel step goes back one page. In the two-week format that is 14 days, from 1
        // April to 18 March.
        QWheelEvent wheel(QPointF(100, 120), calendar->mapToGlobal(QPointF(100, 120)), {}, QPoint(0, 120), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(calendar, &wheel);
        QCOMPARE(f.schedule->shownDay(), QDate(2025, 3, 18));
    }

    void rangeEnds()
    {
        ScheduleFixture f;
        CalendarView* calendar = f.calendar();
        calendar->setShownDay(QDate(2020, 1, 15));
        // The spy is attached after the jump to January 2020, so it counts just what the button
        // causes.
        QSignalSpy pages(calendar, &CalendarView::pageChanged);
        calendar->previousButton()->click();
        QCOMPARE(calendar->shownDay(), QDate(2020, 1, 15));
        QCOMPARE(pages.count(), 0);
        // The last days of 2019 fill the first row but take no tap.
        QSignalSpy taps(calendar, &CalendarView::dayTapped);
        // 1 January 2020 is a Wednesday, so 31 December 2019 has a cell on this page. The call
        // goes straight to the calendar, past any mouse handling.
        calendar->tapDay(QDate(2019, 12, 31));
        QCOMPARE(taps.count(), 0);
        calendar->setShownDay(QDate(2035, 12, 20));
        calendar->nextButton()->click();
        // December 2035 is the last page, so the button leaves it in place.
        QCOMPARE(calendar->title(), QStringLiteral("2035年12月"));
        calendar->setShownDay(QDate(2040, 1, 1));
        // A day past the range is pulled back to the last allowed one instead of being ignored.
        QCOMPARE(calendar->shownDay(), CalendarView::lastDay());
    }

    void dragHighlightsOnlyDropTargets()
    {
        ScheduleFixture f;
        CalendarView* calendar = f.calendar();
        QMimeData mime;
        // The payload names no real item; the highlight depends on the type of the data and the
        // day under the pointer.
        mime.setData(CalendarView::itemMimeType(), QByteArrayLiteral("x"));
        QDragEnterEvent enter(calendar->cellRect(march(20)).center().toPoint(), Qt::MoveAction, &mime, Qt::LeftButton,
                              {});
        QCoreApplication::sendEvent(calendar, &enter);
        QCOMPARE(calendar->dragOverDay(), std::optional<QDate>(march(20)));
        // 5 April is on the March page but belongs to another month and is not selected, so the
        // move is refused and the highlight of the 20th must go.
        QDragMoveEvent outside(calendar->cellRect(QDate(2025, 4, 5)).center().toPoint(), Qt::MoveAction, &mime,
                               Qt::LeftButton, {});
        QCoreApplication::sendEvent(calendar, &outside);
        QVERIFY(!outside.isAccepted());
        QCOMPARE(calendar->dragOverDay(), std::nullopt);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(calendar, &leave);
        // Other payloads are refused outright.
        QMimeData text;
        text.setText(QStringLiteral("写周报"));
        // The same day accepted the item drag above, so the refusal comes from the payload alone.
        QDragEnterEvent foreign(calendar->cellRect(march(20)).center().toPoint(), Qt::MoveAction, &text, Qt::LeftButton,
                                {});
        QCoreApplication::sendEvent(calendar, &foreign);
        QVERIFY(!foreign.isAccepted());
    }
};

PLINDO_TEST(TstCalendarView)
#include "tst_calendar_view.moc"
