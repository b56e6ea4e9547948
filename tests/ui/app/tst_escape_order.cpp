/*
 * Opens the detail panel, puts one thing on top of it and presses Escape twice, checking that each
 * press takes away one layer. The data table holds functions rather than values: a row's opener is
 * stored while the table is built and run later against a fresh EscapeWindow. pressEscape() then
 * picks the receiver, and panelOpen(), the active popup and overlayOpen() tell which layers
 * remain. The panel's selection is reached through static calls of ItemDetailController, not
 * through the window, so the fixture closes it on the way out.
 */
#include "app/my_app.h"
#include "fakes/wait_outcome.h"
#include "items/item_detail_controller.h"
#include "items/item_detail_panel.h"
#include "items/item_time_tiles.h"
#include "kit/sheets/item_actions_menu.h"
#include "kit/sheets/modal_overlay.h"
#include "schedule/schedule_rows.h"
#include "shell/home_shell.h"
#include "startup_rig.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "todo/capture_item_row.h"
#include "todo/capture_list_view.h"
#include "todo/capture_screen.h"
#include "todo/matrix_chip.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>

using namespace startup_rig;
using namespace Qt::StringLiterals;

namespace {

// The signed-in program in a wide window with three items scheduled today, the first open in the panel.
struct EscapeWindow {
    // Declared before startup, which is built from its options: members are destroyed in reverse,
    // so the program goes first.
    StartupFixture f;
    std::unique_ptr<AppStartup> startup;
    QString openId;

    EscapeWindow()
    {
        f.storeSession();
        startup = std::make_unique<AppStartup>(f.options());
        startSignedIn(*startup);
        AppState& state = startup->appState();
        for (int i = 0; i < 3; ++i) {
            NewItemFields fields;
            // Gives 10:00, 11:00 and 12:00 for i = 0, 1, 2.
            fields.scheduledAt = FakeClock::at(2025, 3, 10, 10 + i);
            fields.quadrant = Quadrant::importantUrgent;
            QVERIFY(!waitOutcome(state.addItem(u"核对第 %1 张发票"_s.arg(i + 1), fields)).failed());
        }
        openId = state.items().first().id;
        startup->root().resize(1280, 720);
        startup->root().activateWindow();
        settle();
    }
    // The body runs before the members are destroyed, so the selection is cleared while the
    // program still exists, and the next data row does not inherit it.
    ~EscapeWindow() { ItemDetailController::close(); }

    MyApp& root() const { return startup->root(); }
    HomeShell* shell() const { return shellOf(*startup); }
    bool panelOpen() const { return ItemDetailController::selectedId().value().has_value(); }
};

// Esc as the keyboard sends it: to the open popup, else to the focused widget, else to the window.
void pressEscape(QWidget* window)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    // keyClick() delivers to the widget it is given and does not look for a popup itself, hence
    // the choice above; the window stands in when nothing has the focus.
    QTest::keyClick(target ? target : window, Qt::Key_Escape);
    settle();
}

bool overlayOpen(QWidget* window)
{
    // Being a child of the window is not enough to count as open: an overlay that has finished but
    // is not yet deleted is passed over.
    const auto overlays = window->findChildren<ModalOverlay*>();
    return std::any_of(overlays.cbegin(), overlays.cend(), [](ModalOverlay* o) { return !o->isFinished(); });
}

// Opens a row's ⋮ menu with a click, as a user does.
void clickMenu(ItemActionsMenu* menu)
{
    QVERIFY(menu && menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton);
    settle();
    // Checked here so that a click that opened no menu fails in the opener and not later as an
    // Escape failure.
    QVERIFY(menu->popup());
}

using Opener = std::function<void(EscapeWindow&)>;

} // namespace

// QTest keeps column values as meta-types, so addColumn<Opener>() needs this declaration. It
// stands outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Opener)

// Over the shell with an item open in the detail panel, Esc closes what lies on top (a row's menu, a
// popup, a sheet) and nothing else; the next Esc closes the panel.
class TstEscapeOrder : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void escapeClosesTheTopmostFirst_data()
    {
        // No window exists yet while the table is filled, so each opener gets it as an argument.
        // Each one opens the panel before the thing that is to lie on top of it.
        QTest::addColumn<Opener>("open");
        QTest::addRow("to-do row menu") << Opener([](EscapeWindow& w) {
            w.shell()->switchTab(HomeShell::todoTab);
            ItemDetailController::open(w.openId);
            settle();
            auto* todo = qobject_cast<CaptureScreen*>(w.shell()->tabScreen(HomeShell::todoTab));
            QVERIFY(todo && !todo->listView()->rows().isEmpty());
            clickMenu(todo->listView()->rows().constLast()->menu());
        });
        QTest::addRow("matrix chip menu") << Opener([](EscapeWindow& w) {
            w.shell()->switchTab(HomeShell::quadrantsTab);
            ItemDetailController::open(w.openId);
            settle();
            const auto chips = w.shell()->tabScreen(HomeShell::quadrantsTab)->findChildren<MatrixChip*>();
            QVERIFY(!chips.isEmpty());
            clickMenu(chips.first()->menu());
        });
        QTest::addRow("schedule row menu") << Opener([](EscapeWindow& w) {
            w.shell()->switchTab(HomeShell::scheduleTab);
            ItemDetailController::open(w.openId);
            settle();
            const auto rows = w.shell()->tabScreen(HomeShell::scheduleTab)->findChildren<ScheduleRow*>();
            QVERIFY(!rows.isEmpty());
            clickMenu(rows.first()->menu());
        });
        // Any popup of the shell, one that leaves Esc to Qt's own handling included.
        QTest::addRow("plain popup") << Opener([](EscapeWindow& w) {
            ItemDetailController::open(w.openId);
            settle();
            // QWidget's own key handling closes a window of type Qt::Popup on Escape, so this row
            // needs no handler.
            auto* popup = new QFrame(w.shell()->shownScreen(), Qt::Popup);
            popup->setAttribute(Qt::WA_DeleteOnClose);
            popup->resize(120, 80);
            popup->show();
            settle();
        });
        QTest::addRow("context menu") << Opener([](EscapeWindow& w) {
            ItemDetailController::open(w.openId);
            settle();
            auto* menu = new QMenu(w.shell()->shownScreen());
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(u"复制"_s);
            // popup() returns at once; exec() would hold the opener in a loop of its own until the
            // menu closed, and the key could not be sent afterwards.
            menu->popup(w.shell()->mapToGlobal(QPoint(200, 200)));
            settle();
        });
        QTest::addRow("panel's delete confirmation") << Opener([](EscapeWindow& w) {
            ItemDetailController::open(w.openId);
            settle();
            auto* panel = qobject_cast<ItemDetailPanel*>(w.shell()->detailPanel());
            QVERIFY(panel);
            QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
            settle();
        });
        QTest::addRow("panel's date picker") << Opener([](EscapeWindow& w) {
            ItemDetailController::open(w.openId);
            settle();
            auto* panel = qobject_cast<ItemDetailPanel*>(w.shell()->detailPanel());
            QVERIFY(panel);
            QTest::mouseClick(panel->scheduleTile(), Qt::LeftButton);
            settle();
        });
    }
    void escapeClosesTheTopmostFirst()
    {
        QFETCH(Opener, open);
        EscapeWindow w;
        // Without an active window there is no focus widget, and Escape would not take the path a
        // user's key takes.
        if (!QTest::qWaitForWindowActive(&w.root()))
            QSKIP("the window cannot be activated on this platform");
        open(w);
        // A QVERIFY that fails inside the opener or clickMenu() returns from that function alone,
        // so the failure has to be looked up here to stop the test.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w.panelOpen());
        // Either kind of top layer will do, since the rows open popups as well as sheets. Both
        // layers are confirmed before the first key, so the checks below speak of Escape and not
        // of an opener that showed nothing.
        QVERIFY(QApplication::activePopupWidget() || overlayOpen(&w.root()));

        pressEscape(&w.root());
        QVERIFY2(!QApplication::activePopupWidget(), "the popup stayed open");
        QVERIFY2(!overlayOpen(&w.root()), "the sheet stayed open");
        QVERIFY2(w.panelOpen(), "Esc closed the panel behind what it should have closed");

        // With nothing left on top, this key goes to the focused widget or the window, and now the
        // panel has to close.
        pressEscape(&w.root());
        QVERIFY(!w.panelOpen());
    }
};

PLINDO_TEST(TstEscapeOrder)
#include "tst_escape_order.moc"
