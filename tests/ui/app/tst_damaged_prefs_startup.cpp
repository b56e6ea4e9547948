#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "app/my_app.h"
#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/task_result.h"
#include "fakes/fake_notification_presenter.h"
#include "kit/pages/feedback_bar.h"
#include "models/routine_checkin.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/reminder_agent.h"
#include "services/platform/reminder_duty.h"
#include "services/platform/window_service.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "shell/home_shell.h"
#include "startup_rig.h"
#include "state/app_state.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDamagedText = QStringLiteral("本机数据已损坏，已另存一份并重新开始");
const QString kItemsNotReadText = QStringLiteral("本机事项数据无法读取，已另存一份");
const QString kUnknownKind = QStringLiteral("UPDATE prefs SET kind = 'rgws' WHERE key = ?");

// Whatever store the process uses at each call, so a service made once (the window service) follows the
// default file across a restart.
class CurrentPrefs final : public PrefsStore {
public:
    std::optional<PrefValue> value(const QString& key) const override { return PrefsStore::instance().value(key); }
    void setValue(const QString& key, const PrefValue& value) override { PrefsStore::instance().setValue(key, value); }
    void remove(const QString& key) override { PrefsStore::instance().remove(key); }
    QStringList keys() const override { return PrefsStore::instance().keys(); }
};

// Counts the bars that appear on screen with one message.
class BarCounter final : public QObject {
public:
    explicit BarCounter(QString message) : m_message(std::move(message)) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<FeedbackBar*>(watched); bar && bar->messageText() == m_message)
                ++count;
        }
        return false;
    }

private:
    QString m_message;
};

// The program's own preferences file in a data folder of the test's, with the other platform pieces in
// memory. The default store is closed between starts, as a new process would find it.
struct DefaultFileFixture {
    QTemporaryDir dataHome;
    QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0, 5)};
    LocalServiceFixture service;
    FakeSecureStore secure;
    FakeNotificationService notifications;
    CurrentPrefs prefs;
    WindowService window{prefs};
    DeepLinkService links;

    DefaultFileFixture()
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        PrefsStore::setInstance(nullptr);
        PrefsStore::closeDefault();
        (void)PrefsStore::takeDamagedFileNotice();
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
    }
    ~DefaultFileFixture()
    {
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::closeDefault();
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    static QString prefsPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.sqlite");
    }

    // The account whose session storeSessionWithAnItem saved.
    LocalServiceFixture::Account account;

    // The account's session as a sign-in leaves it, for the next start.
    void storeSession(const LocalServiceFixture::Account& signedIn)
    {
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), signedIn.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), signedIn.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(signedIn.userId, signedIn.phone)));
    }

    // A phone account's saved session and one item the account already has on the service. Gives its id.
    QString storeSessionWithAnItem()
    {
        account = service.registerPhoneAccount();
        storeSession(account);
        const DateTime at = clockNow().addDays(-3);
        const QJsonObject record{
            {QStringLiteral("id"), QStringLiteral("srv1")},
            {QStringLiteral("entity"), QStringLiteral("item")},
            {QStringLiteral("data"), Item(QStringLiteral("srv1"), QStringLiteral("云端事项"), at, at).toJson()},
            {QStringLiteral("updatedAt"), at.toUtcIsoString()},
            {QStringLiteral("deleted"), false}};
        service.post(QStringLiteral("/sync/push"), QJsonObject{{QStringLiteral("records"), QJsonArray{record}}},
                     account.token);
        return account.userId;
    }

    // The preferences file as the account's earlier runs left it (seeded, its keys under the account's names,
    // owned by the account), for a test to write the account's lists into. nullptr when it cannot be made.
    static std::unique_ptr<SqlitePrefsStore> openPrefsOwnedBy(const QString& userId)
    {
        const QString path = prefsPath();
        if (!QDir().mkpath(QFileInfo(path).path()))
            return nullptr;
        auto store = SqlitePrefsStore::open(path);
        if (store) {
            store->setBool(QStringLiteral("seeded_v1"), true);
            store->setBool(QStringLiteral("storage_ns_migrated_v1"), true);
            store->setText(QStringLiteral("data_owner_v1"), userId);
        }
        return store;
    }

    AppStartup::Options options() const
    {
        AppStartup::Options o;
        o.serviceBaseUrl = service.baseUrl();
        return o;
    }

    // Runs one statement with the key bound on the preferences file, as another build or a damaged disk would
    // reach it; the first column of each row it gives.
    static QStringList execOnFile(const QString& sql, const QString& key)
    {
        const QString name = QStringLiteral("tst_damaged_prefs_startup_file");
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(prefsPath());
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(sql);
                q.addBindValue(key);
                if (!q.exec())
                    out.append(QStringLiteral("failed: ") + q.lastError().text());
                while (q.next())
                    out.append(q.value(0).toString());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
};

// A storage service over a store, working for the account, as the program's own writes the lists.
struct OwnedStorage {
    InMemorySecureStore secure;
    StorageService storage;

    OwnedStorage(PrefsStore& prefs, const QString& userId) : storage(prefs, secure)
    {
        QCoro::waitFor(storage.setOwner(userId));
    }
};

QStringList titlesOf(const AppState& state)
{
    QStringList out;
    for (const Item& item : state.items())
        out.append(item.title);
    out.sort();
    return out;
}

void startAndWaitForTheFirstPass(AppStartup& startup)
{
    startup.start();
    QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
    QVERIFY(ended.wait(10'000));
}

} // namespace

class TstDamagedPrefsStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { motion::setReduceMotion(true); }

    void randomBytesInThePrefsFile()
    {
        DefaultFileFixture f;
        f.storeSessionWithAnItem();
        const QString path = DefaultFileFixture::prefsPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QRandomGenerator random(52);
        QByteArray damaged(48 * 1024, Qt::Uninitialized);
        for (char& c : damaged)
            c = char(random.bounded(256));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(damaged), damaged.size());
        }
        BarCounter bars(kDamagedText);

        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(bars.count, 1);
            // Kept byte for byte; a fresh store in its place, on disk.
            QFile kept(path + QStringLiteral(".damaged-20250310-090005"));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), damaged);
            const auto* store = dynamic_cast<const SqlitePrefsStore*>(&PrefsStore::instance());
            QVERIFY(store);
            QCOMPARE(store->path(), path);
            // The session stayed in the secure store; the first pass pulled the account from the start.
            QVERIFY(startup.signedIn());
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项"}));

            const TaskResult<Item> added = runTask(startup.appState().addItem(QStringLiteral("本次新增")));
            QVERIFY(added.ok());
            startup.appState().setThemeMode(ThemeMode::dark);
        }

        PrefsStore::closeDefault();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(startup.appState().themeMode(), ThemeMode::dark);
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项", "本次新增"}));
        }
        QCOMPARE(bars.count, 1);
        const QStringList keptFiles =
            QDir(QFileInfo(path).path()).entryList({QStringLiteral("prefs.sqlite.damaged-*")}, QDir::Files);
        QCOMPARE(keptFiles, QStringList({"prefs.sqlite.damaged-20250310-090005"}));
    }

    // The data folder cannot be made (a file in its place, as a full disk would refuse it): the start opens no
    // store, not even one in memory, and shows no account; a 「无法启动」 box says so. Tried again once the folder
    // can be made, the start opens the file as any start does and what is added there is found by the next one.
    // Quitting at the box shows nothing and writes nothing.
    void aStoreThatCannotBeOpenedShowsNoAccount_data()
    {
        QTest::addColumn<bool>("roomMade");
        QTest::addRow("room made, then tried again") << true;
        QTest::addRow("quit at the box") << false;
    }
    void aStoreThatCannotBeOpenedShowsNoAccount()
    {
        QFETCH(bool, roomMade);
        DefaultFileFixture f;
        f.storeSessionWithAnItem();
        const QString folder = QFileInfo(DefaultFileFixture::prefsPath()).path();
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        {
            QFile inTheWay(folder);
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        startup_rig::StartProblemAnswers answers([&folder, roomMade](int shownBefore) {
            if (!roomMade)
                return QStringLiteral("退出");
            // Tried again once as it is, which asks again; then with the folder free.
            if (shownBefore == 1)
                QFile::remove(folder);
            return QStringLiteral("重试");
        });
        {
            AppStartup startup(f.options());
            QCOMPARE(startup.start(), roomMade);
            QCOMPARE(answers.texts.size(), roomMade ? 2 : 1);
            for (const QString& text : answers.texts)
                QVERIFY2(text.startsWith(QStringLiteral("没能打开本机数据（") + QDir::toNativeSeparators(folder)),
                         qPrintable(text));
            if (!roomMade) {
                QVERIFY(!startup.frontWindow());
                for (QWidget* window : QApplication::topLevelWidgets())
                    QVERIFY2(!window->isVisible(), window->metaObject()->className());
                QVERIFY(QFileInfo(folder).isFile());
                return;
            }
            QSignalSpy ended(startup.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(ended.wait(10'000));
            const auto* store = dynamic_cast<const SqlitePrefsStore*>(&PrefsStore::instance());
            QVERIFY(store);
            QCOMPARE(store->path(), DefaultFileFixture::prefsPath());
            QVERIFY(startup.signedIn());
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项"}));
            QVERIFY(runTask(startup.appState().addItem(QStringLiteral("重试之后加的"))).ok());
            QVERIFY(startup.flushSavesBeforeQuit());
        }
        PrefsStore::closeDefault();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项", "重试之后加的"}));
        }
        QCOMPARE(answers.texts.size(), 2);
    }

    // A readable file whose item list is not: the user is told as for a damaged file, once, the text is kept
    // aside, and the account's items come back from the service.
    void anUnreadableItemListIsReportedOnce()
    {
        DefaultFileFixture f;
        const QString userId = f.storeSessionWithAnItem();
        const QString key = QStringLiteral("u:%1:items_v1").arg(userId);
        const QString broken = QStringLiteral("[{\"id\":\"x\",\"title\":\"半");
        {
            auto store = DefaultFileFixture::openPrefsOwnedBy(userId);
            QVERIFY(store);
            store->setText(key, broken);
        }
        BarCounter bars(kItemsNotReadText);
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(bars.count, 1);
            const QString kept = PrefsStore::instance().text(QStringLiteral("kept_copy_v1:") + key).value_or(QString());
            QCOMPARE(QJsonDocument::fromJson(kept.toUtf8()).object().value(u"text").toString(), broken);
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项"}));
        }
        PrefsStore::closeDefault();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项"}));
        }
        QCOMPARE(bars.count, 1);
    }

    // One item row cut short by bytes that are not UTF-8: the start shows every other item and says so once;
    // an item added then is stored beside them, and the next start finds them all and says nothing.
    void aDamagedItemRowCostsThatItemAlone()
    {
        DefaultFileFixture f;
        const QString userId = f.storeSessionWithAnItem();
        const QString key = QStringLiteral("u:%1:items_v1").arg(userId);
        QStringList expected{QStringLiteral("云端事项")};
        {
            auto store = DefaultFileFixture::openPrefsOwnedBy(userId);
            QVERIFY(store);
            OwnedStorage owned(*store, userId);
            QList<Item> items;
            const DateTime at = clockNow().addDays(-1);
            for (int i = 0; i < 50; ++i) {
                items.append(Item(QStringLiteral("l%1").arg(i),
                                  QStringLiteral("本地事项 %1").arg(i, 2, 10, QChar(u'0')), at, at));
                if (i != 2)
                    expected.append(items.last().title);
            }
            QVERIFY(runTask(owned.storage.saveItems(items)).ok());
            const std::optional<StoredListRows> rows = store->listRows(key);
            QVERIFY(rows && rows->rowSlots.size() == 50);
            store->writeListRows(
                key, ListRowsWrite{false, {ListRow{rows->rowSlots.at(2), "{\"id\":\"l2\",\"title\":\"\xFF\xFE"}}, {}});
        }
        expected.sort();
        BarCounter bars(kItemsNotReadText);
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(bars.count, 1);
            QCOMPARE(titlesOf(startup.appState()), expected);
            QVERIFY(runTask(startup.appState().addItem(QStringLiteral("坏行之后加的"))).ok());
            QVERIFY(startup.flushSavesBeforeQuit());
        }
        expected.append(QStringLiteral("坏行之后加的"));
        expected.sort();
        PrefsStore::closeDefault();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(titlesOf(startup.appState()), expected);
        }
        QCOMPARE(bars.count, 1);
    }

    // One routine's title bytes replaced by ones that are not UTF-8: the start shows the other routines, the
    // one added offline among them, and says so once by the list's name; the next start says nothing.
    void aDamagedRoutineCostsThatRoutineAlone()
    {
        DefaultFileFixture f;
        const QString userId = f.storeSessionWithAnItem();
        const QString key = QStringLiteral("u:%1:routines_v1").arg(userId);
        {
            auto store = DefaultFileFixture::openPrefsOwnedBy(userId);
            QVERIFY(store);
            OwnedStorage owned(*store, userId);
            const DateTime at = clockNow().addDays(-1);
            QList<Routine> routines;
            for (const QString& title :
                 {QStringLiteral("晨跑"), QStringLiteral("坏掉的"), QStringLiteral("离线加的")}) {
                routines.append(Routine(u"r-" + title, title, RecurrenceType::daily, {}, 7, 30, at));
                routines.last().dirty = true;
            }
            QVERIFY(runTask(owned.storage.saveRoutines(routines)).ok());
            QByteArray text = *store->utf8Text(key);
            text.replace(QStringLiteral("\"title\":\"坏掉的").toUtf8(), QByteArray("\"title\":\"\xFF\xFE"));
            store->setUtf8Text(key, text);
        }
        const auto routineTitles = [](const AppState& state) {
            QStringList out;
            for (const Routine& routine : state.routines())
                out.append(routine.title);
            out.sort();
            return out;
        };
        BarCounter bars(QStringLiteral("本机例行数据无法读取，已另存一份"));
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(bars.count, 1);
            QCOMPARE(routineTitles(startup.appState()), QStringList({"晨跑", "离线加的"}));
            // The first pass sent the one added offline.
            for (const Routine& routine : startup.appState().routines())
                QVERIFY(!routine.dirty);
            QVERIFY(startup.flushSavesBeforeQuit());
        }
        PrefsStore::closeDefault();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(routineTitles(startup.appState()), QStringList({"晨跑", "离线加的"}));
        }
        QCOMPARE(bars.count, 1);
    }

    // The item list's own entry damaged (a kind the store does not know): the start says so once, the
    // account's items come back from the service, and the entry's rows stay aside.
    void anUnreadableListEntryIsReportedOnce()
    {
        DefaultFileFixture f;
        const QString userId = f.storeSessionWithAnItem();
        const QString key = QStringLiteral("u:%1:items_v1").arg(userId);
        {
            auto store = DefaultFileFixture::openPrefsOwnedBy(userId);
            QVERIFY(store);
            OwnedStorage owned(*store, userId);
            const DateTime at = clockNow().addDays(-1);
            QList<Item> items;
            for (int i = 0; i < 20; ++i)
                items.append(Item(QStringLiteral("l%1").arg(i), QStringLiteral("本地事项"), at, at));
            QVERIFY(runTask(owned.storage.saveItems(items)).ok());
        }
        QVERIFY(DefaultFileFixture::execOnFile(kUnknownKind, key).isEmpty());
        BarCounter bars(kItemsNotReadText);
        for (int start = 0; start < 2; ++start) {
            {
                AppStartup startup(f.options());
                startAndWaitForTheFirstPass(startup);
                QCOMPARE(bars.count, 1);
                QCOMPARE(titlesOf(startup.appState()), QStringList({"云端事项"}));
                const auto* store = dynamic_cast<const SqlitePrefsStore*>(&PrefsStore::instance());
                QVERIFY(store);
                QCOMPARE(store->entriesSetAside(key), QStringList{u"kept_entry_v1:" + key});
            }
            PrefsStore::closeDefault();
        }
    }

    // An entry damaged after a start that synced the account, and met first by another process: the reminder
    // agent reading the file (which leaves it where it is), or a start under another account (which sets it
    // aside). An entry of the account's (its items, routine check-ins with their sync states and times, its
    // check-in queue, its shared lists) is told once, at its next start; one of nobody's (a setting) at the
    // first start, whoever's. Only what the account's pull gives back pulls from the start, which brings the
    // data back; a later start says nothing and keeps the sync cursor.
    void anEntryMetElsewhereFirstIsToldAndPulledOnce_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("pulledAgain");
        QTest::addColumn<bool>("agentFirst");
        const QString checkinsNotRead = QStringLiteral("本机打卡记录数据无法读取，已另存一份");
        const struct {
            QString entry;
            QString notice;
            bool pulledAgain;
        } entries[]{
            {QStringLiteral("u:%1:items_v1"), kItemsNotReadText, true},
            {QStringLiteral("u:%1:routine_checkins_v1"), checkinsNotRead, true},
            {QStringLiteral("u:%1:routine_checkin_sync_v1"), checkinsNotRead, true},
            {QStringLiteral("u:%1:routine_checkin_times_v1"), checkinsNotRead, true},
            {QStringLiteral("checkin_pending_v1:%1"), QStringLiteral("本机打卡数据无法读取，已另存一份"), false},
            {QStringLiteral("shared_cache_v1:%1"), QStringLiteral("本机共享清单数据无法读取，已另存一份"), false},
            {QStringLiteral("theme_mode_v1"), QStringLiteral("本机设置数据无法读取，已另存一份"), false}};
        for (const auto& [entry, notice, pulledAgain] : entries) {
            const QString name = QString(entry).replace(QStringLiteral("%1"), QStringLiteral("<account>"));
            QTest::addRow("%s, the reminder agent read the file first", qPrintable(name))
                << entry << notice << pulledAgain << true;
            QTest::addRow("%s, another account started first", qPrintable(name))
                << entry << notice << pulledAgain << false;
        }
    }
    void anEntryMetElsewhereFirstIsToldAndPulledOnce()
    {
        QFETCH(QString, entry);
        QFETCH(QString, notice);
        QFETCH(bool, pulledAgain);
        QFETCH(bool, agentFirst);
        DefaultFileFixture f;
        const QString userId = f.storeSessionWithAnItem();
        const QString key = entry.contains(u"%1") ? entry.arg(userId) : entry;
        const bool accountsOwn = key.contains(userId);
        const QString cursorKey = QStringLiteral("u:%1:last_sync_cursor_v1").arg(userId);
        const QString entryKindSql = QStringLiteral("SELECT kind FROM prefs WHERE key = ?");
        // A routine check-in of yesterday the account already has on the service.
        const DateTime checkedAt = clockNow().addDays(-1);
        const QString checkin = CheckinSync::keyFor(checkedAt.toLocal().date(), QStringLiteral("r1"));
        f.service.post(QStringLiteral("/sync/push"),
                       QJsonObject{{QStringLiteral("records"),
                                    QJsonArray{QJsonObject{{QStringLiteral("id"), checkin},
                                                           {QStringLiteral("entity"), QStringLiteral("routineCheckin")},
                                                           {QStringLiteral("data"),
                                                            CheckinSync::payload(checkin, checkedAt, false, checkedAt)},
                                                           {QStringLiteral("updatedAt"), checkedAt.toUtcIsoString()},
                                                           {QStringLiteral("deleted"), false}}}}},
                       f.account.token);
        const auto hasTheAccountsData = [&checkin, &checkedAt](const AppState& state) {
            return titlesOf(state) == QStringList({"云端事项"}) && state.routineCheckins().contains(checkin) &&
                   state.routineCheckinSync().contains(checkin) &&
                   state.routineCheckinTimes().value(checkin) == checkedAt;
        };
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QVERIFY(hasTheAccountsData(startup.appState()));
        }
        PrefsStore::closeDefault();
        const QStringList syncedCursor =
            DefaultFileFixture::execOnFile(QStringLiteral("SELECT value FROM prefs WHERE key = ?"), cursorKey);
        QCOMPARE(syncedCursor.size(), 1);
        // What the start did not write (no queued check-in, the theme left as it was) as a later run would.
        QVERIFY(DefaultFileFixture::execOnFile(
                    QStringLiteral("INSERT OR IGNORE INTO prefs (key, kind, value) VALUES (?, 'text', '{}')"), key)
                    .isEmpty());
        QCOMPARE(DefaultFileFixture::execOnFile(entryKindSql, key).size(), 1);

        BarCounter bars(notice);
        if (agentFirst) {
            QVERIFY(DefaultFileFixture::execOnFile(kUnknownKind, key).isEmpty());
            const QString prefs = DefaultFileFixture::prefsPath();
            ReminderAgent agent(prefs, ReminderShownMark::besidePrefs(prefs),
                                std::make_unique<FakeNotificationPresenter>(), [](const QString&) {});
            agent.takeOver();
            QCOMPARE(DefaultFileFixture::execOnFile(entryKindSql, key), QStringList{QStringLiteral("rgws")});
        } else {
            const LocalServiceFixture::Account other = f.service.registerPhoneAccount();
            DefaultFileFixture::openPrefsOwnedBy(other.userId).reset();
            QVERIFY(DefaultFileFixture::execOnFile(kUnknownKind, key).isEmpty());
            f.storeSession(other);
            {
                AppStartup startup(f.options());
                startAndWaitForTheFirstPass(startup);
                QVERIFY(titlesOf(startup.appState()).isEmpty());
                // The account's own entry waits for the account; a setting is told here.
                QCOMPARE(bars.count, accountsOwn ? 0 : 1);
            }
            PrefsStore::closeDefault();
            QVERIFY(DefaultFileFixture::execOnFile(entryKindSql, key).isEmpty());
            DefaultFileFixture::openPrefsOwnedBy(userId).reset();
            f.storeSession(f.account);
        }

        f.service.service().clearRequests();
        {
            AppStartup startup(f.options());
            startAndWaitForTheFirstPass(startup);
            QCOMPARE(bars.count, 1);
            QVERIFY(hasTheAccountsData(startup.appState()));
        }
        PrefsStore::closeDefault();
        const QList<RecordedRequest> pulls = f.service.service().requests(QStringLiteral("/sync/pull"));
        QVERIFY(!pulls.isEmpty());
        const QJsonValue since = QJsonDocument::fromJson(pulls.first().body).object().value(u"since");
        if (pulledAgain)
            QCOMPARE(since, QJsonValue(QJsonValue::Null));
        else
            QCOMPARE(QString::number(since.toInteger()), syncedCursor.first());
        QCOMPARE(DefaultFileFixture::execOnFile(QStringLiteral("SELECT value FROM prefs WHERE key = ?"), cursorKey),
                 syncedCursor);
        QVERIFY(DefaultFileFixture::execOnFile(QStringLiteral("SELECT key FROM prefs WHERE key LIKE ?"),
                                               QStringLiteral("entry_set_aside_v1:%"))
                    .isEmpty());

        // With the service out of reach no pass stores a cursor: the one left is the start's own.
        const AppStartup::Options unreachable = f.options();
        f.service.stop();
        {
            AppStartup startup(unreachable);
            startAndWaitForTheFirstPass(startup);
            QVERIFY(hasTheAccountsData(startup.appState()));
        }
        PrefsStore::closeDefault();
        QCOMPARE(bars.count, 1);
        QCOMPARE(DefaultFileFixture::execOnFile(QStringLiteral("SELECT value FROM prefs WHERE key = ?"), cursorKey),
                 syncedCursor);
    }
};

PLINDO_TEST(TstDamagedPrefsStartup)
#include "tst_damaged_prefs_startup.moc"
