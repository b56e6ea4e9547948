/*
 * Checks the ways into the inspiration pages from outside them: the keyboard shortcut, the rail
 * button, the entry pill and app links. The rig puts the home shell on the first page and adds a
 * router over the same state, so a link's effect shows in the navigator's depth and top page.
 */
#include "app/app_pages.h"
#include "app/app_router.h"
#include "life_rig.h"
#include "moments/inspiration_note_screen.h"
#include "moments/inspiration_screen.h"
#include "shell/home_shell.h"
#include "shell/home_shell_nav.h"
#include "shell/inspiration_entry_button.h"
#include "test_registry.h"

#include <QVBoxLayout>

namespace {

// The shell as the first page and the routers over the same state, signed in.
struct RoutedRig : LifeRig {
    HomeShell* shell;
    std::unique_ptr<AppRouter> router;

    explicit RoutedRig(HomeShell* home = new HomeShell()) : LifeRig(home), shell(home)
    {
        router = std::make_unique<AppRouter>(*state, [] { return true; });
        // The request is reached through the class, not through one shell, so a value from an
        // earlier test could otherwise carry over.
        HomeShell::tabRequest().set(-1);
    }

    void link(const QString& text)
    {
        router->_handleAppLink(QUrl(text));
        settle();
        settle();
    }
};

} // namespace

class TstLifeRoutes : public QObject {
    Q_OBJECT
private slots:
    void shortcutRailAndPillOpenTheNotes()
    {
        RoutedRig rig;
        // Wide enough for the shell's wide layout, whose rail button is clicked below.
        rig.root->resize(1280, 760);
        settle();
        QVERIFY(rig.shell->isWide());
        rig.shell->setFocus();
        QTest::keyClick(rig.shell, Qt::Key_I, Qt::ControlModifier);
        settle();
        QVERIFY(rig.top<InspirationScreen>());
        rig.nav()->pop();
        settle();

        QTest::mouseClick(rig.shell->rail()->inspirationButton(), Qt::LeftButton);
        settle();
        QVERIFY(rig.top<InspirationScreen>());
        rig.nav()->pop();
        settle();

        auto* pill = new InspirationEntryButton(rig.shell);
        pill->show();
        QCOMPARE(pill->text(), QStringLiteral("灵感"));
        QTest::mouseClick(pill, Qt::LeftButton);
        settle();
        QVERIFY(rig.top<InspirationScreen>());
    }

    void inspirationLinksOpenTheListThenTheNote()
    {
        RoutedRig rig;
        const Inspiration note = await(rig.state->addInspiration(QStringLiteral("链接里的")));
        rig.link(QStringLiteral("tavrel://inspiration?note=") + note.id);
        // Home, the list and the note: going back from a linked note leads to the list.
        QCOMPARE(rig.nav()->depth(), 3);
        QCOMPARE(rig.top<InspirationNoteScreen>()->noteId(), std::optional<QString>(note.id));

        rig.link(QStringLiteral("tavrel://inspiration?note=missing"));
        // An unknown id stops at the list, and the note opened by the first link is gone.
        QCOMPARE(rig.nav()->depth(), 2);
        QVERIFY(rig.top<InspirationScreen>());

        rig.link(QStringLiteral("tavrel://inspiration?action=new"));
        QCOMPARE(rig.nav()->depth(), 3);
        // A new note has no id until it is saved.
        QVERIFY(!rig.top<InspirationNoteScreen>()->noteId());
    }
};

PLINDO_TEST(TstLifeRoutes)
#include "tst_life_routes.moc"
