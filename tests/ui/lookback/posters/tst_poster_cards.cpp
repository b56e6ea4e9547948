/*
 * Checks what the poster cards show and how they lay it out, without writing a file. Helpers build
 * a goal, a circle member or a day's timeline from fixed figures; shown() then puts the card in a
 * holder window and lets it settle, and only afterwards are lines, positions and sizes read, since
 * those depend on the layout. textsOf() turns a card into a list in reading order, so one
 * comparison covers wording, order and parts that must be absent. Two tests need no card: they
 * check the emoji runs found in a string and the shade derived from a goal's colour.
 */
#include "checkins/checkin_poster.h"
#include "checkins/circle_poster.h"
#include "focus/focus_poster.h"
#include "lookback/timeline_poster.h"
#include "poster_rig.h"
#include "render_shot.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// The card's texts top to bottom, left to right.
QStringList textsOf(QWidget* card)
{
    // findChildren() searches nested widgets too and returns them in object tree order, which need
    // not match their places on the card, hence the sort.
    QList<PosterText*> texts = card->findChildren<PosterText*>();
    // Two texts whose vertical spans overlap count as one row and are ordered by x. So a tall
    // number and a shorter label beside it read left to right, even when their tops differ by a
    // few pixels.
    std::stable_sort(texts.begin(), texts.end(), [card](PosterText* a, PosterText* b) {
        // The texts can sit in different parent widgets, so their origins are mapped to the card
        // before they are compared.
        const QPoint pa = a->mapTo(card, QPoint()), pb = b->mapTo(card, QPoint());
        return pa.y() + a->height() <= pb.y() ? true : pb.y() + b->height() <= pa.y() ? false : pa.x() < pb.x();
    });
    QStringList out;
    for (PosterText* t : texts)
        out << t->text();
    return out;
}

// The card laid out in a shown window, as in its dialog.
template <class Card> std::unique_ptr<QWidget> shown(Card*& card, Card* made)
{
    // The holder becomes the card's parent and therefore deletes it. The caller must keep the
    // returned pointer alive as long as it uses the card, which is why the tests store it in a
    // local even where they never read it.
    auto holder = std::make_unique<QWidget>();
    made->setParent(holder.get());
    // The holder has no layout, so it does not stretch the card; the 20 extra pixels leave the
    // card inside the window with room to spare.
    holder->resize(made->width() + 20, made->height() + 20);
    holder->show();
    settle();
    card = made;
    return holder;
}

// The day figures differ from each other (total 40, streak 12, circle streak 6), so a card that
// picks the wrong one fails its text comparison. An icon of nullopt and an engaged but empty
// string are separate cases, which the circle card test relies on.
CheckinGoal goal(const QString& title, std::optional<QString> icon)
{
    CheckinGoal g;
    g.title = title;
    g.icon = std::move(icon);
    g.colorValue = 0xFF26A69A;
    g.streak = 12;
    g.totalDays = 40;
    g.circleStreak = 6;
    g.memberCount = 12;
    return g;
}

// Takes the days as yyyy-MM-dd strings and keeps repeats, so a test can hand in the same day
// twice. A streak of nullopt stands for a member without one, which is not the same input as 0.
CheckinMember member(const QString& name, std::optional<int> streak, QStringList days)
{
    CheckinMember m;
    m.name = name;
    m.streak = streak;
    m.monthDays = std::move(days);
    return m;
}

// A day with that many finished items, check-ins and routines and one focus session of that length.
DayTimeline dayOf(int items, int checkins, int routines, int focusMinutes)
{
    DayTimeline day;
    day.day = FakeClock::at(2025, 3, 10);
    // The hour is 8 + i % 12, so it stays between 8 and 19 for any count: the 12th entry falls at
    // 19:00 and a 13th would start again at 8:00. Without the wrap a long list would run past
    // midnight.
    const auto add = [&day](TimelineKind kind, int count, int minutes) {
        for (int i = 0; i < count; ++i) {
            TimelineEntry entry;
            entry.kind = kind;
            entry.time = FakeClock::at(2025, 3, 10, 8 + i % 12);
            entry.title = u"事情"_s;
            entry.minutes = minutes;
            day.entries.append(entry);
        }
    };
    add(TimelineKind::item, items, 0);
    add(TimelineKind::checkin, checkins, 0);
    add(TimelineKind::routine, routines, 0);
    // Here the minutes decide the count: 25 adds one session of 25 minutes, while 0 adds no entry
    // at all instead of a session without length.
    add(TimelineKind::focus, focusMinutes > 0 ? 1 : 0, focusMinutes);
    return day;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class PosterCardsTest final : public QObject {
    Q_OBJECT
private slots:
    void emojiRuns_data()
    {
        QTest::addColumn<QString>("text");
        // Positions and lengths count UTF-16 units, not visible characters, because they are used
        // as indexes into a QString.
        QTest::addColumn<QList<int>>("runs"); // start, length, start, length ...
        // The runner takes 2 units, the joiner 1, the female sign 1 and the variation selector 1,
        // together 5. The space after them is not part of the run.
        QTest::addRow("joined sequence") << u"🏃‍♀️ 晨跑"_s << QList<int>{0, 5};
        // Thumb and skin tone take 2 units each, so the run is 4 long and starts after the
        // one-unit character before it.
        QTest::addRow("skin tone") << u"赞👍🏽"_s << QList<int>{1, 4};
        QTest::addRow("flag") << u"🇨🇳"_s << QList<int>{0, 4};
        // A keycap begins with an ordinary digit: "1", the variation selector and the enclosing
        // keycap make 3 units. The digit has to join the run although it is plain text elsewhere.
        QTest::addRow("keycap") << u"第1️⃣名"_s << QList<int>{1, 3};
        // The same sun symbol appears in two rows. With the variation selector behind it, it is an
        // emoji of 2 units; without it, it stays text and gives no run.
        QTest::addRow("symbol asking for emoji") << u"☀️好"_s << QList<int>{0, 2};
        QTest::addRow("symbol as text") << u"☀好"_s << QList<int>{};
        QTest::addRow("two apart") << u"a🐱b📚"_s << QList<int>{1, 2, 4, 2};
        // A joiner with nothing after it still belongs to the run: 2 units for the cat and 1 for
        // the joiner. The scan must stop at the end of the string here.
        QTest::addRow("joiner at the end") << u"🐱‍"_s << QList<int>{0, 3};
        QTest::addRow("plain") << u"每天读书"_s << QList<int>{};
    }
    void emojiRuns()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, runs);
        QList<int> found;
        // The pairs are flattened into one list, so a wrong start, a wrong length and a run too
        // many all fail the same comparison.
        for (const auto& [start, length] : posterEmojiRuns(text))
            found << int(start) << int(length);
        QCOMPARE(found, runs);
    }

    void focusCardLines()
    {
        FocusPosterData data;
        data.periodLabel = u"本月"_s;
        data.minutes = 125;
        data.count = 5;
        data.activeDays = 2;
        // The three targets add up to the total: 80 + 40 + 5 = 125. The last has no kind, as time
        // without a linked target does.
        data.topTargets = {{u"item:1"_s, u"写季度总结报告"_s, FocusTargetKind::item, 80, 3},
                           {u"item:2"_s, u"背单词"_s, FocusTargetKind::item, 40, 1},
                           {u"none"_s, u"未关联"_s, std::nullopt, 5, 1}};
        data.quadrantLine = u"重要且紧急的事占了 64%"_s;
        FocusPosterCard* card = nullptr;
        auto holder = shown(card, new FocusPosterCard(data, QDate(2025, 3, 9)));
        // 125 / 2 = 62.5 rounds away from zero to 63.
        QCOMPARE(textsOf(card), (QStringList{u"Plindo · 专注统计"_s,
                                             u"本月"_s,
                                             u"2 小时 5 分"_s,
                                             u"这段时间，我专注的时长"_s,
                                             u"5"_s,
                                             u"2"_s,
                                             u"1 小时 3 分"_s,
                                             u"专注次数"_s,
                                             u"专注天数"_s,
                                             u"专注日均"_s,
                                             u"时间花在了哪"_s,
                                             u"写季度总结报告"_s,
                                             u"1 小时 20 分"_s,
                                             u"背单词"_s,
                                             u"40 分钟"_s,
                                             u"未关联"_s,
                                             u"5 分钟"_s,
                                             u"重要且紧急的事占了 64%"_s,
                                             u"人生只有 Once，每一刻都算数"_s,
                                             u"2025-03-09"_s}));
        QCOMPARE(card->targetBars().size(), 3);
        // Bars are scaled to the first target and not to the total: 80 / 80 = 1, 40 / 80 = 0.5 and
        // 5 / 80 = 0.0625. Against the total of 125 the first bar would only reach 0.64.
        QCOMPARE(card->targetBars()[0]->fraction(), 1.0);
        QCOMPARE(card->targetBars()[1]->fraction(), 0.5);
        QCOMPARE(card->targetBars()[2]->fraction(), 5.0 / 80);
        QCOMPARE(card->width(), 320);
    }

    void focusCardWithoutSessions()
    {
        // Only the label is set. The total then reads "0 分钟" while the daily average is a bare
        // "0", and the heading for the targets and the quadrant line must be gone, not left blank.
        FocusPosterData data;
        data.periodLabel = u"今天"_s;
        FocusPosterCard* card = nullptr;
        auto holder = shown(card, new FocusPosterCard(data, QDate(2025, 3, 10)));
        QCOMPARE(textsOf(card),
                 (QStringList{u"Plindo · 专注统计"_s, u"今天"_s, u"0 分钟"_s, u"这段时间，我专注的时长"_s, u"0"_s,
                              u"0"_s, u"0"_s, u"专注次数"_s, u"专注天数"_s, u"专注日均"_s,
                              u"人生只有 Once，每一刻都算数"_s, u"2025-03-10"_s}));
        QVERIFY(card->targetBars().isEmpty());
    }

    void focusTargetBarsWhenTheFirstHasNoMinutes()
    {
        FocusPosterData data;
        data.periodLabel = u"今天"_s;
        data.count = 2;
        data.activeDays = 1;
        // The first target sets the scale of the bars, and here it has 0 minutes. A plain 0 / 0
        // would give NaN, so the fraction has to come out as 0.0 for both.
        data.topTargets = {{u"item:1"_s, u"刚开始就停了"_s, FocusTargetKind::item, 0, 1},
                           {u"item:2"_s, u"又停了"_s, FocusTargetKind::item, 0, 1}};
        FocusPosterCard* card = nullptr;
        auto holder = shown(card, new FocusPosterCard(data, QDate(2025, 3, 10)));
        for (PosterBar* bar : card->targetBars())
            QCOMPARE(bar->fraction(), 0.0);
        // It draws: the image has its size and the bars' track.
        QCOMPARE(renderPosterImage(card).size(), card->size() * 3);
    }

    void longTextsAreCut()
    {
        const QString longTitle = u"每天早上六点起床跑步五公里然后冥想二十分钟再读三十页书坚持一整年看看会有什么变化"_s;
        FocusPosterData data;
        data.periodLabel = u"本周"_s;
        data.minutes = 50;
        data.topTargets = {{u"item:1"_s, longTitle, FocusTargetKind::item, 50, 1}};
        FocusPosterCard* focus = nullptr;
        auto focusHolder = shown(focus, new FocusPosterCard(data, QDate(2025, 3, 10)));
        for (PosterText* text : focus->findChildren<PosterText*>()) {
            // text() keeps the whole title even when it is cut on the card; only shownLines()
            // holds what is drawn. That is why the widget can be found by its full text.
            if (text->text() != longTitle)
                continue;
            QCOMPARE(text->shownLines().size(), 1);
            QVERIFY(text->shownLines().first().endsWith(u"…"_s));
            // The right end of the title may lie at x = 296 at most, 24 pixels inside the card's
            // width of 320.
            QVERIFY(text->mapTo(focus, QPoint(text->width(), 0)).x() <= 320 - 24);
        }
        PosterCard* card = nullptr;
        auto holder = shown(card, new PosterCard(CheckinDaysStyle::kept, goal(longTitle, u"🏃"_s), u"2025-03"_s, {},
                                                 QDate(2025, 3, 10)));
        // The checks sit inside a loop that skips other texts, so without this flag a card that
        // lost its title would pass.
        bool seen = false;
        for (PosterText* text : card->findChildren<PosterText*>()) {
            if (text->text() != longTitle)
                continue;
            seen = true;
            // The check-in card gives its title two lines where the focus card's target row gives
            // one, so here the ellipsis belongs at the end of the second line, and the widget must
            // be at least 36 pixels high to show both.
            QCOMPARE(text->shownLines().size(), 2);
            QVERIFY(text->shownLines().last().endsWith(u"…"_s));
            QVERIFY(text->height() >= 2 * 18);
        }
        QVERIFY(seen);
    }

    void checkinCard_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<int>("today"); // 0: no ring
        // 2 March is listed twice. The count line counts entries and says 4 days, while the dots
        // work with distinct days and mark only 1, 2 and 10.
        const QStringList march{u"2025-03-01"_s, u"2025-03-02"_s, u"2025-03-02"_s, u"2025-03-10"_s};
        QTest::addRow("this month, a day twice")
            << u"2025-03"_s << march << u"2025 年 3 月 · 打卡 4 天"_s << 31 << QList<int>{1, 2, 10} << 10;
        // The poster's date is 10 March, outside this month, so no dot gets the ring. February
        // 2025 has 28 days and therefore 28 dots.
        QTest::addRow("another month") << u"2025-02"_s << QStringList{u"2025-02-28"_s} << u"2025 年 2 月 · 打卡 1 天"_s
                                       << 28 << QList<int>{28} << 0;
        // Without a month the card falls back to the month of the poster's date, hence March with
        // 31 dots and the ring on the 10th.
        QTest::addRow("empty month text")
            << QString() << QStringList() << u"2025 年 3 月 · 打卡 0 天"_s << 31 << QList<int>() << 10;
    }
    void checkinCard()
    {
        QFETCH(QString, month);
        QFETCH(QStringList, days);
        QFETCH(QString, countLine);
        QFETCH(int, dots);
        QFETCH(QList<int>, marked);
        QFETCH(int, today);
        PosterCard* card = nullptr;
        // In the kept style the total of 40 is the large number and the streak of 12 moves to the
        // line below it.
        auto holder = shown(
            card, new PosterCard(CheckinDaysStyle::kept, goal(u"每天读书"_s, u"📚"_s), month, days, QDate(2025, 3, 10)));
        QCOMPARE(textsOf(card), (QStringList{u"Plindo · 打卡"_s, u"📚"_s, u"每天读书"_s, u"40"_s, u"天累计坚持"_s,
                                             u"当前连续 12 天"_s, countLine, u"每一天，都算数"_s, u"2025-03-10"_s}));
        QCOMPARE(card->dots()->dayCount(), dots);
        // Compared as sets, since the order in which days were marked has no meaning.
        QCOMPARE(card->dots()->marked(), QSet<int>(marked.begin(), marked.end()));
        // Days start at 1, so 0 can stand for "no ring" in the table.
        QCOMPARE(card->dots()->todayDay().value_or(0), today);
        // The dots need more height the more rows they wrap into; a widget lower than its
        // heightForWidth() would cut off the last days.
        QVERIFY(card->dots()->height() >= card->dots()->heightForWidth(card->dots()->width()));
        QCOMPARE(card->gradientStart(), QColor::fromRgba(0xFF26A69A));
    }

    void checkinCardIconAndColour()
    {
        CheckinGoal plain = goal(u"喝水"_s, std::nullopt);
        plain.colorValue = 0;
        PosterCard* card = nullptr;
        auto holder =
            shown(card, new PosterCard(CheckinDaysStyle::streak, plain, u"2025-03"_s, {}, QDate(2025, 3, 10)));
        // No icon: the flag is drawn, no text stands in the badge.
        QCOMPARE(card->findChild<PosterBadge*>()->icon(), QString());
        QVERIFY(card->findChild<PosterBadge*>()->findChildren<PosterText*>().isEmpty());
        // In the streak style the large number is the streak of 12, not the total of 40, and the
        // unit label has to change with it.
        QCOMPARE(card->days().number, 12);
        QCOMPARE(card->days().unitLabel, u"天连续坚持"_s);
        // Colour 0 takes the theme's primary colour.
        QCOMPARE(card->gradientStart(), currentTheme().scheme.primary);
    }

    void shade_data()
    {
        QTest::addColumn<qint64>("argb");
        QTest::addColumn<double>("lightness");
        // The shade is the goal's colour with its HSL lightness lowered by 0.22. For this green it
        // goes from about 0.49 to about 0.27.
        QTest::addRow("mid green") << qint64(0xFF4CAF50) << QColor::fromRgba(0xFF4CAF50).lightnessF() - 0.22;
        // 0x10 is 16 of 255, a lightness of about 0.06. Taking 0.22 away would go below zero, so
        // the lower limit of 0.08 applies.
        QTest::addRow("near black held at 0.08") << qint64(0xFF101010) << 0.08;
        QTest::addRow("white") << qint64(0xFFFFFFFF) << 0.78;
    }
    void shade()
    {
        QFETCH(qint64, argb);
        QFETCH(double, lightness);
        const CheckinPosterColors colours = checkinPosterColors(argb);
        QCOMPARE(colours.goal, QColor::fromRgba(QRgb(argb)));
        // Lightness goes through a conversion between colour models, so the comparison allows a
        // difference of less than 0.01.
        QVERIFY2(qAbs(colours.shade.lightnessF() - lightness) < 0.01,
                 qPrintable(QString::number(colours.shade.lightnessF())));
        // Only the lightness may change. Greys have no hue and QColor reports -1 for them, so the
        // near black and white rows must stay grey as well.
        QCOMPARE(colours.shade.hslHue(), colours.goal.hslHue());
    }

    void circleCardRanksEightMembers()
    {
        // Twelve members compete for eight rows. Streaks run from 0 to 9, one member has none, and
        // another ties with 成员5 at a streak of 5 but has more days this month.
        QList<CheckinMember> members;
        for (int i = 0; i < 10; ++i)
            members << member(u"成员%1"_s.arg(i), i, {u"2025-03-01"_s});
        members << member(u"没有连续"_s, std::nullopt, {u"2025-03-01"_s, u"2025-03-02"_s});
        members << member(u"同分但天数多"_s, 5, {u"2025-03-01"_s, u"2025-03-02"_s, u"2025-03-02"_s});
        CheckinGoal g = goal(u"一起早起"_s, u"🌅"_s);
        g.inviteCode = u"K7Q2XP"_s;
        CirclePosterCard* card = nullptr;
        auto holder = shown(card, new CirclePosterCard(g, members, u"2025-03"_s, QDate(2025, 3, 10)));
        QCOMPARE(card->width(), 340);
        QStringList ranked;
        for (MemberRow* row : card->rows())
            ranked << QString::number(row->rank()) + row->member().name;
        // Higher streaks come first and the number of days settles the tie, so the member with 3
        // entries stands above 成员5 with 1. The ranks still count on as 5 and 6. Members 2, 1 and 0
        // and the one without a streak drop out.
        QCOMPARE(ranked, (QStringList{u"1成员9"_s, u"2成员8"_s, u"3成员7"_s, u"4成员6"_s, u"5同分但天数多"_s,
                                      u"6成员5"_s, u"7成员4"_s, u"8成员3"_s}));
        // Row 4 is the winner of the tie. Its month figure counts the list entries, so the
        // repeated 2 March makes 3, while the day bar marks just the two distinct days.
        QCOMPARE(card->rows()[4]->figuresText(), u"连续 5 · 本月 3"_s);
        QCOMPARE(card->rows()[4]->dayBar()->marked(), (QSet<int>{1, 2}));
        QCOMPARE(card->rows()[4]->dayBar()->dayCount(), 31);
        const QStringList texts = textsOf(card);
        // For a circle the large number is the streak of the whole group, 6, not the goal's own
        // streak of 12. The eighth text is already the rank of the first row.
        QCOMPARE(texts.mid(0, 8), (QStringList{u"Plindo · 结伴打卡"_s, u"🌅"_s, u"一起早起"_s, u"6"_s, u"天全员连续"_s,
                                               u"12 人"_s, u"2025 年 3 月 · 成员对比"_s, u"1"_s}));
        QVERIFY(card->inviteBox());
        QVERIFY(texts.contains(u"邀请码 K7Q2XP"_s));
        QCOMPARE(texts.mid(texts.size() - 2), (QStringList{u"一起坚持，更有力量"_s, u"2025-03-10"_s}));
    }

    void circleCardEdges_data()
    {
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("shownIcon"); // empty: no icon text
        // A missing icon is replaced by the group symbol, while an icon that is present but empty
        // shows nothing.
        QTest::addRow("no icon") << false << QString() << u"👥"_s;
        QTest::addRow("empty icon") << true << QString() << QString();
        QTest::addRow("own icon") << true << u"🏊"_s << u"🏊"_s;
    }
    void circleCardEdges()
    {
        QFETCH(bool, hasIcon);
        QFETCH(QString, icon);
        QFETCH(QString, shownIcon);
        CheckinGoal g = goal(u"游泳"_s, hasIcon ? std::optional<QString>(icon) : std::nullopt);
        CirclePosterCard* card = nullptr;
        auto holder = shown(
            card, new CirclePosterCard(g, {member(u"阿青"_s, std::nullopt, {})}, u"2025-02"_s, QDate(2025, 3, 10)));
        const QStringList texts = textsOf(card);
        // The icon follows the header line. When there is none, the title moves up to index 1,
        // which shows that no empty text was left in its place.
        QCOMPARE(texts.at(1), shownIcon.isEmpty() ? u"游泳"_s : shownIcon);
        QVERIFY(!card->inviteBox());
        QVERIFY(!texts.join(u'|').contains(u"邀请码"_s));
        QCOMPARE(card->rows().size(), 1);
        // A member without a streak is still listed, and the missing value is printed as 0.
        QCOMPARE(card->rows()[0]->figuresText(), u"连续 0 · 本月 0"_s);
        QCOMPARE(card->rows()[0]->dayBar()->dayCount(), 28);
    }

    // The day poster's summary wraps between its parts, never inside one ("专注 2" above "分钟").
    void timelineSummaryKeepsPartsWhole_data()
    {
        QTest::addColumn<QList<int>>("counts"); // items, check-ins, routines, focus minutes
        QTest::addColumn<int>("lines");
        QTest::addRow("fits one line") << QList<int>{3, 1, 0, 25} << 1;
        // These counts make every part of the summary appear, and the text becomes too long for
        // one line. The break has to fall at a separator, which puts the focus part on the second
        // line.
        QTest::addRow("wraps before the focus") << QList<int>{12, 3, 2, 2} << 2;
    }
    void timelineSummaryKeepsPartsWhole()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, lines);
        const DayTimeline day = dayOf(counts[0], counts[1], counts[2], counts[3]);
        TimelinePosterCard* card = nullptr;
        auto holder = shown(card, new TimelinePosterCard(day, u"今日"_s, QString()));
        // Looked up by object name, so the test does not depend on where the summary stands among
        // the card's texts.
        auto* summary = card->findChild<PosterText*>(u"posterSummary"_s);
        QVERIFY(summary);
        QCOMPARE(summary->text(), day.summary());
        const QStringList shownLines = summary->shownLines();
        QCOMPARE(shownLines.size(), lines);
        // Splits the summary at its separators and looks for each part within a single shown line.
        // A part broken in the middle, such as "专注 2" and "分钟", would be found in neither line.
        const QStringList parts = day.summary().split(u" · "_s);
        for (const QString& part : parts) {
            const bool whole = std::any_of(shownLines.cbegin(), shownLines.cend(),
                                           [&part](const QString& line) { return line.contains(part); });
            QVERIFY2(whole, qPrintable(part + u" | "_s + shownLines.join(u" / "_s)));
        }
    }

    // The day poster's quote wraps without leaving one or two characters alone on its last line ("过」"),
    // keeps its lines, and is still cut after three.
    void timelineQuoteLeavesNoLonelyLastLine_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::addRow("one character over a line") << u"人生就像开往未来的列车，别让今天空驶而过"_s << 2 << false;
        QTest::addRow("one line") << u"慢慢来，比较快"_s << 1 << false;
        QTest::addRow("two characters over two lines")
            << u"把每一天都过成自己喜欢的样子，认真吃饭，好好睡觉，也记得抬头看看窗外的云和晚霞的颜色呀"_s << 3
            << false;
        // Seven characters repeated twelve times make 84, well beyond three lines, so this row is
        // the one that must end in an ellipsis.
        QTest::addRow("longer than three lines") << QString(u"每一刻都算数，"_s).repeated(12) << 3 << true;
    }
    void timelineQuoteLeavesNoLonelyLastLine()
    {
        QFETCH(QString, quote);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        TimelinePosterCard* card = nullptr;
        auto holder = shown(card, new TimelinePosterCard(dayOf(2, 1, 0, 25), u"今日"_s, quote));
        PosterText* shownQuote = nullptr;
        for (PosterText* text : card->findChildren<PosterText*>()) {
            // Compared with the card's own quoteText(), because the text on the card need not
            // equal the quote passed in.
            if (text->text() == card->quoteText())
                shownQuote = text;
        }
        QVERIFY(shownQuote);
        const QStringList shownLines = shownQuote->shownLines();
        const QString joined = shownLines.join(u" / "_s);
        QCOMPARE(shownLines.size(), lines);
        // Works in both directions: a cut quote must show the ellipsis, and a quote that fits must
        // not.
        QCOMPARE(shownLines.last().endsWith(u"…"_s), cut);
        // Joined without a separator, the lines must give back the whole text, so moving
        // characters to fill the last line may neither lose nor repeat one.
        if (!cut)
            QCOMPARE(shownLines.join(QString()), card->quoteText());
        // A quote on a single line is left out, since a short line is only a flaw when there is a
        // longer one above it.
        if (lines > 1)
            QVERIFY2(!renderShot::isLonelyLastLine(shownLines.last()), qPrintable(joined));
        // The height has to match the lines actually shown. A height measured with another way of
        // wrapping would leave a gap or cut off a line.
        QCOMPARE(shownQuote->height(), shownQuote->heightForWidth(shownQuote->width()));
    }
};

// The test class is declared in this .cpp file, so its moc output has to be included here, after
// the class.
PLINDO_TEST(PosterCardsTest)
#include "tst_poster_cards.moc"
