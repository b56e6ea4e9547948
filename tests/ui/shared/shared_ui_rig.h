/*
 * Sets up shared-list UI tests with two users on one in-process service. Each user has an own
 * client, stores, state and window, so what they share passes through the service. Tests open
 * pages through the user's helpers, which let events settle before returning. The rig adds the
 * first user's central state and can show the Today tab under a full app root.
 */
#pragma once

#include "../../core/shared_lists/shared_rig.h"
#include "../../core/state/app_state_fixture.h"
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "checkins/invite_code.h"
#include "fakes/fake_secure_store.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/wait_outcome.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/pages/page_bar.h"
#include "kit/sheets/modal_overlay.h"
#include "services/storage/storage_service.h"
#include "shared/shared_list_screen.h"
#include "shared/shared_lists_screen.h"
#include "state/shared_list_state.h"
#include "theme/motion.h"
#include "today/today_screen.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// One signed-in user: a client, a store and a shared-list state of their own against the common service,
// and a window whose navigator holds the user's pages.
struct SharedUiUser {
    // The order of these members matters. Storage is built on the two stores and state on api and
    // storage, while the navigator comes last, so it is destroyed before the state its pages point
    // to.
    LocalServiceFixture::Account account;
    SharedListApi api;
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    StorageService storage{prefs, secure};
    SharedListState state{api, storage};
    std::unique_ptr<AppNavigator> navigator;

    // The client reads the token through this object whenever it asks for it, so a user must stay
    // at the address where it was built.
    SharedUiUser(LocalServiceFixture& fixture, LocalServiceFixture::Account who)
        : account(std::move(who)), api([]() -> QCoro::Task<bool> { co_return false; },
                                       [this] { return std::optional<QString>(account.token); }, fixture.baseUrl())
    {
        // Waits for the owner to be bound before there is a window, so pages open on a state that
        // already knows its user.
        QCoro::waitFor(state.bindOwner(account.userId));
        navigator = std::make_unique<AppNavigator>(new QWidget);
        navigator->resize(900, 760);
        navigator->show();
    }

    QWidget* window() const { return navigator.get(); }
    int depth() const { return navigator->depth(); }
    void popToFirst()
    {
        navigator->popToFirst();
        settle();
    }
    SharedListsScreen* openOverview()
    {
        auto* page = new SharedListsScreen(&state);
        navigator->push(page);
        settle();
        return page;
    }
    SharedListScreen* openList(const QString& listId)
    {
        auto* page = new SharedListScreen(listId, &state);
        navigator->push(page);
        settle();
        return page;
    }
    // Null when the top page is of another type.
    SharedListScreen* listPage() const { return qobject_cast<SharedListScreen*>(navigator->top()); }
    // Searches from the end, so the one added last wins among siblings. Finished overlays can
    // linger until they are deleted and are skipped.
    template <class T> T* overlay() const
    {
        const QList<T*> all = navigator->findChildren<T*>();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (!(*it)->isFinished())
                return *it;
        }
        return nullptr;
    }
    QString barText() const
    {
        FeedbackBar* bar = FeedbackHost::of(navigator.get())->currentBar();
        return bar ? bar->messageText() : QString();
    }

    void refresh() { QCoro::waitFor(state.refresh()); }
    // The call must succeed, because its value is read without a check. To test a refusal, call
    // the state directly.
    SharedList createList(const QString& title) { return *waitShared(state.createList(title)).value; }
    void join(const QString& code) { waitShared(state.join(code)); }
    SharedTask add(const QString& listId, const QString& title, std::optional<QString> due = std::nullopt,
                   std::optional<QString> assignee = std::nullopt)
    {
        return *waitShared(state.addTask(listId, title, std::move(due), std::nullopt, std::move(assignee))).value;
    }
    SharedTask task(const QString& listId, const QString& id) const { return state.taskMap(listId)->value(id); }

    // Runs several rounds, since handling one event can queue others. Deferred deletes are sent
    // explicitly because processEvents alone does not deliver them here. It does not wait for time
    // to pass, so slower replies need a waiting check.
    static void settle()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

// Two users sharing lists through the in-process service, with the central state of the first for the
// tabs that need it (clock at Monday 10 March 2025, 09:00).
struct SharedUiRig : AppStateFixture {
    // Comes before the users, who register their accounts on it while they are built.
    LocalServiceFixture fixture;
    SharedUiUser me{fixture, fixture.registerPhoneAccount()};
    SharedUiUser guest{fixture, fixture.registerPhoneAccount()};
    std::unique_ptr<MyApp> root;

    SharedUiRig()
    {
        // Animations are cut short so that settle, which does not wait, is enough to finish a page
        // change.
        motion::setReduceMotion(true);
        loadWithoutSamples(true);
    }

    // The Today tab as a page of a root whose objects hold the first user's shared lists.
    TodayScreen* showTodayUnderRoot()
    {
        // Holds plain pointers to objects the rig owns. They stay valid for the root because it is
        // declared last and so destroyed first.
        AppObjects objects;
        objects.appState = state.get();
        objects.sharedListState = &me.state;
        root = std::make_unique<MyApp>(objects, new QWidget);
        root->resize(900, 760);
        root->show();
        auto* today = new TodayScreen(state.get());
        root->navigator()->push(today);
        SharedUiUser::settle();
        return today;
    }

    static void settle() { SharedUiUser::settle(); }
    // Presses the first visible button whose text matches exactly, so a hidden button with the
    // same text is passed over. A null parent or no match gives false.
    static bool click(QWidget* within, const QString& text)
    {
        if (!within)
            return false;
        for (QPushButton* button : within->findChildren<QPushButton*>()) {
            if (button->text() == text && button->isVisible()) {
                button->click();
                return true;
            }
        }
        return false;
    }
    // Includes hidden labels, unlike click, so a text found here is not necessarily on screen.
    static QStringList labelsOf(QWidget* within)
    {
        QStringList out;
        if (!within)
            return out;
        for (QLabel* label : within->findChildren<QLabel*>())
            out.append(label->text());
        return out;
    }
};
