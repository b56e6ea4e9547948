/*
 * Checks the archived-goals page from loading through list, empty and error views, including
 * restoring a goal. Each test gets a fresh rig, prepares goals through the local service, opens
 * the page and then acts through its own buttons. A restore travels from tile button to
 * confirmation dialog to service request, and the tests check its effects in the bar text, the
 * page's view and the shared check-in state. One test goes through a navigator instead, to check
 * the answer handed to the opener.
 */
#include "app/app_navigator.h"
#include "checkins/tab/checkin_archived_screen.h"
#include "checkins/tab/checkin_archived_tile.h"
#include "kit/controls/empty_state.h"
#include "kit/sheets/choice_dialog.h"
#include "pages_rig.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDate d(int month, int day)
{
    return QDate(2025, month, day);
}

// The coroutine holds its own copy of the shared pointer, so the optional outlives the caller's
// discarded task and is filled when the page is left. Until then it stays without a value, which
// is how a test tells "not answered yet" from an answer of false.
QCoro::Task<void> openAndNote(QWidget* context, CheckinState& checkins, std::shared_ptr<std::optional<bool>> out)
{
    *out = co_await CheckinArchivedScreen::open(context, checkins);
}

} // namespace

class TstCheckinArchivedScreen : public QObject {
    Q_OBJECT
private:
    // Rebuilt for each test function, data rows included, so goals, injected faults and request
    // counts do not carry over.
    std::unique_ptr<PagesRig> m_rig;

    // The rig's window is the parent and so owns the screen; the returned pointer is valid only
    // until cleanup() resets the rig.
    CheckinArchivedScreen* open()
    {
        auto* screen = new CheckinArchivedScreen(m_rig->state, m_rig->window.window.get());
        screen->resize(900, 760);
        screen->show();
        return screen;
    }
    // Searches below the rig's window, so it also finds a dialog opened from a page inside a
    // navigator there. The tests call settle() after a click before asking for it.
    ChoiceDialog* confirmation() const { return openOverlay<ChoiceDialog>(m_rig->window.window.get()); }

private slots:
    void init() { m_rig = std::make_unique<PagesRig>(); }
    void cleanup() { m_rig.reset(); }

    // Given an archived personal goal, when its owner restores it, it leaves this list, returns to the
    // active goals and the page reports the change.
    void ownerRestoresAGoal()
    {
        PagesRig& r = *m_rig;
        const QString id = r.goalOn(r.me, d(3, 1), u"晨跑"_s, u"🏃"_s);
        r.checkOn(r.me, id, {d(3, 10)});
        // Archiving goes straight to the service, behind the state's back; the refresh after it is
        // what makes the goal disappear from the state.
        r.post(u"/checkin/archive"_s, id, r.me);
        r.refresh();
        QVERIFY(!r.state.goalById(id));

        CheckinArchivedScreen* screen = open();
        // Read before the event loop runs again, so the first reply cannot have arrived yet; the
        // next line then waits for it.
        QCOMPARE(screen->view(), u"loading"_s);
        QTRY_COMPARE(screen->view(), u"list"_s);
        QCOMPARE(screen->tiles().size(), 1);
        CheckinArchivedTile* tile = screen->tiles().first();
        QCOMPARE(tile->subtitle(), u"每天 · 归档于 2025-03-12"_s);
        // An owner's tile has a restore button and no member note; memberTileHasNoRestore() checks
        // the reverse.
        QVERIFY(!tile->memberNote());
        tile->restoreButton()->click();
        settle();
        ChoiceDialog* dialog = confirmation();
        QVERIFY(dialog);
        QVERIFY(dialog->findChildren<QLabel*>().size() >= 2);
        bool namesList = false;
        // The sentence may be in any of the dialog's labels, so all are compared and |= keeps a
        // match that later labels do not repeat.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            namesList |= label->text() == u"恢复「晨跑」后它将回到打卡列表，打卡历史保留。"_s;
        QVERIFY(namesList);
        dialog->button(u"恢复"_s)->click();
        QTRY_COMPARE(r.window.barText(), u"「晨跑」已恢复"_s);
        QTRY_COMPARE(screen->view(), u"empty"_s);
        QVERIFY(screen->changed());
        // The same lookup failed before the page was opened, so finding the goal now shows that
        // the restore reached the shared state and not just this page.
        QVERIFY(r.state.goalById(id));
        QCOMPARE(screen->emptyState()->titleLabel()->text(), u"没有已归档的目标"_s);
        QCOMPARE(screen->emptyState()->subtitleLabel()->text(),
                 u"归档的打卡目标会收在这里\n历史记录保留，发起人随时可以恢复"_s);
    }

    void cancellingSendsNothing()
    {
        PagesRig& r = *m_rig;
        // The last argument makes the goal shared. That adds the partner count to the subtitle,
        // where the owner alone counts as 1, and selects the dialog text about partners.
        const QString id = r.goalOn(r.me, d(3, 1), u"晨跑"_s, {}, 0, {}, true);
        r.post(u"/checkin/archive"_s, id, r.me);
        CheckinArchivedScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        QCOMPARE(screen->tiles().first()->subtitle(), u"每天 · 1 人结伴 · 归档于 2025-03-12"_s);
        screen->tiles().first()->restoreButton()->click();
        settle();
        ChoiceDialog* dialog = confirmation();
        QVERIFY(dialog);
        bool namesPartners = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            namesPartners |= label->text() == u"恢复「晨跑」后，全部伙伴都将重新看到它，打卡历史保留。"_s;
        QVERIFY(namesPartners);
        dialog->button(u"取消"_s)->click();
        settle();
        // The unchanged list alone would not prove that nothing was sent, so the service's own
        // count is checked too.
        QCOMPARE(r.requestCount(u"/checkin/restore"_s), 0);
        QVERIFY(!screen->changed());
        QCOMPARE(screen->tiles().size(), 1);
    }

    // A member of an archived circle sees it, but only its owner may bring it back.
    void memberTileHasNoRestore()
    {
        PagesRig& r = *m_rig;
        const QString id = r.goalOn(r.other, d(3, 1), u"一起早睡"_s, {}, 0, {}, true);
        // The invite code is read from the owner's list, because `me` does not belong to the goal
        // yet.
        const auto detail = r.fixture.get(u"/checkin/list"_s, r.other.token);
        QString code;
        for (const QJsonValue& g : detail.json.value(u"goals"_s).toArray()) {
            if (g.toObject().value(u"id"_s).toString() == id)
                code = g.toObject().value(u"inviteCode"_s).toString();
        }
        QVERIFY(!code.isEmpty());
        // Joining comes before archiving, so `me` is already a member when the owner puts the goal
        // away.
        r.fixture.post(u"/checkin/join"_s, QJsonObject{{u"inviteCode"_s, code}}, r.me.token);
        r.post(u"/checkin/archive"_s, id, r.other);
        CheckinArchivedScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        CheckinArchivedTile* tile = screen->tiles().first();
        QCOMPARE(tile->goal().title, u"一起早睡"_s);
        QVERIFY(!tile->restoreButton());
        QVERIFY(tile->memberNote());
        QCOMPARE(tile->memberNote()->text(), u"发起人已归档"_s);
        // Two people: the owner and `me`, who joined above.
        QVERIFY(tile->subtitle().contains(u"2 人结伴"_s));
    }

    void restoreRefusalShowsItsMessage()
    {
        PagesRig& r = *m_rig;
        const QString id = r.goalOn(r.me, d(3, 1), u"晨跑"_s);
        r.post(u"/checkin/archive"_s, id, r.me);
        CheckinArchivedScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"list"_s);
        // Injected once the list is shown and for one request, so it meets the restore sent by the
        // dialog. The service itself would have accepted this owner's request; the refusal is
        // staged to see its message reach the bar.
        r.inject(u"/checkin/restore"_s, 1, PagesRig::refusal(403, u"只有发起人可以恢复"_s));
        screen->tiles().first()->restoreButton()->click();
        settle();
        confirmation()->button(u"恢复"_s)->click();
        QTRY_COMPARE(r.window.barText(), u"只有发起人可以恢复"_s);
        QVERIFY(!screen->changed());
        QVERIFY(!r.state.goalById(id));
        QCOMPARE(screen->tiles().size(), 1);
    }

    void failedLoadOffersRetry()
    {
        PagesRig& r = *m_rig;
        // One refusal is enough to reach the error view, so a 400 is not repeated automatically.
        // It is also used up by then, and the retry below gets the real, empty answer.
        r.inject(u"/checkin/archived"_s, 1, PagesRig::refusal(400, u"请求有误"_s));
        CheckinArchivedScreen* screen = open();
        QTRY_COMPARE(screen->view(), u"error"_s);
        QCOMPARE(screen->errorLabel()->text(), u"请求有误"_s);
        screen->retryButton()->click();
        QTRY_COMPARE(screen->view(), u"empty"_s);
    }

    // Opened through its route, the page answers its opener when it is left: false without a restore,
    // true after one.
    void openerLearnsWhetherSomethingWasRestored()
    {
        PagesRig& r = *m_rig;
        const QString id = r.goalOn(r.me, d(3, 1), u"晨跑"_s);
        r.post(u"/checkin/archive"_s, id, r.me);
        // The plain widget serves as the navigator's first screen, so the archived page has
        // something to return to.
        auto* navigator = new AppNavigator(new QWidget, r.window.window.get());
        navigator->resize(900, 760);
        navigator->show();

        auto first = std::make_shared<std::optional<bool>>();
        (void)openAndNote(navigator, r.state, first);
        // The discarded task has already run up to its first suspension, since QCoro tasks start
        // at once. The page is therefore expected on top without waiting.
        auto* page = qobject_cast<CheckinArchivedScreen*>(navigator->top());
        QVERIFY(page);
        QTRY_COMPARE(page->view(), u"list"_s);
        emit page->backRequested();
        QTRY_VERIFY(first->has_value());
        // The first star reads the shared pointer, the second the optional; the wait above must
        // come first because reading an empty optional is undefined.
        QCOMPARE(**first, false);

        auto second = std::make_shared<std::optional<bool>>();
        (void)openAndNote(navigator, r.state, second);
        // The second opening makes its own page, so the pointer is looked up again; the first page
        // has been left.
        page = qobject_cast<CheckinArchivedScreen*>(navigator->top());
        QTRY_COMPARE(page->view(), u"list"_s);
        page->tiles().first()->restoreButton()->click();
        settle();
        confirmation()->button(u"恢复"_s)->click();
        QTRY_COMPARE(page->view(), u"empty"_s);
        emit page->backRequested();
        QTRY_VERIFY(second->has_value());
        QCOMPARE(**second, true);
    }

    void subtitleParts_data()
    {
        QTest::addColumn<QString>("updatedAt"); // "-": absent
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("absent") << u"-"_s << u"周一、四"_s;
        // Seven characters cannot hold a full yyyy-MM-dd date, which takes ten, so the archive
        // part is dropped instead of shown cut off.
        QTest::addRow("too short") << u"2025-03"_s << u"周一、四"_s;
        QTest::addRow("date only") << u"2025-03-01"_s << u"周一、四 · 归档于 2025-03-01"_s;
        // Of a full timestamp only the first ten characters appear, with the time left out.
        QTest::addRow("date-time") << u"2025-03-01T08:00:00.000Z"_s << u"周一、四 · 归档于 2025-03-01"_s;
    }
    void subtitleParts()
    {
        QFETCH(QString, updatedAt);
        QFETCH(QString, subtitle);
        CheckinGoal goal;
        goal.freqType = CheckinFreq::weekly;
        // Monday and Thursday, counting from 1 for Monday, which gives 周一、四.
        goal.weekdays = {1, 4};
        if (updatedAt != u"-")
            goal.updatedAt = updatedAt;
        QCOMPARE(CheckinArchivedTile::subtitleOf(goal), subtitle);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file, and
// it must follow the class it refers to.
PLINDO_TEST(TstCheckinArchivedScreen)
#include "tst_checkin_archived_screen.moc"
