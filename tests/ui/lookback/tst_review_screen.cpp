/*
 * Checks the review page: its period labels, the figures it draws from the state, its scroll place
 * and the pages its cards open. Week and month are stepped by separate offsets, and a step
 * rebuilds the page's content, so cards, bars and titles have to be asked from the screen again
 * afterwards. Items are planted before open() where the first figures matter. Today is Wednesday
 * 12 March 2025, and the expected dates and counts follow from that.
 */
#include "app/app_navigator.h"
#include "focus/focus_stats_screen.h"
#include "look_back_rig.h"
#include "lookback/annual_report_screen.h"
#include "lookback/day_timeline_screen.h"
#include "lookback/review_parts.h"
#include "lookback/review_screen.h"
#include "test_registry.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TstReviewScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LookBackRig> m_rig;
    QPointer<AppNavigator> m_navigator;

    // The review as a page pushed on a navigator, so the pages it opens are pushed there too.
    ReviewScreen* open()
    {
        m_navigator = new AppNavigator(new QLabel(u"首页"_s), m_rig->screen);
        m_navigator->resize(860, 1400);
        m_navigator->show();
        auto* review = new ReviewScreen(*m_rig->state, &m_rig->checkins);
        m_navigator->push(review);
        LookBackRig::settle();
        return review;
    }
    // Gives null when no card has the label. The callers use the result without a check, so the
    // label must match a card of the page exactly. Look the card up again after a change instead
    // of keeping the pointer, since a rebuild replaces it.
    static ReviewOverviewCard* card(ReviewScreen* screen, const QString& label)
    {
        for (ReviewOverviewCard* c : screen->overviewCards()) {
            if (c->label() == label)
                return c;
        }
        return nullptr;
    }
    // The deadline is 18:00 on the given day, but a done item is completed at the rig's current
    // time, so it counts for today whatever its deadline.
    Item dueOn(const QString& title, QDate day, bool done)
    {
        NewItemFields fields;
        fields.deadline = DateTime::local(day, QTime(18, 0));
        const Item item = m_rig->add(title, fields);
        if (done)
            await(m_rig->state->toggleDone(item.id));
        return item;
    }

private slots:
    void init() { m_rig = std::make_unique<LookBackRig>(); }
    void cleanup() { m_rig.reset(); }

    // Stepping back a week and a month relabels every part that follows the period; forward stops at now.
    void pagingAndLabels()
    {
        ReviewScreen* screen = open();
        QVERIFY(!screen->weekForward()->isEnabled());
        QVERIFY(!screen->monthForward()->isEnabled());
        QCOMPARE(screen->trendTitle()->text(), u"近 7 天完成趋势"_s);
        QCOMPARE(screen->summaryTitle()->text(), u"本周小结"_s);
        QVERIFY(screen->summaryText()->text().startsWith(u"本周完成"_s));
        QCOMPARE(screen->monthTitle()->text(), u"本月 完成率"_s);

        screen->weekBack()->click();
        QCOMPARE(screen->trendTitle()->text(), u"上周 完成趋势"_s);
        QCOMPARE(screen->summaryTitle()->text(), u"上周小结"_s);
        QVERIFY(screen->summaryText()->text().startsWith(u"上周完成"_s));
        QCOMPARE(screen->weekBar()->label(), u"上周"_s);
        QVERIFY(screen->weekForward()->isEnabled());
        // Last week starts on Monday the 3rd. The current view differs: it shows the seven days up
        // to today, not a calendar week.
        QCOMPARE(screen->trendChart()->bars().first().date, QDate(2025, 3, 3));

        screen->weekBack()->click();
        QCOMPARE(screen->trendTitle()->text(), u"2/24 – 3/2 完成趋势"_s);
        QCOMPARE(screen->weekBar()->label(), u"2/24 – 3/2"_s);
        screen->weekForward()->click();
        screen->weekForward()->click();
        QCOMPARE(screen->weekOffset(), 0);
        QVERIFY(!screen->weekForward()->isEnabled());

        screen->monthBack()->click();
        screen->monthBack()->click();
        QCOMPARE(screen->monthTitle()->text(), u"1 月 完成率"_s);
        QCOMPARE(screen->monthBar()->label(), u"1 月"_s);
        QCOMPARE(screen->weekOffset(), 0); // the two periods move apart
        // The label gains the year once the month leaves the current one.
        screen->monthBack()->click();
        QCOMPARE(screen->monthTitle()->text(), u"2024 年 12 月 完成率"_s);
    }

    // The figures come from the central state: completions today and this week, deadlines of the week and
    // the month, open items by quadrant and the advice they lead to; zero figures are muted.
    void figuresFromTheState()
    {
        LookBackRig& r = *m_rig;
        // Three deadlines in the week of 10–16 March, one of them met, make 1 / 3 and 33% for both
        // week and month. The two open ones lie after today, so none is overdue.
        dueOn(u"周报"_s, QDate(2025, 3, 13), true);
        dueOn(u"报销"_s, QDate(2025, 3, 14), false);
        dueOn(u"体检"_s, QDate(2025, 3, 15), false);
        NewItemFields urgent;
        urgent.quadrant = Quadrant::importantUrgent;
        NewItemFields growth;
        growth.quadrant = Quadrant::importantNotUrgent;
        for (int i = 0; i < 3; ++i)
            r.add(u"急事 %1"_s.arg(i), urgent);
        for (int i = 0; i < 2; ++i)
            r.add(u"长期 %1"_s.arg(i), growth);
        // Together with the item completed today this makes 2 completions in the week and a streak
        // of 2 days.
        r.doneAt(u"昨天的事"_s, FakeClock::at(2025, 3, 11, 10, 0));
        ReviewScreen* screen = open();

        QCOMPARE(card(screen, u"今日完成"_s)->value(), u"1"_s);
        QVERIFY(!card(screen, u"今日完成"_s)->isMuted());
        QCOMPARE(card(screen, u"连续打卡"_s)->value(), u"2 天"_s);
        QCOMPARE(card(screen, u"今日专注"_s)->value(), u"0 次"_s);
        QVERIFY(card(screen, u"今日专注"_s)->isMuted());
        QCOMPARE(card(screen, u"本周专注"_s)->value(), u"0 分钟"_s);
        QCOMPARE(card(screen, u"本周完成"_s)->value(), u"2"_s);
        QCOMPARE(screen->weekBar()->figures(), u"1 / 3 · 33%"_s);
        QCOMPARE(screen->monthBar()->figures(), u"1 / 3 · 33%"_s);
        // Open items per quadrant are divided by the largest count: 3 urgent, 2 long-term and 2
        // without a quadrant (报销 and 体检) give 1, 2/3 and 2/3. The finished 周报 is left out.
        QCOMPARE(screen->quadrantChart()->fractions(), (QList<double>{1.0, 2.0 / 3, 0, 0, 2.0 / 3}));
        QVERIFY(screen->adviceText()->text().startsWith(u"「重要且紧急」偏多"_s));
        // The nine new items are three with deadlines, three urgent, two long-term and
        // yesterday's.
        QCOMPARE(screen->summaryText()->text(), u"本周完成 2 项，新增 9 项，当前逾期 0 项。"_s);

        QList<double> heights;
        for (const ReviewTrendChart::Bar& bar : screen->trendChart()->bars())
            heights << bar.height;
        // One completion each for yesterday and today reaches the height of 80; the five empty
        // days keep a stub of 4.
        QCOMPARE(heights, (QList<double>{4, 4, 4, 4, 4, 80, 80}));
        QVERIFY(screen->trendChart()->bars().last().today);

        // No deadline falls in February, so a text stands in for 0 / 0 and the fraction is 0.
        screen->monthBack()->click();
        QCOMPARE(screen->monthBar()->figures(), u"暂无安排"_s);
        QCOMPARE(screen->monthBar()->fraction(), 0.0);

        // A focus session today lifts the muted card at once.
        r.focus(FakeClock::at(2025, 3, 12, 9, 0), 25);
        // Read with no wait and through a new lookup: the page has already followed the state when
        // focus() returns.
        QCOMPARE(card(screen, u"今日专注"_s)->value(), u"1 次"_s);
        QVERIFY(!card(screen, u"今日专注"_s)->isMuted());
    }

    // Stepping a period rebuilds the whole page: the reader stays where they were scrolled to, and the
    // old content goes.
    void rebuildKeepsTheScrollPlace()
    {
        ReviewScreen* screen = open();
        m_navigator->resize(860, 520);
        LookBackRig::settle();
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        // A place 40 short of the end is neither top nor bottom, so a jump to either would be
        // noticed.
        bar->setValue(bar->maximum() - 40);
        const int place = bar->value();
        // The QPointer turns null on deletion, which shows that the old content is destroyed and
        // not merely hidden.
        const QPointer<ReviewCompletionBar> oldMonth = screen->monthBar();

        screen->monthBack()->click();
        LookBackRig::settle();
        QCOMPARE(screen->monthOffset(), -1);
        QVERIFY(oldMonth.isNull());
        // The scroll bar was taken before the step, so the scroll area itself has to outlive the
        // rebuild.
        QCOMPARE(bar->value(), place);
        QVERIFY(screen->monthBack()->isVisible());
    }

    // The two entry cards and the two focus cards open their pages; the other cards lead nowhere.
    void cardsOpenTheirPages()
    {
        ReviewScreen* screen = open();
        QCOMPARE(screen->annualCard()->title(), u"2025 年度人生报告"_s);
        screen->annualCard()->click();
        LookBackRig::settle();
        QVERIFY(qobject_cast<AnnualReportScreen*>(m_navigator->top()));
        m_navigator->pop();
        screen->timelineCard()->click();
        LookBackRig::settle();
        QVERIFY(qobject_cast<DayTimelineScreen*>(m_navigator->top()));
        m_navigator->pop();
        // Each page is popped before the next card is clicked, so the top of the navigator is the
        // page just opened.
        for (const QString& label : {u"今日专注"_s, u"本周专注"_s}) {
            QVERIFY(card(screen, label)->leads());
            card(screen, label)->click();
            LookBackRig::settle();
            QVERIFY(qobject_cast<FocusStatsScreen*>(m_navigator->top()));
            m_navigator->pop();
        }
        card(screen, u"今日完成"_s)->click();
        LookBackRig::settle();
        QCOMPARE(m_navigator->top(), screen);
    }
};

PLINDO_TEST(TstReviewScreen)
#include "tst_review_screen.moc"
