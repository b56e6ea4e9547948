#include "account/account_info_row.h"
#include "account/account_security_screen.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "app/my_app.h"
#include "checkins/create/checkin_create_choice_tile.h"
#include "checkins/create/checkin_create_empty_path.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "fakes/wait_outcome.h"
#include "focus/focus_immersive_screen.h"
#include "items/item_detail_controller.h"
#include "kit/paint/poster_parts.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/modal_overlay.h"
#include "kit/sheets/poster_dialog.h"
#include "models/routine.h"
#include "models/special_day.h"
#include "moments/life_settings_sheet.h"
#include "render_shot.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "shell/tab_fade.h"
#include "shell/window_pin_handle.h"
#include "startup_rig.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "todo/capture_screen.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

using namespace startup_rig;
using namespace Qt::StringLiterals;

namespace {

// The signed-in program at one window size, with a busy Monday: rows scheduled through the day (each with
// its own buttons), items waiting for a date, unsorted ones in the matrix tray and a routine.
struct FilledWindow {
    StartupFixture f;
    std::unique_ptr<AppStartup> startup;

    explicit FilledWindow(QSize size)
    {
        f.storeSession();
        startup = std::make_unique<AppStartup>(f.options());
        startSignedIn(*startup);
        AppState& state = startup->appState();
        for (int i = 0; i < 12; ++i) {
            NewItemFields fields;
            if (i % 3 != 2)
                fields.scheduledAt = FakeClock::at(2025, 3, 10, 8 + i);
            fields.quadrant = i % 4 == 0 ? Quadrant::unsorted : Quadrant(i % 4);
            QVERIFY(!waitOutcome(state.addItem(u"整理第 %1 份报销单据并交给财务"_s.arg(i + 1), fields)).failed());
        }
        Routine water(u"r-water"_s, u"喝一杯温水，顺便拉伸五分钟"_s, RecurrenceType::daily, {}, 7, 30, clockNow());
        QVERIFY(!waitOutcome(state.addRoutine(water)).failed());
        // Long names, one of many lines and one with a word wider than the page: the tile and the card cut
        // them, the detail page shows them whole.
        for (const QString& title :
             {u"我们第一次一起去洱海边骑行环湖看日落、在双廊的小院里吃烤乳扇聊到深夜的那个难忘的纪念日"_s.repeated(3),
              QString(u"第一次环青海湖骑行挑战"_s + u"QinghaiLakeCyclingChallenge"_s.repeated(5))}) {
            SpecialDay day(u"sd-%1"_s.arg(specialDayIds.size() + 1), title, SpecialDayKind::anniversary, 2019, 5, 20,
                           true, clockNow());
            const TaskOutcome<SpecialDay> added = waitOutcome(state.addSpecialDay(day));
            QVERIFY(!added.failed());
            specialDayIds << added.value->id;
        }
        root().resize(size);
        settle();
    }
    ~FilledWindow() { ItemDetailController::close(); }

    MyApp& root() const { return startup->root(); }
    HomeShell* shell() const { return shellOf(*startup); }

    QStringList specialDayIds;
};

// What floats over a page: buttons the page places by hand over its own content (the "添加" buttons), not
// laid out by the page's layout.
QList<QAbstractButton*> floatingButtons(QWidget* page)
{
    QList<QAbstractButton*> out;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        QWidget* parent = button->parentWidget();
        if (button->isVisibleTo(page) && parent && parent->layout() && parent->layout()->indexOf(button) < 0 &&
            (parent == page || parent->parentWidget() == page))
            out.append(button);
    }
    return out;
}

void scrollAllToEnd(QWidget* page)
{
    for (QScrollArea* area : page->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
}

// Every control of the page takes a click at its centre, and no text is cut, as the page opens and once
// its lists are scrolled to their end.
QStringList blockedOnPage(QWidget* page, const QString& where)
{
    QStringList faults;
    for (const QString& fault :
         renderShot::coveredControls(page) + renderShot::cutTexts(page) + renderShot::squeezedWidgets(page))
        faults << where + u": "_s + fault;
    // A list's rows pass under what floats over it as it scrolls: none may stop under it on the way.
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        QScrollBar* bar = area->verticalScrollBar();
        if (!area->isVisible() || !area->widget() || bar->maximum() <= 0)
            continue;
        const int start = bar->value();
        for (int value = 0; value <= bar->maximum(); value += 12) {
            bar->setValue(value);
            for (const QString& fault : renderShot::coveredControls(area->widget()))
                faults << where + u" (scrolling): "_s + fault;
            for (QAbstractButton* button : floatingButtons(page)) {
                const QRect box(button->mapTo(page->window(), QPoint(0, 0)), button->size());
                for (const QString& text : renderShot::coveredBy(area->widget(), box, button))
                    faults << where + u" (scrolling): 「"_s + button->text() + u"」 over "_s + text;
            }
        }
        bar->setValue(start);
    }
    faults.removeDuplicates();
    return faults;
}

// Each floating control of the page against what the page shows beneath it. The pin handle covers nothing
// at any scroll position; the add buttons nothing once the lists are scrolled to their end (the room the
// lists leave under their last row). Then no control is under another and no text cut, at either end.
QStringList coveredOnPage(MyApp& root, QWidget* page, const QString& where)
{
    QStringList covered = blockedOnPage(page, where);
    WindowPinHandle* pin = root.pinHandle();
    if (page->property(kImmersivePageProperty).toBool()) {
        if (pin->isVisible() || page->size() != root.size())
            covered << where + u": the immersive page shares the window with the pin handle"_s;
    } else if (!pin->isVisible() || !root.rect().contains(pin->geometry())) {
        covered << where + u": the pin handle is not wholly in the window"_s;
    }
    const auto underPin = [&](const QString& when) {
        if (!pin->isVisible())
            return;
        for (const QString& text : renderShot::coveredBy(page, pin->geometry()))
            covered << where + when + u": pin handle over "_s + text;
    };
    underPin(QString());
    scrollAllToEnd(page);
    underPin(u" (scrolled)"_s);
    for (QAbstractButton* button : floatingButtons(page)) {
        const QRect box(button->mapTo(&root, QPoint(0, 0)), button->size());
        for (const QString& text : renderShot::coveredBy(page, box, button))
            covered << where + u": 「"_s + button->text() + u"」 over "_s + text;
    }
    covered << blockedOnPage(page, where + u" (scrolled)"_s);
    covered.removeDuplicates();
    return covered;
}

void dismissOverlaysOfWindowReach(QWidget* root)
{
    for (ModalOverlay* overlay : root->findChildren<ModalOverlay*>()) {
        if (!overlay->isFinished())
            overlay->dismiss();
    }
    settle();
}

// An open sheet shows its action without scrolling: the sheet's footer holds it, or its form's lowest button
// lies wholly in view as the sheet opens.
QStringList sheetActionsOutOfView(MyApp& root, const QString& name)
{
    QStringList faults;
    for (AppSheet* sheet : root.findChildren<AppSheet*>()) {
        if (sheet->isFinished() || sheet->footer())
            continue;
        auto* area = qobject_cast<QScrollArea*>(sheet->content()->parentWidget()->parentWidget());
        QAbstractButton* lowest = nullptr;
        for (QAbstractButton* button : sheet->content()->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(sheet->content()) || qobject_cast<QToolButton*>(button))
                continue;
            // A list of its own within the form (the avatar grid) scrolls by itself.
            QWidget* list = button->parentWidget();
            while (list && list != sheet->content() && !qobject_cast<QAbstractScrollArea*>(list))
                list = list->parentWidget();
            if (list != sheet->content())
                continue;
            if (!lowest || button->mapTo(sheet->content(), QPoint(0, button->height())).y() >
                               lowest->mapTo(sheet->content(), QPoint(0, lowest->height())).y())
                lowest = button;
        }
        if (!area || !lowest)
            continue;
        const QRect box(lowest->mapTo(area->viewport(), QPoint(0, 0)), lowest->size());
        if (area->verticalScrollBar()->value() != 0 || !area->viewport()->rect().contains(box))
            faults << name + u": 「"_s + lowest->text() + u"」 is out of view until the sheet is scrolled"_s;
    }
    return faults;
}

// A poster's wrapped texts leave no character or two alone on their last line.
QStringList lonelyPosterLines(QWidget* root, const QString& name)
{
    QStringList faults;
    for (PosterText* text : root->findChildren<PosterText*>()) {
        const QStringList lines = text->shownLines();
        if (text->isVisible() && lines.size() > 1 && renderShot::isLonelyLastLine(lines.last()))
            faults << name + u": 「"_s + lines.last() + u"」 alone on the last line of "_s + text->text();
    }
    return faults;
}

// The window with a sheet or dialog open: every text whole and drawable, nothing past the window's edge.
QStringList faultsOfOpenPlace(MyApp& root, const QString& name)
{
    settle();
    QStringList faults;
    for (const QString& text : renderShot::clippedTexts(&root) + renderShot::pastRightEdge(&root))
        faults << name + u": "_s + text;
    // What is open on top takes clicks and shows its texts whole (the last raised is on top).
    const QObjectList stacked = root.children();
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it) {
        auto* overlay = qobject_cast<ModalOverlay*>(*it);
        if (!overlay || overlay->isFinished() || !overlay->isVisible())
            continue;
        for (const QString& text : renderShot::coveredControls(overlay) + renderShot::cutTexts(overlay))
            faults << name + u": "_s + text;
        break;
    }
    faults << sheetActionsOutOfView(root, name) << lonelyPosterLines(&root, name);
    renderShot::checkAndSave(&root, name);
    return faults;
}

bool hasChinese(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// Walks the accessibility tree under `node`: every shown control a user can reach (by Tab, or as an entry
// of a painted list such as the bottom bar) has a Chinese name and a size.
void checkNames(QAccessibleInterface* node, const QString& where, QStringList& faults, int depth = 0)
{
    if (!node || !node->isValid() || depth > 80 || node->state().invisible)
        return;
    auto* widget = qobject_cast<QWidget*>(node->object());
    // Scroll areas take the focus to scroll, but they are containers, not controls; text areas are fields.
    const bool container = qobject_cast<QAbstractScrollArea*>(widget) && !qobject_cast<QTextEdit*>(widget) &&
                           !qobject_cast<QPlainTextEdit*>(widget);
    const bool control = widget ? widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !container
                                : node->role() == QAccessible::PageTab || node->role() == QAccessible::Button;
    const bool button = widget && qobject_cast<QAbstractButton*>(widget);
    if (control || button) {
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString what =
            where + u": "_s +
            (widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName()
                    : u"entry"_s);
        if (node->rect().isEmpty())
            faults << what + u" has no size (「"_s + name + u"」)"_s;
        else if (control && !hasChinese(name))
            faults << what + u" is named 「"_s + name + u"」"_s;
    }
    for (int i = 0; i < node->childCount(); ++i)
        checkNames(node->child(i), where, faults, depth + 1);
}

// The pages a user pushes over the shell from its menus and cards.
const QList<std::pair<QString, std::function<QWidget*()>>>& pushedPages()
{
    static const QList<std::pair<QString, std::function<QWidget*()>>> pages{
        {u"settings"_s, [] { return AppPages::settings(); }},
        {u"routines"_s, [] { return AppPages::routines(); }},
        {u"inspiration"_s, [] { return AppPages::inspirationList(); }},
        {u"day timeline"_s, [] { return AppPages::dayTimeline(); }},
        {u"review"_s, [] { return AppPages::review(); }},
        {u"focus stats"_s, [] { return AppPages::focusStats(); }},
        {u"trash"_s, [] { return AppPages::trash(); }},
        {u"shared lists"_s, [] { return AppPages::sharedLists(); }},
        {u"immersive focus"_s, [] { return static_cast<QWidget*>(new FocusImmersiveScreen); }},
    };
    return pages;
}

} // namespace

class TstWindowReach : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        motion::setReduceMotion(true);
        ItemDetailController::close();
    }

    void floatingControlsCoverNothing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("800") << QSize(800, 600);
        QTest::addRow("1280") << QSize(1280, 720);
        QTest::addRow("1400") << QSize(1400, 900);
    }
    void floatingControlsCoverNothing()
    {
        QFETCH(QSize, size);
        FilledWindow w(size);
        const QString width = QString::number(size.width());
        QStringList covered;
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab) {
            w.shell()->switchTab(tab);
            settle();
            renderShot::save(&w.root(), u"window_%1_tab%2"_s.arg(width).arg(tab));
            covered << coveredOnPage(w.root(), w.shell()->tabScreen(tab), u"tab %1"_s.arg(tab));
        }
        // A narrow window shows the quadrants as the to-do tab's matrix view.
        if (size.width() < HomeShell::kWideFrom) {
            auto* todo = qobject_cast<CaptureScreen*>(w.shell()->tabScreen(HomeShell::todoTab));
            QVERIFY(todo);
            w.shell()->switchTab(HomeShell::todoTab);
            todo->setView(CaptureScreen::View::matrix);
            settle();
            renderShot::save(&w.root(), u"window_%1_tab0_matrix"_s.arg(width));
            covered << coveredOnPage(w.root(), todo, u"to-do matrix"_s);
            todo->setView(CaptureScreen::View::list);
            settle();
        }
        // A wide window shows the open item beside the lists of the tabs that open items, which have the
        // less room for it.
        for (const int tab : {int(HomeShell::todoTab), int(HomeShell::quadrantsTab), int(HomeShell::scheduleTab),
                              int(HomeShell::todayTab)}) {
            w.shell()->switchTab(tab);
            ItemDetailController::open(w.startup->appState().items().first().id);
            settle();
            QWidget* panel = w.shell()->detailPanel();
            if (!panel)
                break;
            renderShot::save(&w.root(), u"window_%1_tab%2_detail"_s.arg(width).arg(tab));
            covered << coveredOnPage(w.root(), panel, u"detail panel"_s);
            covered << coveredOnPage(w.root(), w.shell()->tabScreen(tab), u"tab %1 beside the panel"_s.arg(tab));
            ItemDetailController::close();
            settle();
        }
        for (const auto& [name, make] : pushedPages()) {
            QWidget* page = make();
            w.root().navigator()->push(page);
            settle();
            renderShot::save(&w.root(), u"window_%1_%2"_s.arg(width, QString(name).replace(u' ', u'_')));
            covered << coveredOnPage(w.root(), page, name);
            w.root().navigator()->pop();
            settle();
        }
        for (int i = 0; i < w.specialDayIds.size(); ++i) {
            QWidget* page = AppPages::specialDayDetail(w.specialDayIds.at(i));
            w.root().navigator()->push(page);
            settle();
            renderShot::save(&w.root(), u"window_%1_special_day_%2"_s.arg(width).arg(i + 1));
            covered << coveredOnPage(w.root(), page, u"special day %1"_s.arg(i + 1));
            w.root().navigator()->pop();
            settle();
        }
        for (const QString& fault : std::as_const(covered))
            qWarning().noquote() << fault;
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u'\n')));
    }

    // The window opens wholly on its screen (a 1280 × 720 window placed a little off the corner of a screen
    // of that size ran past its right edge and cut the pin handle in half), smaller where the screen is.
    void windowOpensOnItsScreen()
    {
        StartupFixture f;
        f.storeSession();
        AppStartup startup(f.options());
        startSignedIn(startup);
        settle();
        MyApp& root = startup.root();
        QVERIFY(root.screen());
        const QRect free = root.screen()->availableGeometry();
        const auto text = [](const QRect& r) {
            return u"%1,%2 %3×%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(free.contains(root.frameGeometry()),
                 qPrintable(u"window "_s + text(root.frameGeometry()) + u" on a screen's free area "_s + text(free)));
        WindowPinHandle* pin = root.pinHandle();
        QVERIFY(pin->isVisible());
        QVERIFY(free.contains(QRect(pin->mapToGlobal(QPoint(0, 0)), pin->size())));
        QCOMPARE(root.size(), QSize(1280, 720).boundedTo(free.size().shrunkBy(root.windowHandle()->frameMargins())));
    }

    // The sheets and dialogs the first users met, opened the way a user opens them, at each window width.
    void openedPlacesShowWhole_data() { floatingControlsCoverNothing_data(); }
    void openedPlacesShowWhole()
    {
        QFETCH(QSize, size);
        FilledWindow w(size);
        MyApp& root = w.root();
        const QString width = QString::number(size.width());
        QStringList faults;

        // The account page's avatar row opens "选择头像".
        auto* account = qobject_cast<AccountSecurityScreen*>(AppPages::accountSecurity());
        QVERIFY(account);
        root.navigator()->push(account);
        settle();
        account->avatarRow()->actionButton()->click();
        faults << faultsOfOpenPlace(root, u"window_%1_avatar_sheet"_s.arg(width));
        // Only the picture grid scrolls: a second scroll bar beside it means the sheet did not fit.
        auto* sheet = root.findChild<AppSheet*>();
        QVERIFY(sheet);
        for (QScrollArea* area : sheet->findChildren<QScrollArea*>()) {
            if (area->verticalScrollBar()->isVisible() && area->objectName() != u"avatarGrid"_s)
                faults << u"avatar sheet at %1: %2 scrolls by %3 px"_s.arg(width, area->objectName())
                              .arg(area->verticalScrollBar()->maximum());
        }
        dismissOverlaysOfWindowReach(&root);
        root.navigator()->pop();
        settle();

        // The moments tab's life card opens its settings; their birth-date row the date picker.
        w.shell()->switchTab(HomeShell::momentsTab);
        settle();
        const auto lightButtons = w.shell()->tabScreen(HomeShell::momentsTab)->findChildren<QPushButton*>();
        const auto lit = std::find_if(lightButtons.cbegin(), lightButtons.cend(),
                                      [](QPushButton* b) { return b->text() == u"点亮"_s; });
        QVERIFY(lit != lightButtons.cend());
        (*lit)->click();
        settle();
        auto* form = root.findChild<LifeSettingsForm*>();
        QVERIFY(form);
        form->birthRow()->click();
        faults << faultsOfOpenPlace(root, u"window_%1_birth_picker"_s.arg(width));
        // The days lie on the picker's light panel: a see-through grid came out black.
        auto* days = root.findChild<QAbstractItemView*>(u"qt_calendar_calendarview"_s);
        QVERIFY(days && days->isVisible());
        const QImage grid = root.grab(QRect(days->mapTo(&root, QPoint(0, 0)), days->size())).toImage();
        qsizetype dark = 0;
        for (int y = 0; y < grid.height(); ++y) {
            for (int x = 0; x < grid.width(); ++x)
                dark += qGray(grid.pixel(x, y)) < 64 ? 1 : 0;
        }
        QVERIFY2(dark * 10 < qsizetype(grid.width()) * grid.height(), qPrintable(u"%1 dark pixels"_s.arg(dark)));
        dismissOverlaysOfWindowReach(&root);
        dismissOverlaysOfWindowReach(&root);

        // The day timeline's "保存这一天" opens the poster of a day with something done.
        AppState& state = w.startup->appState();
        QVERIFY(!waitOutcome(state.toggleDone(state.items().first().id)).failed());
        QVERIFY(!waitOutcome(state.addManualFocusSession(2, FakeClock::at(2025, 3, 10, 7, 0), std::nullopt)).failed());
        // A quote one character longer than the poster's line.
        state.setLifeQuotes({u"人生就像开往未来的列车，别让今天空驶而过"_s});
        QWidget* timeline = AppPages::dayTimeline();
        root.navigator()->push(timeline);
        settle();
        auto* share = timeline->findChild<QToolButton*>(u"timelineShare"_s);
        QVERIFY(share && share->isEnabled());
        share->click();
        settle();
        QVERIFY(root.findChild<PosterDialogFrame*>());
        faults << faultsOfOpenPlace(root, u"window_%1_day_poster"_s.arg(width));
        dismissOverlaysOfWindowReach(&root);
        root.navigator()->pop();
        settle();

        // The check-in tab's circle templates each open the goal sheet with their plan filled in.
        w.shell()->switchTab(HomeShell::checkinTab);
        settle();
        for (const QString& id : {u"early_rise"_s, u"fitness"_s, u"reading"_s}) {
            auto* empty = w.shell()->tabScreen(HomeShell::checkinTab)->findChild<CheckinEmptyDualPath*>();
            QVERIFY(empty);
            QTest::mouseClick(empty->circleTile(), Qt::LeftButton);
            settle();
            auto* row = root.findChild<QAbstractButton*>(u"template:"_s + id);
            QVERIFY(row);
            row->click();
            settle();
            QVERIFY(root.findChild<CheckinEditorSheet*>());
            faults << faultsOfOpenPlace(root, u"window_%1_template_%2"_s.arg(width, id));
            dismissOverlaysOfWindowReach(&root);
            dismissOverlaysOfWindowReach(&root);
        }
        for (const QString& fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // After the fade the window shows the new tab and nothing of the one it left: what is on screen equals a
    // fresh drawing of the window.
    void tabChangeLeavesNoTrace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Into every tab once; the moments tab, where a trace was seen, from two tabs.
        QTest::addRow("check-in to moments") << 800 << int(HomeShell::checkinTab) << int(HomeShell::momentsTab);
        QTest::addRow("today to moments") << 800 << int(HomeShell::todayTab) << int(HomeShell::momentsTab);
        QTest::addRow("moments to schedule") << 800 << int(HomeShell::momentsTab) << int(HomeShell::scheduleTab);
        QTest::addRow("moments to to-do") << 800 << int(HomeShell::momentsTab) << int(HomeShell::todoTab);
        QTest::addRow("to-do to today") << 800 << int(HomeShell::todoTab) << int(HomeShell::todayTab);
        QTest::addRow("schedule to check-in") << 800 << int(HomeShell::scheduleTab) << int(HomeShell::checkinTab);
        QTest::addRow("wide today to matrix") << 1280 << int(HomeShell::todayTab) << int(HomeShell::quadrantsTab);
        QTest::addRow("wide check-in to moments") << 1280 << int(HomeShell::checkinTab) << int(HomeShell::momentsTab);
    }
    void tabChangeLeavesNoTrace()
    {
        QFETCH(int, width);
        QFETCH(int, from);
        QFETCH(int, to);
        FilledWindow w(QSize(width, width < HomeShell::kWideFrom ? 600 : 720));
        w.shell()->switchTab(from);
        settle();
        QTest::qWait(50);
        motion::setReduceMotion(false);
        w.shell()->switchTab(to);
        QVERIFY(w.shell()->tabFade()->isAnimating());
        QTRY_VERIFY(!w.shell()->tabFade()->isAnimating());
        QTest::qWait(50);
        settle();
        QWindow* handle = w.root().windowHandle();
        QVERIFY(handle);
        const QRect tab(w.shell()->tabScreen(to)->mapTo(&w.root(), QPoint(0, 0)), w.shell()->tabScreen(to)->size());
        const QImage shown =
            handle->screen()->grabWindow(handle->winId()).toImage().copy(tab).convertToFormat(QImage::Format_RGB32);
        const QImage fresh = w.root().grab(tab).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), fresh.size());
        const QString name = u"window_%1_tab%2_to_tab%3"_s.arg(width).arg(from).arg(to);
        renderShot::save(shown, name);
        if (shown != fresh)
            renderShot::save(fresh, name + u"_fresh"_s);
        QVERIFY2(shown == fresh, qPrintable(name));
    }

    void reachableControlsAreNamed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("narrow") << QSize(800, 600);
        QTest::addRow("wide") << QSize(1280, 720);
    }
    void reachableControlsAreNamed()
    {
        QFETCH(QSize, size);
        FilledWindow w(size);
        QStringList faults;
        for (int tab = 0; tab < HomeShell::kTabCount; ++tab) {
            w.shell()->switchTab(tab);
            settle();
            checkNames(QAccessible::queryAccessibleInterface(&w.root()), u"tab %1"_s.arg(tab), faults);
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The narrow window's bottom bar: one named tab per destination, pressing one opens it.
        if (size.width() < HomeShell::kWideFrom) {
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.shell()->bottomBar());
            QVERIFY(bar);
            QCOMPARE(bar->role(), QAccessible::PageTabList);
            QVERIFY(bar->childCount() >= 4);
            QStringList names;
            for (int i = 0; i < bar->childCount(); ++i)
                names << bar->child(i)->text(QAccessible::Name);
            QVERIFY2(names.contains(u"时光"_s) && names.contains(u"排期"_s), qPrintable(names.join(u' ')));
            QAccessibleInterface* moments = bar->child(int(names.indexOf(u"时光"_s)));
            QVERIFY(moments->actionInterface());
            moments->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            settle();
            QCOMPARE(w.shell()->currentTab(), int(HomeShell::momentsTab));
            QVERIFY(moments->state().selected);
        }
    }
};

PLINDO_TEST(TstWindowReach)
#include "tst_window_reach.moc"
