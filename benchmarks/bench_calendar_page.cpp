// The schedule tab's calendar over 10,000 items: what one change of the central state costs the calendar,
// i.e. indexing the visible items by date once and the markers of the 42 days of a six-week month page
// (March 2025); and the same followed by painting the whole page. Target: the markers under 5 ms.
#include "schedule/calendar_view.h"
#include "seeded_state.h"
#include "state/calendar_day_index.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <random>

namespace {

// Items scheduled over the four months around the page, a fifth of them also due, a quarter done.
QString scheduledItemsJson(int count)
{
    std::mt19937 random(20250301);
    const DateTime created = DateTime::local(QDate(2025, 1, 1), QTime(8, 0));
    const QDate first(2025, 2, 1);
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Item item(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                  QStringLiteral("第 %1 件事").arg(i), created, created);
        const QDate day = first.addDays(random() % 120);
        item.scheduledAt = DateTime::local(day, QTime(int(random() % 24), int(random() % 60)));
        if (random() % 5 == 0)
            item.deadline = DateTime::local(first.addDays(random() % 120), QTime(18, 0));
        item.quadrant = Quadrant(random() % 5);
        if (random() % 4 == 0)
            item.status = ItemStatus::done;
        item.order = i;
        list.append(item.toJson());
    }
    return storedItemsText(list);
}

void BM_CalendarPageMarkers(benchmark::State& state)
{
    SeededState loaded(scheduledItemsJson(int(state.range(0))));
    if (loaded.state->items().size() != state.range(0)) {
        state.SkipWithError("items not loaded");
        return;
    }
    CalendarView calendar;
    calendar.resize(700, calendar.sizeHint().height());
    calendar.setShownDay(QDate(2025, 3, 10));
    const QList<QDate> days = calendar.pageDays();
    int dots = 0;
    for (auto _ : state) {
        const CalendarDayIndex index(loaded.state->items());
        calendar.setDayIndex(&index);
        dots = 0;
        for (const QDate& day : days)
            dots += int(calendar.markersOf(day).dots().size());
        benchmark::DoNotOptimize(dots);
        calendar.setDayIndex(nullptr);
    }
    state.counters["cells"] = double(days.size());
    state.counters["dots"] = double(dots);
}
BENCHMARK(BM_CalendarPageMarkers)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalendarPagePaint(benchmark::State& state)
{
    SeededState loaded(scheduledItemsJson(int(state.range(0))));
    CalendarView calendar;
    calendar.resize(700, calendar.sizeHint().height());
    calendar.setShownDay(QDate(2025, 3, 10));
    QImage image(calendar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const CalendarDayIndex index(loaded.state->items());
        calendar.setDayIndex(&index);
        image.fill(Qt::transparent);
        calendar.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        calendar.setDayIndex(nullptr);
    }
}
BENCHMARK(BM_CalendarPagePaint)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QApplication>(argc, argv);
}
