/*
 * Drives the Moments screen with a fake clock and manual timers, checking the life card, the
 * special days column and the layout. Tests change the state or click real controls, let the event
 * loop settle, and then read the widgets again through the screen's accessors. Clock and timers
 * are independent: moving the clock fires no tick, and firing a tick does not move the clock. The
 * collapse test builds the card alone over a bare state fixture so it can restart that state, and
 * the text test needs no screen at all.
 */
#include "fakes/manual_timer_source.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/marquee_text.h"
#include "kit/sheets/app_sheet.h"
#include "life/life_rig.h"
#include "life/overlay_find.h"
#include "moments/life_settings_sheet.h"
#include "moments/life_timeline.h"
#include "moments/moments_day_cards.h"
#include "moments/moments_days_column.h"
#include "moments/moments_life_card.h"
#include "moments/moments_screen.h"
#include "moments/special_day_editor.h"
#include "shell/tab_title_bar.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets Qt's type system carry a SpecialDay, which dayTexts_data() uses as a test column. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SpecialDay)

namespace {

// Days repeat yearly unless told otherwise, so one-off countdowns pass false. An empty year stands
// for a day whose starting year is unknown.
SpecialDay makeDay(const QString& id, const QString& title, SpecialDayKind kind, std::optional<int> year, int month,
                   int day, bool repeatYearly = true)
{
    return SpecialDay(id, title, kind, year, month, day, repeatYearly, FakeClock::at(2025, 1, 1));
}

// The Moments tab pushed over the rig's root, on manual timers.
struct MomentsRig : LifeRig {
    // As a member of the derived rig, this would be destroyed before the base's root and the
    // screen inside it. The destructor therefore resets root by hand.
    ManualTimerSource timers;
    MomentsScreen* screen = nullptr;

    MomentsRig()
    {
        screen = new MomentsScreen(state.get(), &timers);
        push(screen);
    }
    // The screen goes before the timers it uses.
    ~MomentsRig() { root.reset(); }
    MomentsDaysColumn* days() const { return screen->daysColumn(); }
    LifeHeroCard* card() const { return screen->lifeCard(); }
    void chooseChip(int index)
    {
        // The chips are looked up for each click, and the wait lets the column apply the filter.
        // Callers likewise fetch tiles and cards afresh instead of keeping pointers across a
        // choice.
        days()->chips().at(index)->click();
        settle();
    }
    // Widens or narrows the window until the body has exactly `body` px (the scroll bar may come and go).
    void setBodyWidth(int body)
    {
        // Each pass corrects the window by the remaining difference. With a window of 800 and a
        // body of 784, a target of 700 resizes the window to 716. If the scroll bar then
        // disappears, the body is 716 and the next pass takes off the other 16. Four passes bound
        // the loop in case the width never settles.
        for (int i = 0; i < 4 && screen->bodyWidth() != body; ++i) {
            root->resize(root->width() + body - screen->bodyWidth(), root->height());
            settle();
        }
        QCOMPARE(screen->bodyWidth(), body);
    }
};

} // namespace

class TstMomentsScreen : public QObject {
    Q_OBJECT
private slots:
    void setupCardTurnsIntoTheConfiguredCard()
    {
        MomentsRig rig;
        // One day is needed for a featured card to exist, as its gradient is checked before and
        // after the life card is set up.
        await(rig.state->addSpecialDay(makeDay(u"a"_s, u"旅行"_s, SpecialDayKind::countdown, 2025, 5, 1, false)));
        QCOMPARE(rig.screen->bar()->titleLabel()->text(), u"时光"_s);
        QVERIFY(!rig.card()->isConfigured());
        QVERIFY(rig.card()->lightButton());
        QCOMPARE(rig.card()->lightButton()->text(), u"点亮"_s);
        QVERIFY(!rig.card()->disc());
        // The featured card has the gradient while the life card is not set up, and loses it once
        // the disc appears.
        QVERIFY(rig.days()->featuredCard()->isGradient());

        rig.card()->lightButton()->click();
        settle();
        QVERIFY(openOverlay<AppSheet>(rig.root.get())->findChild<LifeSettingsForm*>());
        // The form is dismissed without being filled in. The settings are then made through the
        // state, so this test covers opening the sheet but not saving from it.
        for (ModalOverlay* overlay : rig.root->findChildren<ModalOverlay*>())
            overlay->dismiss();
        settle();

        rig.state->setLifeSettings(QDate(1995, 3, 10), 80);
        settle();
        QVERIFY(rig.card()->isConfigured());
        QVERIFY(!rig.card()->lightButton());
        QVERIFY(rig.card()->disc());
        QCOMPARE(rig.card()->disc()->clockText(), u"09:00"_s);
        QCOMPARE(rig.card()->disc()->daysLeft(), *rig.state->lifeDaysLeft());
        QVERIFY(rig.card()->timeline()->isVisible());
        QCOMPARE(rig.card()->quoteLine()->text(), rig.state->lifeCardQuote());
        QVERIFY(!rig.days()->featuredCard()->isGradient());

        // An end date already past counts 0 days left.
        rig.state->setLifeSettings(QDate(1920, 1, 1), 80);
        settle();
        // Born in 1920 with 80 years, the end falls in 2000, before the rig's date in 2025. The
        // count stops at 0 instead of going negative.
        QCOMPARE(rig.card()->disc()->daysLeft(), 0);

        // Clearing the settings has to bring the setup card back in the same widget, so the change
        // works in both directions.
        rig.state->clearLifeSettings();
        settle();
        QVERIFY(!rig.card()->isConfigured());
        QVERIFY(rig.card()->lightButton());
    }

    void collapseIsStoredAndSurvivesARestart()
    {
        AppStateFixture f;
        f.loadWithoutSamples(true);
        f.state->setLifeSettings(QDate(1995, 3, 10), 80);
        ManualTimerSource timers;
        // The card stands alone, without a screen, so the test can destroy it and build another
        // around the restart. It is declared after the timers and so is destroyed before them.
        auto card = std::make_unique<LifeHeroCard>(*f.state, &timers);
        card->resize(500, 400);
        card->show();
        settle();
        QCOMPARE(card->collapseButton()->toolTip(), u"收起圆盘"_s);
        card->collapseButton()->click();
        settle();
        QVERIFY(f.state->lifeDiscCollapsed());
        QVERIFY(card->isCollapsed());
        // Folding removes the disc and the quote altogether, so their accessors return null. The
        // timeline stays visible.
        QVERIFY(!card->disc());
        QVERIFY(!card->quoteLine());
        QVERIFY(card->timeline()->isVisible());
        QCOMPARE(card->collapseButton()->toolTip(), u"展开圆盘"_s);

        // The card refers to the state, so it has to go before the restart. The new card is built
        // on what f.state holds afterwards.
        card.reset();
        f.restart(true);
        card = std::make_unique<LifeHeroCard>(*f.state, &timers);
        card->resize(500, 400);
        card->show();
        settle();
        // The new card starts folded without a click, so the choice was read back from storage and
        // not kept in the old widget.
        QVERIFY(card->isCollapsed());
        QVERIFY(!card->disc());
        card->collapseButton()->click();
        settle();
        QVERIFY(!f.state->lifeDiscCollapsed());
        QVERIFY(card->disc());
        QVERIFY(card->quoteLine());
    }

    // The one-second tick renews the clock only while the card is set up and unfolded.
    void tickRedrawsOnlyAConfiguredExpandedCard()
    {
        MomentsRig rig;
        // The timer runs from the start, even though the card is not set up. Advancing it by 3
        // seconds fires ticks that redraw nothing.
        QCOMPARE(rig.timers.pendingCount(), 1);
        rig.timers.advance(3s);
        QCOMPARE(rig.card()->tickRedraws(), 0); // not set up

        rig.state->setLifeSettings(QDate(1995, 3, 10), 80);
        settle();
        // The clock is moved separately, as the timers do not advance it. The single tick that
        // follows must pick up 09:00:07.
        rig.clock.advanceSecs(7);
        rig.timers.advance(1s);
        QCOMPARE(rig.card()->tickRedraws(), 1);
        QCOMPARE(rig.card()->disc()->secondsText(), u"07"_s);

        rig.state->setLifeDiscCollapsed(true);
        settle();
        rig.timers.advance(5s);
        // The count stays at 1 through five more seconds, because a folded card has no clock to
        // renew.
        QCOMPARE(rig.card()->tickRedraws(), 1);
        QCOMPARE(rig.timers.pendingCount(), 1); // still ticking, one timer

        rig.state->setLifeDiscCollapsed(false);
        settle();
        // The clock goes from 09:00:07 to 09:01:07, so one tick is enough to change the minute
        // shown.
        rig.clock.advanceSecs(60);
        rig.timers.advance(1s);
        QCOMPARE(rig.card()->tickRedraws(), 2);
        QCOMPARE(rig.card()->disc()->clockText(), u"09:01"_s);

        rig.nav()->pop();
        settle();
        QCOMPARE(rig.timers.pendingCount(), 0); // cancelled with the card
    }

    void layoutSwitchesAt700And600()
    {
        MomentsRig rig;
        rig.state->setLifeSettings(QDate(1995, 3, 10), 80);
        settle();
        // At exactly 700 the columns are side by side, and one pixel less stacks them. The
        // boundary belongs to the wide layout.
        rig.setBodyWidth(700);
        QVERIFY(rig.screen->isWideLayout());
        QCOMPARE(rig.screen->wishesSection()->y(), rig.days()->y());
        QVERIFY(rig.screen->wishesSection()->x() + rig.screen->wishesSection()->width() + 16 <= rig.days()->x());
        QVERIFY(rig.card()->isWideLayout());
        QCOMPARE(rig.card()->disc()->width(), 138);
        // mapTo() expresses the timeline's position in the card's coordinates, since x() alone is
        // relative to the direct parent, which need not be the card.
        QVERIFY(rig.card()->disc()->x() < rig.card()->timeline()->mapTo(rig.card(), QPoint()).x());

        rig.setBodyWidth(699);
        QVERIFY(!rig.screen->isWideLayout());
        QVERIFY(rig.days()->y() >= rig.screen->wishesSection()->y() + rig.screen->wishesSection()->height() + 20);

        // The card's content is its width less its padding.
        rig.setBodyWidth(600 + 2 * LifeHeroCard::kPadding);
        // The padding on both sides was added to the body width, so a content width of exactly 600
        // also shows that the card spans the whole body. The card's own switch at 600 is
        // independent of the screen's: here the columns are already stacked while the card is
        // still wide.
        QCOMPARE(rig.card()->contentWidth(), 600);
        QVERIFY(rig.card()->isWideLayout());
        rig.setBodyWidth(599 + 2 * LifeHeroCard::kPadding);
        QVERIFY(!rig.card()->isWideLayout());
        QCOMPARE(rig.card()->disc()->width(), 150);
        // In the narrow card the timeline has to begin below the 150 px disc, not beside it.
        QVERIFY(rig.card()->timeline()->mapTo(rig.card(), QPoint()).y() > rig.card()->disc()->mapTo(rig.card(), QPoint()).y() + 150);
    }

    void filterChipsKeepFeaturedAndChips()
    {
        MomentsRig rig;
        await(rig.state->addSpecialDay(makeDay(u"mum"_s, u"妈妈"_s, SpecialDayKind::birthday, 1968, 3, 20)));
        await(rig.state->addSpecialDay(makeDay(u"us"_s, u"在一起"_s, SpecialDayKind::anniversary, 2019, 5, 20)));
        settle();
        QStringList labels;
        for (QPushButton* chip : rig.days()->chips())
            labels << chip->text();
        QCOMPARE(labels, (QStringList{u"全部"_s, u"生日"_s, u"纪念日"_s, u"倒数日"_s}));
        QVERIFY(rig.days()->chips().at(0)->isChecked());
        // Two days give two tiles, so the featured day is listed among the tiles as well.
        QCOMPARE(rig.days()->tiles().size(), 2);

        rig.chooseChip(3);
        QCOMPARE(rig.days()->filter(), std::optional(SpecialDayKind::countdown));
        // No countdown has been recorded, so the filter matches nothing. The featured card and the
        // chips must remain, or there would be no way back to the other kinds.
        QVERIFY(rig.days()->featuredCard());
        QCOMPARE(rig.days()->chips().size(), 4);
        QVERIFY(rig.days()->chips().at(3)->isChecked());
        QVERIFY(rig.days()->tiles().isEmpty());
        QCOMPARE(rig.days()->filterEmptyState()->titleLabel()->text(), u"该分类下暂无记录"_s);

        // The floating button records a day of the filtered kind.
        rig.screen->recordButton()->click();
        settle();
        auto* form = openOverlay<AppSheet>(rig.root.get())->findChild<SpecialDayEditorForm*>();
        QVERIFY(form);
        // The kind comes from the chosen chip. Without a filter the form starts on birthday, as
        // the test of the empty column shows.
        QCOMPARE(form->kind(), SpecialDayKind::countdown);
        for (ModalOverlay* overlay : rig.root->findChildren<ModalOverlay*>())
            overlay->dismiss();
        settle();

        rig.chooseChip(1);
        rig.chooseChip(1); // a chip never clears itself
        QCOMPARE(rig.days()->filter(), std::optional(SpecialDayKind::birthday));
        QCOMPARE(rig.days()->tiles().size(), 1);
        QCOMPARE(rig.days()->tiles().first()->dayId(), u"mum"_s);
        QVERIFY(!rig.days()->filterEmptyState());
        rig.chooseChip(0);
        // The first chip stands for no filter at all, so filter() is empty instead of holding a
        // kind.
        QVERIFY(!rig.days()->filter());
        QCOMPARE(rig.days()->tiles().size(), 2);

        // A tile opens the day.
        QTest::mouseClick(rig.days()->tiles().first(), Qt::LeftButton);
        settle();
        // The birthday on 20 March comes before the anniversary on 20 May, so the first tile is
        // "mum".
        QCOMPARE(rig.nav()->top()->objectName(), u"special_day:mum"_s);
    }

    void withoutDaysOnlyTheInvitation()
    {
        MomentsRig rig;
        QVERIFY(rig.days()->emptyState());
        QCOMPARE(rig.days()->emptyState()->titleLabel()->text(), u"把重要的日子记下来"_s);
        QVERIFY(rig.days()->emptyState()->brandMark());
        QVERIFY(!rig.days()->featuredCard());
        // Without any days there is nothing to filter, so the chips are absent too and only the
        // invitation is shown.
        QVERIFY(rig.days()->chips().isEmpty());
        QCOMPARE(rig.screen->footnote()->text(), u"生命值、愿望与日子都仅自己可见"_s);
        rig.days()->emptyState()->actionButton()->click();
        settle();
        auto* form = openOverlay<AppSheet>(rig.root.get())->findChild<SpecialDayEditorForm*>();
        QVERIFY(form);
        QCOMPARE(form->kind(), SpecialDayKind::birthday);
    }

    // Monday 10 March 2025.
    void dayTexts_data()
    {
        QTest::addColumn<SpecialDay>("day");
        // The four parts are joined with bars, so an empty unit still leaves a bar at the end, as
        // in the first row.
        QTest::addColumn<QString>("featured"); // heading | line | big | unit
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("trailing");
        // Born in 1968, the person turns 57 in 2025. On the day itself the wording replaces the
        // number and leaves no unit.
        SpecialDay today = makeDay(u"t"_s, u"妈妈"_s, SpecialDayKind::birthday, 1968, 3, 10);
        QTest::addRow("birthday today") << today << u"妈妈的生日|距离 3月10日|就是今天|"_s
                                        << u"3月10日 · 距 57 岁生日"_s << u"就是今天"_s;
        // The two views count differently. The featured card and the subtitle count the 9 days
        // since 1 March 2025, while the trailing number counts ahead to 1 March 2026: 365 - 9 =
        // 356.
        QTest::addRow("anniversary with its year")
            << makeDay(u"a"_s, u"在一起"_s, SpecialDayKind::anniversary, 2025, 3, 1)
            << u"在一起|始于 2025年3月1日 · 已|9|天"_s << u"2025年3月1日 · 已 9 天"_s << u"356"_s;
        QTest::addRow("anniversary without a year")
            << makeDay(u"b"_s, u"搬家"_s, SpecialDayKind::anniversary, std::nullopt, 3, 12)
            << u"搬家|距离 3月12日 还有|2|天"_s << u"3月12日 · 每年"_s << u"2"_s;
        // From 10 March to 7 June: 21 days left in March, 30 in April, 31 in May and 7 in June
        // make 89.
        QTest::addRow("one-off countdown ahead")
            << makeDay(u"c"_s, u"考试"_s, SpecialDayKind::countdown, 2025, 6, 7, false)
            << u"考试|距离 6月7日 还有|89|天"_s << u"2025年6月7日"_s << u"89"_s;
        // A one-off day does not roll over to the next year. Once passed, it counts the days
        // since, here 9, where a yearly day would count ahead.
        QTest::addRow("one-off countdown passed")
            << makeDay(u"d"_s, u"旅行"_s, SpecialDayKind::countdown, 2025, 3, 1, false)
            << u"旅行|2025年3月1日 · 已过去|9|天"_s << u"2025年3月1日"_s << u"已过去 9 天"_s;
    }
    void dayTexts()
    {
        QFETCH(SpecialDay, day);
        QFETCH(QString, featured);
        QFETCH(QString, subtitle);
        QFETCH(QString, trailing);
        // The expected numbers hold only for this date, so the clock is fixed here and the same
        // time goes to both the featured texts and the tile.
        FakeClock clock(FakeClock::at(2025, 3, 10, 9, 0));
        const MomentsDayTexts::Featured f = MomentsDayTexts::featured(day, clock.now());
        QCOMPARE(QStringList({f.heading, f.line, f.big, f.unit}).join(u'|'), featured);
        SpecialDayTile tile(day, clock.now());
        QCOMPARE(tile.subtitle(), subtitle);
        QCOMPARE(tile.trailing(), trailing);
        // The pill has to appear exactly when the trailing text says the day is today, so rows for
        // other days also prove that it is absent.
        QCOMPARE(tile.showsTodayPill(), trailing == u"就是今天"_s);
    }

    void tileShowsRelationAndFeaturedOpensDetail()
    {
        MomentsRig rig;
        SpecialDay mum = makeDay(u"mum"_s, u"妈妈"_s, SpecialDayKind::birthday, 1968, 3, 20);
        mum.relation = u"家人"_s;
        await(rig.state->addSpecialDay(mum));
        await(rig.state->addSpecialDay(makeDay(u"x"_s, u"考试"_s, SpecialDayKind::countdown, 2025, 3, 12, false)));
        await(rig.state->togglePinSpecialDay(u"mum"_s));
        settle();
        // The pinned day is featured though another comes sooner.
        QCOMPARE(rig.days()->featuredCard()->dayId(), u"mum"_s);
        // Pinning affects only the featured card. The tiles stay in date order, with 12 March
        // before the pinned 20 March.
        QCOMPARE(rig.days()->tiles().first()->dayId(), u"x"_s);
        QCOMPARE(rig.days()->tiles().last()->relationTag(), u"家人"_s);
        // The featured card opens the same detail screen as a tile does, identified by the day's
        // id in the object name.
        QTest::mouseClick(rig.days()->featuredCard(), Qt::LeftButton);
        settle();
        QCOMPARE(rig.nav()->top()->objectName(), u"special_day:mum"_s);
    }
};

PLINDO_TEST(TstMomentsScreen)
#include "tst_moments_screen.moc"
