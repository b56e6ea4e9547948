#include "../items/items_fixture.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "focus/focus_immersive_screen.h"
#include "focus/focus_timer_bar.h"
#include "focus/focus_timer_card.h"
#include "focus/focus_timer_panel.h"
#include "kit/controls/elided_label.h"
#include "render_shot.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"
#include "test_registry.h"
#include "today/today_screen.h"

#include <QTest>

namespace {

// The Today tab of the shell in a root window, its focus timer on hand-moved timers and the fixture's clock.
struct FocusCardRig : ItemsFixture {
    ManualTimerSource ticks;
    FocusTimerState timer{*storage, &ticks};
    MemoryPrefsStore windowPrefs;
    WindowService windows{windowPrefs};
    HomeShell* shell = nullptr;
    std::unique_ptr<MyApp> root;

    FocusCardRig(QSize size, const renderShot::Theme& theme)
    {
        window->hide();
        (void)QCoro::waitFor(timer.load(QStringLiteral("local")));
        WindowService::setInstance(&windows);
        state->setThemePack(theme.pack);
        state->setThemeMode(theme.dark ? ThemeMode::dark : ThemeMode::light);
        AppObjects objects;
        objects.appState = state.get();
        objects.focusTimer = &timer;
        // As start-up does on a kept session: the shell is built before the root, with its objects lent.
        MyApp::lendObjects(objects, false);
        shell = new HomeShell(state.get(), nullptr, &timer);
        root = std::make_unique<MyApp>(objects, shell);
        root->resize(size);
        root->show();
        settle();
    }
    ~FocusCardRig()
    {
        root.reset();
        settle();
        WindowService::setInstance(nullptr);
        timer.dispose();
    }
    FocusCardRig(const FocusCardRig&) = delete;
    FocusCardRig& operator=(const FocusCardRig&) = delete;

    TodayScreen* today() const { return qobject_cast<TodayScreen*>(shell->shownScreen()); }
    FocusTimerCard* card() const { return today() ? today()->focusCard() : nullptr; }

    // Time leaps on; the timer sees it at its next tick.
    void leap(int secs)
    {
        clock.advanceSecs(secs);
        ticks.advance(std::chrono::seconds(1));
        settle();
    }

    // The window as a picture, after checking that its texts draw and the card stays inside its column.
    void shot(const QString& name)
    {
        settle();
        const QStringList missing = renderShot::missingGlyphs(root.get());
        QVERIFY2(missing.isEmpty(), qPrintable(name + u": " + missing.join(u'|')));
        if (FocusTimerCard* shown = card(); shown && shown->isVisibleTo(root.get())) {
            const QRect inColumn = shown->geometry();
            QVERIFY2(inColumn.left() >= 0 && inColumn.right() < shown->parentWidget()->width(), qPrintable(name));
            const QStringList clipped = renderShot::clippedTexts(shown);
            QVERIFY2(clipped.isEmpty(), qPrintable(name + u": " + clipped.join(u'|')));
        }
        renderShot::save(root.get(), name);
    }
};

} // namespace

// The focus card on the Today tab, narrow and wide: the bar, the card in each mode and in a break, and the
// immersive screen over the whole window, in a light and a dark pack. Saves the pictures when
// PLINDO_SCREENSHOT_DIR names a folder (scripts/focus-card-screenshots.sh sets it).
class FocusCardRenderTest final : public QObject {
    Q_OBJECT
private slots:
    void shots_data() { renderShot::addThemeRows(); }
    void shots()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        const renderShot::ThemeScope theme(pack, dark);
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)}) {
            const QString tail = (size.width() >= 840 ? u"_wide_" : u"_narrow_") + theme.suffix();
            FocusCardRig f(size, theme.theme());
            const Item report = f.add(QStringLiteral("写季度总结报告"));
            FocusTimerCard* card = f.card();
            QVERIFY(card);
            QVERIFY(!card->expanded());
            f.shot(QStringLiteral("focus_card_bar") + tail);

            // A pomodoro under way on an item.
            f.timer.setFocusTarget(FocusTarget(FocusTargetKind::item, report.id, report.title));
            f.timer.start();
            f.leap(7 * 60 + 12);
            QVERIFY(card->expanded());
            f.shot(QStringLiteral("focus_card_pomodoro") + tail);

            // The immersive screen over the whole window, its controls hidden, then shown.
            (void)FocusImmersiveScreen::open(card);
            f.settle();
            auto* immersive = qobject_cast<FocusImmersiveScreen*>(f.root->navigator()->top());
            QVERIFY(immersive);
            QVERIFY(!immersive->quoteLine()->text().isEmpty());
            f.shot(QStringLiteral("focus_immersive") + tail);
            immersive->_showControls();
            f.shot(QStringLiteral("focus_immersive_controls") + tail);
            f.root->navigator()->pop();
            f.settle();

            // Collapsed while it runs: the bar with its clock and progress line.
            card->setExpanded(false);
            f.shot(QStringLiteral("focus_card_bar_running") + tail);
            card->setExpanded(true);

            // Its break.
            f.leap(18 * 60);
            QCOMPARE(f.timer.phase(), FocusPhase::shortBreak);
            f.leap(1);
            f.shot(QStringLiteral("focus_card_break") + tail);

            // A countdown at its start, with the preset chips.
            f.timer.reset();
            QVERIFY(f.timer.setMode(FocusMode::countdown));
            f.settle();
            QVERIFY(!card->panel()->presetChips().isEmpty());
            f.shot(QStringLiteral("focus_card_countdown") + tail);

            // A stopwatch running for an hour and five minutes, without a target.
            QVERIFY(f.timer.setMode(FocusMode::stopwatch));
            f.timer.setFocusTarget(std::nullopt);
            f.timer.start();
            f.leap(65 * 60);
            f.shot(QStringLiteral("focus_card_stopwatch") + tail);
            f.timer.reset();
        }
    }
};

PLINDO_TEST(FocusCardRenderTest)
#include "tst_focus_card_render.moc"
