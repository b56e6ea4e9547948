/*
 * Opens the celebration over a test window and checks its two faces, its colours, its motion and
 * the moment its callbacks run. The helper open() starts the coroutine celebrate and lets it go on
 * by itself, then looks up the dialog it has put on screen. A click on a button closes the dialog,
 * runs the matching callback, if there is one, and lets the coroutine finish. Callbacks and
 * coroutine report through a shared Ran, which the test reads afterwards.
 */
#include "checkin_rig.h"
#include "checkins/animation_controller.h"
#include "checkins/checkin_burst.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_check_mark.h"
#include "checkins/rolling_number.h"
#include "test_registry.h"
#include "theme/curves.h"
#include "theme/theme_controller.h"

#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace {

// The streak picks the face: 7 is a milestone and 2 is not. A colour of 0 means the goal has none
// of its own, and the card then takes the theme's primary.
CheckinGoal goalWith(int streak, qint64 color = 0)
{
    CheckinGoal goal;
    goal.id = QStringLiteral("g1");
    goal.title = QStringLiteral("晨跑");
    goal.icon = QStringLiteral("🏃");
    goal.colorValue = color;
    goal.streak = streak;
    goal.checkedToday = true;
    return goal;
}

// What ran, and whether the card was already gone when it ran.
struct Ran {
    // Grows in step with cardGone: entry i of both lists describes the same call.
    QStringList actions;
    QList<bool> cardGone;
    bool finished = false;
};

// The arguments are taken by value because the coroutine is still suspended when open() returns,
// and references to the caller's temporaries would dangle by then. The shared pointer keeps the
// record alive for as long as either side needs it.
QCoro::Task<void> celebrate(QWidget* context, CheckinFeedback feedback, CheckinGoal goal, QString quote,
                            std::shared_ptr<Ran> ran)
{
    // Takes a name and returns the callback that logs it. The dialog is looked up when the
    // callback runs, not when it is made, so a null result means the card had already gone.
    const auto record = [context, ran](const QString& name) {
        return [context, ran, name] {
            ran->actions.append(name);
            CelebrationDialog* open = openOverlay<CelebrationDialog>(context);
            ran->cardGone.append(open == nullptr);
        };
    };
    // The three callbacks differ only in position: today, poster, note. The logged names would
    // show a mix-up.
    co_await showCheckinCelebration(context, feedback, goal, record(QStringLiteral("today")),
                                    record(QStringLiteral("poster")), record(QStringLiteral("note")), quote);
    // Reached only when the awaited call has completed, so it also tells that the coroutine did
    // not stay suspended.
    ran->finished = true;
}

} // namespace

class TstCheckinCelebration : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CheckinWindow> m_window;
    QWidget* context() const { return m_window->window.get(); }

    // Returns null when no celebration is open. The task runs up to its first suspension as soon
    // as it is called, and dropping the returned object does not cancel it.
    CelebrationDialog* open(const CheckinFeedback& feedback, const CheckinGoal& goal, const QString& quote,
                            const std::shared_ptr<Ran>& ran)
    {
        (void)celebrate(context(), feedback, goal, quote, ran);
        settle();
        return openOverlay<CelebrationDialog>(context());
    }

private slots:
    void init() { m_window = std::make_unique<CheckinWindow>(); }
    void cleanup()
    {
        m_window.reset();
        // The theme controller is one instance for the whole process, so a dark theme left behind
        // would reach the next test.
        ThemeController::instance().setDark(false);
    }

    void milestoneFace()
    {
        auto ran = std::make_shared<Ran>();
        // The second argument says whether the day's goals are all done, the third how many there
        // are.
        CelebrationDialog* dialog = open(checkinFeedbackFor(goalWith(7), false, 1), goalWith(7), QString(), ran);
        QVERIFY(dialog);
        CelebrationCard* card = dialog->card();
        QVERIFY(card->isMilestoneFace());
        QCOMPARE(card->number()->value(), 7);
        // The 7 is missing from the lines because the rolling number checked above shows it; the
        // text goes on with "天".
        QCOMPARE(card->lines(),
                 (QStringList{QStringLiteral("晨跑"), QStringLiteral("天 · 连续"), QStringLiteral("坚持了一整周 ⭐")}));
        QCOMPARE(card->writeNoteButton()->text(), QStringLiteral("写一句感想"));
        QCOMPARE(card->posterButton()->text(), QStringLiteral("生成海报"));
        QCOMPARE(card->okButton()->text(), QStringLiteral("好的"));
        // Each face has its own buttons: the way to the day belongs to the closing face, the
        // poster to the milestone.
        QVERIFY(!card->openTodayButton());
        QCOMPARE(card->writeNoteButton()->width(), card->posterButton()->width());
        QVERIFY(card->cardRect().width() <= CelebrationCard::kMaxCardWidth);
    }

    void milestoneOnTheLastCheckInOfTheDay()
    {
        auto ran = std::make_shared<Ran>();
        CelebrationDialog* dialog = open(checkinFeedbackFor(goalWith(7), true, 3), goalWith(7), QString(), ran);
        // The milestone face stays, but its last line now speaks of the finished day in place of
        // the week's praise.
        QCOMPARE(dialog->card()->lines().last(), QStringLiteral("今天的 3 个卡也都打完了"));
    }

    // In the light theme the number takes the solid variant of the goal's colour, with a luminance
    // of at most 0.3; in the dark theme it takes the colour unchanged.
    void numberColourFollowsBrightness()
    {
        auto ran = std::make_shared<Ran>();
        const QColor primary = currentTheme().scheme.primary;
        CelebrationCard* light = open(checkinFeedbackFor(goalWith(7), false, 1), goalWith(7), {}, ran)->card();
        QCOMPARE(light->goalColor(), primary);
        QCOMPARE(light->numberColor(), checkinSolidColor(primary));
        QVERIFY(checkinRelativeLuminance(light->numberColor()) <= 0.3);
        // The card is closed and settled before the next one opens, so that the lookup in open()
        // cannot return the old dialog.
        light->okButton()->click();
        settle();

        ThemeController::instance().setDark(true);
        CelebrationCard* dark = open(checkinFeedbackFor(goalWith(7), false, 1), goalWith(7), {}, ran)->card();
        QCOMPARE(dark->numberColor(), currentTheme().scheme.primary);
        dark->okButton()->click();
        settle();

        // The theme is still dark here, so the goal's own colour comes through as it is. It also
        // leads the burst, followed by the theme's success and tertiary colours.
        CelebrationCard* own =
            open(checkinFeedbackFor(goalWith(7, 0xFF69DB7C), false, 1), goalWith(7, 0xFF69DB7C), {}, ran)->card();
        QCOMPARE(own->numberColor(), QColor(0xFF69DB7C));
        QCOMPARE(own->burstColors().at(0), QColor(0xFF69DB7C));
        QCOMPARE(own->burstColors().at(1), AppSemanticColors::of(currentTheme()).success);
        QCOMPARE(own->burstColors().at(2), currentTheme().scheme.tertiary);
    }

    // The quote is trimmed and set in corner brackets, and one of nothing but blanks adds no line.
    // A single goal gets "明天见", several get their count.
    void closingFace_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("one goal") << 1 << QStringLiteral("  慢慢来，比较快 ")
                                  << QStringList{QStringLiteral("今天的卡都打完了"), QStringLiteral("明天见"),
                                                 QStringLiteral("「慢慢来，比较快」")};
        QTest::addRow("three goals, blank quote")
            << 3 << QStringLiteral("  \n ")
            << QStringList{QStringLiteral("今天的卡都打完了"), QStringLiteral("3 个目标，一个不落")};
    }
    void closingFace()
    {
        QFETCH(int, done);
        QFETCH(QString, quote);
        QFETCH(QStringList, lines);
        auto ran = std::make_shared<Ran>();
        // A streak of 2 is no milestone, so finishing the day decides the face.
        const CheckinFeedback feedback = checkinFeedbackFor(goalWith(2), true, done);
        QCOMPARE(feedback.kind(), CheckinFeedbackKind::allDone);
        CelebrationCard* card = open(feedback, goalWith(2), quote, ran)->card();
        QVERIFY(!card->isMilestoneFace());
        QCOMPARE(card->lines(), lines);
        QVERIFY(card->checkMark());
        QCOMPARE(card->checkMark()->progress(), 1.0);
        QCOMPARE(card->checkMark()->width(), 56);
        QCOMPARE(card->checkMark()->color(), AppSemanticColors::of(currentTheme()).success);
        QCOMPARE(card->openTodayButton()->text(), QStringLiteral("看看今天的Plindo"));
        QVERIFY(!card->posterButton());
    }

    // Every row passes a finished day, and the rows with a streak of 7 still find the note and
    // poster buttons: a milestone goes before the closing face. The ok button runs no callback on
    // either face.
    void actionsRunAfterTheCardClosed_data()
    {
        QTest::addColumn<bool>("milestone");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("ran");
        QTest::addRow("note") << true << QStringLiteral("写一句感想") << QStringList{QStringLiteral("note")};
        QTest::addRow("poster") << true << QStringLiteral("生成海报") << QStringList{QStringLiteral("poster")};
        QTest::addRow("today") << false << QStringLiteral("看看今天的Plindo") << QStringList{QStringLiteral("today")};
        QTest::addRow("ok on a milestone") << true << QStringLiteral("好的") << QStringList{};
        QTest::addRow("ok on the closing card") << false << QStringLiteral("好的") << QStringList{};
    }
    void actionsRunAfterTheCardClosed()
    {
        QFETCH(bool, milestone);
        QFETCH(QString, button);
        QFETCH(QStringList, ran);
        auto record = std::make_shared<Ran>();
        const CheckinGoal goal = goalWith(milestone ? 7 : 2);
        CelebrationDialog* dialog = open(checkinFeedbackFor(goal, true, 2), goal, QStringLiteral("今天也很好"), record);
        QPushButton* target = nullptr;
        // The button is found by its visible text, which makes the test follow what a user would
        // press.
        for (QPushButton* b : dialog->card()->findChildren<QPushButton*>()) {
            if (b->text() == button)
                target = b;
        }
        QVERIFY(target);
        target->click();
        // Compared straight after the click, without settling: the callback must run within the
        // click, and the dialog must already be out of the overlays by then.
        QCOMPARE(record->actions, ran);
        for (bool gone : record->cardGone)
            QVERIFY(gone);
        // The coroutine may need further events to reach its end, so finished is read only after
        // settling.
        settle();
        QVERIFY(record->finished);
        QVERIFY(!openOverlay<CelebrationDialog>(context()));
    }

    // Nothing is switched here: the test counts on reduced motion being in force already. The
    // burst is marked as started but stays at 0, a value at which BurstPainter gives no dots.
    void reducedMotionShowsNoDots()
    {
        auto ran = std::make_shared<Ran>();
        CelebrationDialog* dialog = open(checkinFeedbackFor(goalWith(7), false, 1), goalWith(7), {}, ran);
        QVERIFY(dialog->card()->burstStarted());
        QVERIFY(!dialog->card()->burst()->isAnimating());
        QCOMPARE(dialog->card()->burst()->value(), 0.0);
        QVERIFY(!dialog->isEntering());
        QCOMPARE(dialog->entranceScale(), 1.0);
        QVERIFY(dialog->panel()->geometry().intersects(dialog->rect()));
    }

    void burstAndEntranceRunOnce()
    {
        // Has to come before open(), because the entrance and the burst begin when the dialog is
        // shown.
        motion::setReduceMotion(false);
        auto ran = std::make_shared<Ran>();
        CelebrationDialog* dialog = open(checkinFeedbackFor(goalWith(7), false, 1), goalWith(7), {}, ran);
        CelebrationCard* card = dialog->card();
        QVERIFY(card->burst()->isAnimating());
        QCOMPARE(card->burst()->animation()->duration(), 1100);
        QVERIFY(dialog->isEntering());
        // The animations are moved by hand, so the values at the start and the end do not depend
        // on how fast the machine is.
        dialog->entrance()->animation()->setCurrentTime(0);
        QCOMPARE(dialog->entranceScale(), 0.86);
        QCOMPARE(dialog->entranceOpacity(), 0.0);
        QVERIFY(!dialog->panel()->geometry().intersects(dialog->rect())); // drawn from its picture meanwhile
        // At the end of the entrance the real panel is back inside the dialog, at full size.
        dialog->entrance()->animation()->setCurrentTime(CelebrationDialog::kEnterMs);
        QVERIFY(!dialog->isEntering());
        QCOMPARE(dialog->entranceScale(), 1.0);
        QVERIFY(dialog->rect().contains(dialog->panel()->geometry()));
        card->burst()->animation()->setCurrentTime(1100);
        QVERIFY(!card->burst()->isAnimating());
        card->hide();
        card->show(); // shown again: the burst does not run a second time
        QVERIFY(!card->burst()->isAnimating());
    }

    // Checks the painter's geometry by itself, with no widget. Progress 0 and 1 both draw nothing,
    // so the dots exist only in between.
    void burstDots()
    {
        const QList<QColor> colors{QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)};
        const BurstPainter before{0.0, colors};
        const BurstPainter after{1.0, colors};
        QVERIFY(before.dots(300).isEmpty());
        QVERIFY(after.dots(300).isEmpty());
        const double t = 0.5;
        const BurstPainter half{t, colors};
        const QList<BurstDot> dots = half.dots(300);
        QCOMPARE(dots.size(), 18);
        const double spread = curves::easeOutCubic(t);
        // Works out where a dot should be: the origin is half the width of 300, so 150, and 54
        // down, and the eased progress scales the distance. The colour's rgb() leaves alpha out,
        // so the fade is compared separately, with some room for rounding.
        const auto expectAt = [&](int i, double angle, double distance, double radius, const QColor& color) {
            const BurstDot& dot = dots.at(i);
            QVERIFY(std::abs(dot.centre.x() - (150 + std::cos(angle) * distance * spread)) < 1e-6);
            QVERIFY(std::abs(dot.centre.y() - (54 + std::sin(angle) * distance * spread)) < 1e-6);
            QCOMPARE(dot.radius, radius);
            QCOMPARE(dot.color.rgb(), color.rgb());
            QVERIFY(std::abs(dot.color.alphaF() - (1 - curves::easeIn(t))) < 0.01);
        };
        // 18 dots share the circle, 20 degrees each. In the samples even dots are turned by +0.12
        // and odd ones by -0.08, while distance and colour repeat every three: dot 5 has remainder
        // 2, hence 92 and blue, and dot 9 is back at 56 and red.
        const double step = 2 * std::numbers::pi / 18;
        expectAt(0, 0.12, 56, 4 * 0.75, Qt::red);
        expectAt(4, 4 * step + 0.12, 74, 3 * 0.75, Qt::green);
        expectAt(5, 5 * step - 0.08, 92, 3 * 0.75, Qt::blue);
        expectAt(9, 9 * step - 0.08, 56, 4 * 0.75, Qt::red);
        // Early on the dots are still near the icon's centre, late they have spread out.
        const BurstPainter start{0.05, colors};
        const QList<BurstDot> early = start.dots(300);
        // Dot 0 ends up to 56 away from the origin, so less than 12 shows that it starts from
        // there.
        QVERIFY(QLineF(early.at(0).centre, QPointF(150, 54)).length() < 12);
    }
};

PLINDO_TEST(TstCheckinCelebration)
#include "tst_checkin_celebration.moc"
