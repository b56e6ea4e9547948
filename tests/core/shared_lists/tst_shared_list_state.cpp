#include "fakes/failing_prefs_store.h"
#include "fakes/fake_secure_store.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "models/record_limits.h"
#include "services/storage/storage_service.h"
#include "shared_rig.h"
#include "state/app_state.h"
#include "state/shared_list_state.h"
#include "test_registry.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

using AccountSharedListState = LocalServiceFixture::Account;

const QString kPull = QStringLiteral("/shared/pull");
const QString kDoneSharedListState = QStringLiteral("/shared/task/done");

QJsonObject body(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    QJsonObject out;
    for (const auto& [key, value] : members)
        out.insert(key, value);
    return out;
}

// The state of one signed-in user over an in-memory store, against the in-process service, with a second
// account that shares the user's lists.
struct StateRig {
    LocalServiceFixture fixture;
    AccountSharedListState me = fixture.registerAccount();
    AccountSharedListState other = fixture.registerAccount();
    std::optional<QString> token = me.token;
    SharedListApi api{[]() -> QCoro::Task<bool> { co_return false; }, [this] { return token; }, fixture.baseUrl()};
    MemoryPrefsStore prefs;
    FailingPrefsStore failing{prefs}; // writes of chosen keys can be made to fail
    FakeSecureStore secure;
    StorageService storage{failing, secure};
    ManualTimerSource timers;
    SharedListState state{api, storage, &timers};

    QString createList(const QString& title = QStringLiteral("家里"))
    {
        const QJsonObject list = fixture.post(QStringLiteral("/shared/create"), body({{"title", title}}), me.token)
                                     .json[u"list"]
                                     .toObject();
        fixture.post(QStringLiteral("/shared/join"), body({{"inviteCode", list[u"inviteCode"]}}), other.token);
        return list[u"id"].toString();
    }
    void addTask(const AccountSharedListState& who, const QString& listId, const QString& id, const QString& title = QStringLiteral("买菜"))
    {
        fixture.post(QStringLiteral("/shared/task/create"), body({{"id", id}, {"listId", listId}, {"title", title}}),
                     who.token);
    }
    void bind(const AccountSharedListState& who) { QCoro::waitFor(state.bindOwner(who.userId)); }
    void refresh() { QCoro::waitFor(state.refresh()); }
    // A list of mine holding one task, "t", that the other member added; bound and refreshed. Gives its id.
    QString listWithOneTaskShown()
    {
        const QString listId = createList();
        addTask(other, listId, QStringLiteral("t"));
        bind(me);
        refresh();
        return listId;
    }
    QStringList taskIds(const QString& listId) const
    {
        const auto* map = state.taskMap(listId);
        return map ? map->keys() : QStringList();
    }
    // The "since" of every pull sent, by list id.
    QList<std::pair<QString, qint64>> pulls()
    {
        QList<std::pair<QString, qint64>> out;
        for (const RecordedRequest& request : fixture.service().requests(kPull)) {
            const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
            out.append({sent[u"listId"].toString(), sent[u"since"].toInteger()});
        }
        return out;
    }
    std::optional<QString> cacheText(const QString& owner) { return storage.loadSharedCache(owner); }
    std::optional<QString> queueText(const QString& owner) { return storage.loadSharedPending(owner); }
};

QString tick(const QString& taskId, const QString& listId, bool done)
{
    return QStringLiteral(R"({"taskId":"%1","listId":"%2","done":%3})").arg(taskId, listId, done ? "true" : "false");
}

// A list as the service writes it, with `memberCount` members of whom the first is named `firstName`.
QJsonObject listJson(const QString& id, const QString& title, int memberCount, const QString& firstName)
{
    QJsonArray members;
    for (int i = 0; i < memberCount; ++i) {
        members.append(QJsonObject{{QStringLiteral("userId"), QStringLiteral("m%1").arg(i)},
                                   {QStringLiteral("name"), i == 0 ? firstName : QStringLiteral("成员%1").arg(i)}});
    }
    return QJsonObject{{QStringLiteral("id"), id},          {QStringLiteral("title"), title},
                       {QStringLiteral("ownerId"), "m0"},   {QStringLiteral("role"), "member"},
                       {QStringLiteral("inviteCode"), ""},  {QStringLiteral("seq"), 7},
                       {QStringLiteral("members"), members}};
}

InjectedFault sharedReply(const QJsonObject& reply)
{
    return InjectedFault::reply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Tasks another member wrote into a list, each with the longest title and note the service takes, put straight
// into the service's file (its API takes them one by one, which would take minutes here). Ids "fill-0000" on,
// the last one written the latest.
void fillList(const LocalServiceFixture& fixture, const QString& listId, const QString& authorId, int count)
{
    const QString connection = QStringLiteral("fillList");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(fixture.dataDir()).filePath(QStringLiteral("plindo-service.sqlite")));
        QVERIFY(db.open());
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT seq FROM shared_lists WHERE id = ?"));
        q.addBindValue(listId);
        QVERIFY(q.exec() && q.next());
        qint64 seq = q.value(0).toLongLong();
        q.finish();
        q.prepare(QStringLiteral("INSERT INTO shared_tasks (id, list_id, title, note, author_id, version, seq, deleted,"
                                 " created_at) VALUES (?, ?, ?, ?, ?, 1, ?, 0, ?)"));
        const QString title(200, u'买');
        const QString note(1000, u'记');
        for (int i = 0; i < count; ++i) {
            q.addBindValue(QStringLiteral("fill-%1").arg(i, 4, 10, QLatin1Char('0')));
            q.addBindValue(listId);
            q.addBindValue(title);
            q.addBindValue(note);
            q.addBindValue(authorId);
            q.addBindValue(++seq);
            q.addBindValue(qint64(1'741'568'400'000'000) + i);
            QVERIFY(q.exec());
        }
        q.prepare(QStringLiteral("UPDATE shared_lists SET seq = ? WHERE id = ?"));
        q.addBindValue(seq);
        q.addBindValue(listId);
        QVERIFY(q.exec());
        QVERIFY(db.commit());
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

class TstSharedListState : public QObject {
    Q_OBJECT
private slots:
    void cacheIsShownAtBind()
    {
        StateRig rig;
        rig.storage.saveSharedCache(
            rig.me.userId,
            QStringLiteral(R"({"lists":[{"id":"l1","title":"家","seq":7,"unseen":true},3],)"
                           R"("tasks":{"l1":[{"id":"t1","listId":"l1","title":"买菜"},{"title":"无编号"}],"l2":5},)"
                           R"("seqs":{"l1":7.8,"l2":"x"},"people":{"u9":"老张","u8":1},"maxLists":4,"syncedAt":1714550400000})"));
        rig.storage.saveSharedPending(rig.me.userId, QStringLiteral(R"([{"taskId":"t1","listId":"l1","done":true},{"listId":"l1"},7])"));
        QSignalSpy notified(&rig.state, &SharedListState::changed);
        rig.bind(rig.me);

        QCOMPARE(notified.size(), 1);
        QCOMPARE(rig.state.myUserId(), rig.me.userId);
        QCOMPARE(rig.state.lists().size(), 1);
        QCOMPARE(rig.state.listById(QStringLiteral("l1"))->title, QStringLiteral("家"));
        QCOMPARE(rig.state.unseenCount(), 1);
        QCOMPARE(rig.taskIds(QStringLiteral("l1")), (QStringList{QString(), QStringLiteral("t1")}));
        QVERIFY(!rig.state.taskMap(QStringLiteral("l2")));
        QCOMPARE(rig.state.storedSeq(QStringLiteral("l1")), 7);
        QVERIFY(!rig.state.storedSeq(QStringLiteral("l2")));
        QCOMPARE(rig.state.people().value(QStringLiteral("u9")), QStringLiteral("老张"));
        QCOMPARE(rig.state.people().size(), 1);
        QCOMPARE(rig.state.maxLists(), 4);
        QCOMPARE(rig.state.syncedAt()->toMSecsSinceEpoch(), 1714550400000);
        QCOMPARE(rig.state.pending().size(), 1);
        QVERIFY(!rig.state.loaded());
    }

    void unreadableCacheIsIgnoredButTheQueueStays()
    {
        StateRig rig;
        rig.storage.saveSharedCache(rig.me.userId,
                                    QStringLiteral(R"({"lists":[{"id":"l1"}],"tasks":{"l1":[{"id":"t","version":"2"}]}})"));
        rig.storage.saveSharedPending(rig.me.userId, tick(QStringLiteral("t"), QStringLiteral("l1"), true).prepend(u'[').append(u']'));
        rig.bind(rig.me);
        QVERIFY(rig.state.lists().isEmpty());
        QVERIFY(!rig.state.taskMap(QStringLiteral("l1")));
        QCOMPARE(rig.state.pending().size(), 1);

        StateRig broken;
        broken.storage.saveSharedCache(broken.me.userId, QStringLiteral("{not json"));
        broken.storage.saveSharedPending(broken.me.userId, QStringLiteral("{}"));
        broken.bind(broken.me);
        QVERIFY(broken.state.lists().isEmpty());
        QVERIFY(broken.state.pending().isEmpty());
    }

    void parallelCacheReadMatchesTheWholeRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        // Keys with escaped quotes, a title with brackets and commas, a non-array entry, a task without id.
        QTest::addRow("as written") << QStringLiteral(
            "{\"lists\":[{\"id\":\"l\\\"1\"}],\"tasks\":{\"l\\\"1\":[{\"id\":\"a\",\"title\":\"x, ]}\\\"{\"},"
            "{\"title\":\"no id\"},7],\"l2\":{\"x\":1},\"l3\":[]},\"seqs\":{\"l\\\"1\":3},"
            "\"people\":{\"u\":\"小王\"},\"maxLists\":5,\"syncedAt\":1714550400000}") << false;
        QTest::addRow("spaced out") << QStringLiteral(" { \"lists\" : [ ] , \"tasks\" : { \"l\" : [ { \"id\" : \"a\" } ] } } ") << false;
        QTest::addRow("no tasks") << QStringLiteral(R"({"lists":[{"id":"l"}],"maxLists":3})") << false;
        QTest::addRow("bad task") << QStringLiteral(R"({"lists":[{"id":"l"}],"tasks":{"l":[{"id":"a","version":"2"}]},"people":{"u":"小王"}})") << true;
        QTest::addRow("broken inside tasks") << QStringLiteral(R"({"lists":[],"tasks":{"l":[{"id":"a",]}})") << true;
        QTest::addRow("broken outside tasks") << QStringLiteral(R"({"lists":[}],"tasks":{"l":[]}})") << true;
        QTest::addRow("not an object") << QStringLiteral("[1,2]") << true;
    }
    void parallelCacheReadMatchesTheWholeRead()
    {
        QFETCH(QString, text);
        QFETCH(bool, fails);
        SharedListCache whole;
        const std::optional<QString> wholeFailure = readSharedCache(QJsonDocument::fromJson(text.toUtf8()), whole);
        const SharedCacheRead parallel = QCoro::waitFor(readSharedCacheText(text));
        QCOMPARE(parallel.failure.has_value(), fails);
        if (fails)
            return;
        QVERIFY(!wholeFailure);
        QCOMPARE(encodeSharedCache(parallel.data), encodeSharedCache(whole));
    }

    void bindingTheSameOwnerReloadsOnlyBeforeASuccessfulRefresh()
    {
        StateRig rig;
        rig.createList();
        rig.bind(rig.me);
        rig.refresh();
        QVERIFY(rig.state.loaded());
        QCOMPARE(rig.state.lists().size(), 1);
        // A cache written behind the state's back is not read again while loaded.
        rig.storage.saveSharedCache(rig.me.userId, QStringLiteral(R"({"lists":[]})"));
        rig.bind(rig.me);
        QCOMPARE(rig.state.lists().size(), 1);

        QCoro::waitFor(rig.state.detach());
        QVERIFY(!rig.state.myUserId());
        QVERIFY(rig.state.lists().isEmpty());
        QVERIFY(rig.cacheText(rig.me.userId)); // kept for the next sign-in
        rig.refresh();
        QVERIFY(rig.fixture.service().requests(QStringLiteral("/shared/lists")).size() == 1);
        QVERIFY(!rig.cacheText(SharedListState::kLocalOwner));
    }

    void refreshPullsOnlyListsWhoseSeqMoved()
    {
        StateRig rig;
        const QString a = rig.createList(QStringLiteral("家"));
        const QString b = rig.createList(QStringLiteral("公司"));
        rig.addTask(rig.other, a, QStringLiteral("a1"));
        rig.bind(rig.me);
        rig.refresh();
        QCOMPARE(rig.pulls(), (QList<std::pair<QString, qint64>>{{a, 0}, {b, 0}}));
        QCOMPARE(rig.taskIds(a), QStringList{QStringLiteral("a1")});
        QCOMPARE(rig.state.people().value(rig.other.userId), QStringLiteral("成员"));
        const qint64 seqA = *rig.state.storedSeq(a);

        rig.addTask(rig.other, a, QStringLiteral("a2"));
        rig.fixture.service().clearRequests();
        rig.refresh();
        QCOMPARE(rig.pulls(), (QList<std::pair<QString, qint64>>{{a, seqA}}));
        QCOMPARE(rig.taskIds(a), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        QVERIFY(!rig.state.error());
        QVERIFY(rig.state.syncedAt());

        // What was pulled is in the cache a new state reads.
        SharedListState again(rig.api, rig.storage);
        QCoro::waitFor(again.bindOwner(rig.me.userId));
        QCOMPARE(again.taskMap(a)->size(), 2);
        QCOMPARE(again.storedSeq(a), rig.state.storedSeq(a));
    }

    // A task is its list's: what a list's pull brings is filed under that list, whatever list the task names, and
    // a task naming a list that is not the user's starts no list of its own when it is ticked.
    void aTaskIsFiledUnderTheListThatBroughtIt()
    {
        StateRig rig;
        const QString listId = rig.listWithOneTaskShown();
        const QJsonObject stray{{QStringLiteral("id"), QStringLiteral("stray")},
                                {QStringLiteral("listId"), QStringLiteral("elsewhere")},
                                {QStringLiteral("title"), QStringLiteral("走错的")},
                                {QStringLiteral("seq"), 99}};
        rig.fixture.service().injectFaults(
            kPull, 1,
            sharedReply({{QStringLiteral("list"), listJson(listId, QStringLiteral("家里"), 2, QStringLiteral("我"))},
                         {QStringLiteral("seq"), 99},
                         {QStringLiteral("full"), false},
                         {QStringLiteral("tasks"), QJsonArray{stray}}}));
        QCoro::waitFor(rig.state.refreshList(listId));
        QCOMPARE(rig.taskIds(listId), (QStringList{QStringLiteral("stray"), QStringLiteral("t")}));
        const SharedTask filed = rig.state.taskMap(listId)->value(QStringLiteral("stray"));
        QCOMPARE(filed.listId, listId);

        // The service knows no such task: the tick is taken back, from the list that shows it.
        QVERIFY(waitShared(rig.state.setDone(filed, true)).error);
        QCOMPARE(rig.taskIds(listId), QStringList{QStringLiteral("t")});
        QVERIFY(!rig.state.taskMap(QStringLiteral("elsewhere")));
    }

    void incrementalPullEditsTheMapAndAFullOneRebuildsIt()
    {
        StateRig rig;
        const QString listId = rig.createList();
        rig.addTask(rig.other, listId, QStringLiteral("keep"));
        rig.addTask(rig.other, listId, QStringLiteral("gone"));
        rig.bind(rig.me);
        rig.refresh();
        rig.fixture.post(QStringLiteral("/shared/task/delete"), body({{"id", "gone"}}), rig.other.token);
        rig.fixture.post(QStringLiteral("/shared/task/update"),
                         body({{"id", "keep"}, {"version", 1}, {"title", "改过"}}), rig.other.token);
        rig.addTask(rig.other, listId, QStringLiteral("new"));
        rig.refresh();
        QCOMPARE(rig.taskIds(listId), (QStringList{QStringLiteral("keep"), QStringLiteral("new")}));
        QCOMPARE(rig.state.taskMap(listId)->value(QStringLiteral("keep")).title, QStringLiteral("改过"));

        // A cache that claims a seq the list never reached gets the whole set: a task only the cache
        // knows disappears.
        SharedListCache cache;
        readSharedCache(QJsonDocument::fromJson(rig.cacheText(rig.me.userId)->toUtf8()), cache);
        cache.seqs[listId] = 9999;
        SharedTask ghost;
        ghost.id = QStringLiteral("ghost");
        ghost.listId = listId;
        cache.tasks[listId].insert(ghost.id, ghost);
        rig.storage.saveSharedCache(rig.me.userId, encodeSharedCache(cache));
        SharedListState fresh(rig.api, rig.storage);
        QCoro::waitFor(fresh.bindOwner(rig.me.userId));
        QCOMPARE(fresh.taskMap(listId)->size(), 3);
        QCoro::waitFor(fresh.refreshList(listId));
        QCOMPARE(fresh.taskMap(listId)->keys(), (QStringList{QStringLiteral("keep"), QStringLiteral("new")}));
    }

    // A member wrote so many tasks within the service's bounds that the whole list is larger than any reply the
    // device reads: the device asks for no more than it keeps, shows that part and says so, and a held task
    // deleted makes room for the next one at the next pull.
    void aListFilledPastWhatTheDeviceKeepsStillReads()
    {
        StateRig rig;
        const QString listId = rig.createList();
        fillList(rig.fixture, listId, rig.other.userId, 9200); // some 36 MB of tasks
        rig.bind(rig.me);
        rig.refresh();

        QVERIFY2(!rig.state.error(), qPrintable(rig.state.error().value_or(QString())));
        QVERIFY(!rig.state.readFailure(listId));
        QStringList held = rig.taskIds(listId);
        QCOMPARE(held.size(), RecordLimits::kSharedTasksPerList);
        QCOMPARE(held.constFirst(), QStringLiteral("fill-8700")); // the latest written
        QCOMPARE(held.constLast(), QStringLiteral("fill-9199"));
        QVERIFY(rig.state.heldInPart(listId));
        const QByteArray reply = rig.fixture.service().requests(kPull).constLast().body;
        QCOMPARE(QJsonDocument::fromJson(reply).object().value(u"limit").toInt(), RecordLimits::kSharedTasksPerList);

        rig.fixture.post(QStringLiteral("/shared/task/delete"), body({{"id", "fill-9199"}}), rig.other.token);
        rig.refresh();
        held = rig.taskIds(listId);
        QCOMPARE(held.size(), RecordLimits::kSharedTasksPerList);
        QCOMPARE(held.constFirst(), QStringLiteral("fill-8699"));
        QVERIFY(!held.contains(QStringLiteral("fill-9199")));
        QCOMPARE(rig.pulls().constLast(), (std::pair<QString, qint64>(listId, 0)));

        // A later start pulls it whole as well: the list is known from nothing on. So is a list an earlier build
        // cached with more tasks than the device keeps.
        SharedListState later(rig.api, rig.storage);
        QCoro::waitFor(later.bindOwner(rig.me.userId));
        QCOMPARE(later.storedSeq(listId), 0);
        SharedListCache cache;
        readSharedCache(QJsonDocument::fromJson(rig.cacheText(rig.me.userId)->toUtf8()), cache);
        cache.seqs[listId] = 9999;
        for (int i = 0; i < 100; ++i) {
            SharedTask extra;
            extra.id = QStringLiteral("old-%1").arg(i);
            extra.listId = listId;
            extra.title = QStringLiteral("旧的");
            cache.tasks[listId].insert(extra.id, extra);
        }
        rig.storage.saveSharedCache(rig.me.userId, encodeSharedCache(cache));
        SharedListState earlier(rig.api, rig.storage);
        QCoro::waitFor(earlier.bindOwner(rig.me.userId));
        QCOMPARE(earlier.taskMap(listId)->size(), RecordLimits::kSharedTasksPerList);
        QCOMPARE(earlier.storedSeq(listId), 0);
    }

    // A list whose pull cannot be read is said so, not taken for an empty one; the other lists are pulled.
    void aListThatCannotBeReadIsSaidSo()
    {
        StateRig rig;
        const QString broken = rig.createList(QStringLiteral("坏的"));
        const QString fine = rig.createList(QStringLiteral("好的"));
        rig.addTask(rig.other, broken, QStringLiteral("b"));
        rig.addTask(rig.other, fine, QStringLiteral("f"));
        rig.bind(rig.me);
        rig.fixture.service().injectFaults(kPull, 1, InjectedFault::reply(200, "{\"list\":"));
        rig.refresh();

        QCOMPARE(rig.state.readFailure(broken), QStringLiteral("服务器无响应（200）"));
        QVERIFY(!rig.state.taskMap(broken));
        QVERIFY(!rig.state.readFailure(fine));
        QCOMPARE(rig.taskIds(fine), QStringList{QStringLiteral("f")});
        QCOMPARE(rig.state.error(), QStringLiteral("服务器无响应（200）"));

        rig.refresh();
        QVERIFY(!rig.state.readFailure(broken));
        QCOMPARE(rig.taskIds(broken), QStringList{QStringLiteral("b")});
        QVERIFY(!rig.state.error());
    }

    // Others can write past what the device shows through the service's API (or a service of another
    // version): those lists, members, names and tasks are set aside, told once, and never reach the cache.
    void othersWritingPastTheTableIsSetAsideAndToldOnce()
    {
        StateRig rig;
        rig.bind(rig.me);
        const QString longName(RecordLimits::kNameChars + 1, u'名');
        QJsonArray lists{listJson(QStringLiteral("titled"), QString(RecordLimits::kTitleChars + 1, u'长'), 1, "甲")};
        for (int i = 0; i <= RecordLimits::kSharedLists; ++i) {
            lists.append(listJson(QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("清单"),
                                  i == 0 ? RecordLimits::kMembers + 1 : 1, i == 0 ? longName : QStringLiteral("甲")));
        }
        QJsonArray tasks;
        for (int i = 0; i < RecordLimits::kSharedTasksPerList + 3; ++i) {
            QJsonObject task{{QStringLiteral("id"), QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'))},
                             {QStringLiteral("listId"), "l00"},
                             {QStringLiteral("title"), i == 0 ? QString(RecordLimits::kTitleChars + 1, u'长') : "买菜"},
                             {QStringLiteral("seq"), i + 1}};
            if (i == 1)
                task.insert(QStringLiteral("note"), QString(RecordLimits::kNoteChars + 1, u'字'));
            tasks.append(task);
        }
        const auto overview = [&] {
            rig.fixture.service().injectFaults(QStringLiteral("/shared/lists"), 1,
                                               sharedReply({{QStringLiteral("lists"), lists}}));
        };
        overview();
        for (int i = 0; i < RecordLimits::kSharedLists; ++i) {
            QJsonObject reply{{QStringLiteral("list"), lists.at(i + 1)}, {QStringLiteral("seq"), 7}};
            if (i == 0) {
                reply.insert(QStringLiteral("tasks"), tasks);
                reply.insert(QStringLiteral("people"), QJsonObject{{QStringLiteral("x"), longName}});
            }
            rig.fixture.service().injectFaults(kPull, 1, sharedReply(reply));
        }
        rig.refresh();

        QVERIFY(!rig.state.error());
        QCOMPARE(rig.state.lists().size(), RecordLimits::kSharedLists);
        QCOMPARE(rig.state.lists().constFirst().id, QStringLiteral("l00"));
        QCOMPARE(rig.state.lists().constLast().id, QStringLiteral("l49"));
        const SharedList first = rig.state.lists().constFirst();
        QCOMPARE(first.members.size(), RecordLimits::kMembers);
        QCOMPARE(first.members.constFirst().name, SharedMember().name);
        const QStringList shown = rig.taskIds(QStringLiteral("l00"));
        QCOMPARE(shown.size(), RecordLimits::kSharedTasksPerList);
        QCOMPARE(shown.constFirst(), QStringLiteral("t0002"));
        const QString lastShown =
            QStringLiteral("t%1").arg(RecordLimits::kSharedTasksPerList + 1, 4, 10, QLatin1Char('0'));
        QCOMPARE(shown.constLast(), lastShown);
        QVERIFY(!rig.state.people().contains(QStringLiteral("x")));
        // The title, the 51st list, a member, a name, two tasks past the table, one past the list's count
        // and a person's name.
        QCOMPARE(rig.state.setAsideNotice(), QStringLiteral("共享清单里有 8 项内容超出本机能显示的范围，未显示"));
        SharedListState again(rig.api, rig.storage);
        QCoro::waitFor(again.bindOwner(rig.me.userId));
        QCOMPARE(again.taskMap(QStringLiteral("l00"))->size(), RecordLimits::kSharedTasksPerList);
        QCOMPARE(again.lists().size(), RecordLimits::kSharedLists);

        rig.state.clearSetAsideNotice();
        overview();
        // No list moved; the one held in part is pulled whole again, and nothing is news.
        rig.fixture.service().injectFaults(
            kPull, 1,
            sharedReply(
                {{QStringLiteral("list"), lists.at(1)}, {QStringLiteral("seq"), 7}, {QStringLiteral("tasks"), tasks}}));
        const qsizetype pulls = rig.fixture.service().requests(kPull).size();
        rig.refresh();
        QCOMPARE(rig.fixture.service().requests(kPull).size(), pulls + 1);
        QCOMPARE(rig.pulls().constLast(), (std::pair<QString, qint64>(QStringLiteral("l00"), 0)));
        QVERIFY(!rig.state.setAsideNotice());
        QVERIFY(!rig.state.error());
        QCOMPARE(rig.state.lists().size(), RecordLimits::kSharedLists);
    }

    // A task the user writes is weighed before it is sent, as the tasks others write are when they come: a list
    // that shows as many tasks as the device shows refuses the next with a word, and the service never hears of
    // it (it would reach every other member and stay hidden from its author).
    void aTaskForAFullListIsRefusedBeforeItIsSent()
    {
        StateRig rig;
        const QString listId = rig.createList();
        for (int i = 0; i < RecordLimits::kSharedTasksPerList; ++i)
            rig.addTask(rig.other, listId, QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));
        rig.bind(rig.me);
        rig.refresh();
        QCOMPARE(rig.taskIds(listId).size(), RecordLimits::kSharedTasksPerList);
        const qsizetype sent = rig.fixture.service().requests(QStringLiteral("/shared/task/create")).size();

        const TaskResult<SharedTask> added = runTask(rig.state.addTask(listId, QStringLiteral("再买点水果"), std::nullopt));
        QCOMPARE(added.error, std::optional<QString>(QStringLiteral("清单已有 500 条事项，达到上限，删除一些再添加")));
        QCOMPARE(rig.fixture.service().requests(QStringLiteral("/shared/task/create")).size(), sent);
        QCOMPARE(rig.taskIds(listId).size(), RecordLimits::kSharedTasksPerList);
        QVERIFY(!rig.state.setAsideNotice());

        // Once one is deleted there is room again.
        QVERIFY(runTask(rig.state.deleteTask(rig.state.taskMap(listId)->first())).ok());
        QVERIFY(runTask(rig.state.addTask(listId, QStringLiteral("再买点水果"), std::nullopt)).ok());
        QCOMPARE(rig.taskIds(listId).size(), RecordLimits::kSharedTasksPerList);
    }

    void queuedTicksReplayInOrderAndStopAtANetworkFailure()
    {
        StateRig rig;
        const QString listId = rig.createList();
        for (const char* id : {"t1", "t2", "t3"})
            rig.addTask(rig.other, listId, QString::fromLatin1(id));
        rig.storage.saveSharedPending(rig.me.userId, u'[' + tick("t1", listId, true) + u',' + tick("t2", listId, true) +
                                                         u',' + tick("t3", listId, true) + u']');
        rig.bind(rig.me);
        rig.fixture.service().injectFaults(kDoneSharedListState, 1, InjectedFault::delayed(std::chrono::milliseconds(0)));
        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        rig.refresh();

        QCOMPARE(rig.state.pending().size(), 2);
        QCOMPARE(rig.state.pending()[0].taskId, QStringLiteral("t2"));
        QCOMPARE(rig.state.pending()[1].taskId, QStringLiteral("t3"));
        QVERIFY(rig.queueText(rig.me.userId)->indexOf(u"t2") < rig.queueText(rig.me.userId)->indexOf(u"t3"));
        QVERIFY(!rig.queueText(rig.me.userId)->contains(u"t1"));
        // The replay never fails the refresh; the ticks not yet accepted stay shown over the pulled tasks.
        QVERIFY(!rig.state.error());
        QVERIFY(rig.state.taskMap(listId)->value(QStringLiteral("t3")).isDone());
        const auto served = rig.fixture.post(kPull, body({{"listId", listId}, {"since", 0}}), rig.me.token);
        for (const QJsonValue& task : served.json[u"tasks"].toArray())
            QCOMPARE(task[u"doneAt"].isNull(), task[u"id"].toString() != u"t1");
        QCOMPARE(rig.fixture.service().requests(kDoneSharedListState).size(), 4);
        QVERIFY(!rig.state.pendingError());

        rig.refresh();
        QVERIFY(rig.state.pending().isEmpty());
        for (const char* id : {"t1", "t2", "t3"})
            QVERIFY(rig.state.taskMap(listId)->value(QString::fromLatin1(id)).isDone());
    }

    // A tick kept while the service is down goes out on the state's own timer once the service is back,
    // without a refresh or a pull; the wait doubles while it stays down and nothing is left running after.
    void queuedTickIsSentWhenTheServiceComesBack()
    {
        StateRig rig;
        const QString listId = rig.listWithOneTaskShown();
        QCOMPARE(rig.timers.pendingCount(), 0);
        const auto doneRequests = [&rig] { return rig.fixture.service().requests(kDoneSharedListState).size(); };

        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        const SharedTask task = rig.state.taskMap(listId)->value(QStringLiteral("t"));
        QVERIFY(waitShared(rig.state.setDone(task, true)).value);
        QCOMPARE(rig.state.pending().size(), 1);
        QCOMPARE(rig.timers.pendingCount(), 1);

        // Still down at the first retry (5 s): the tick stays, the next try waits 10 s.
        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        rig.timers.advance(SharedListState::kFirstRetry);
        QTRY_COMPARE(doneRequests(), 6);
        QTRY_COMPARE(rig.timers.pendingCount(), 1);
        QCOMPARE(rig.state.pending().size(), 1);
        rig.timers.advance(2 * SharedListState::kFirstRetry - std::chrono::milliseconds(1));
        QTest::qWait(50);
        QCOMPARE(doneRequests(), 6);

        // Back: the next retry sends it, saves the empty queue and tells the screens.
        QSignalSpy notified(&rig.state, &SharedListState::changed);
        rig.timers.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(rig.state.pending().isEmpty());
        QTRY_VERIFY(!notified.isEmpty());
        QCOMPARE(doneRequests(), 7);
        QCOMPARE(*rig.queueText(rig.me.userId), QStringLiteral("[]"));
        QCOMPARE(rig.timers.pendingCount(), 0);
        const auto served = rig.fixture.post(kPull, body({{"listId", listId}, {"since", 0}}), rig.other.token);
        QVERIFY(!served.json[u"tasks"].toArray().first()[u"doneAt"].isNull());

        // A queue found at binding is retried as well; detaching stops the timer.
        rig.storage.saveSharedPending(rig.me.userId, u'[' + tick("t", listId, false) + u']');
        SharedListState fresh(rig.api, rig.storage, &rig.timers);
        QCoro::waitFor(fresh.bindOwner(rig.me.userId));
        QCOMPARE(rig.timers.pendingCount(), 1);
        QCoro::waitFor(fresh.detach());
        QCOMPARE(rig.timers.pendingCount(), 0);
    }

    // A tick queued while the service is down whose write failed is not lost: the central state tells of it
    // once, tries it again, and writes it before the program ends; the tick itself shows at once.
    void aQueuedTickWhoseWriteFailedIsWrittenLater()
    {
        StateRig rig;
        const QString listId = rig.listWithOneTaskShown();
        AppState central(rig.storage);
        rig.state.watchSave = central.valueSaveWatch();
        QSignalSpy told(&central, &AppState::saveFailed);

        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        rig.failing.failingKeys.insert(u"shared_pending_v1:" + rig.me.userId);
        const SharedTask task = rig.state.taskMap(listId)->value(QStringLiteral("t"));
        QVERIFY(waitShared(rig.state.setDone(task, true)).value);
        QCOMPARE(rig.state.pending().size(), 1);
        QCOMPARE(told.count(), 1);
        QVERIFY(central.savesOwed());
        QVERIFY(!rig.queueText(rig.me.userId).value_or(QString()).contains(u"\"taskId\":\"t\""));

        rig.failing.failingKeys.clear();
        QVERIFY(QCoro::waitFor(central.flushSaves(std::chrono::seconds(5))));
        QVERIFY(!central.savesOwed());
        QVERIFY(rig.queueText(rig.me.userId).value_or(QString()).contains(u"\"taskId\":\"t\""));
    }

    // A tick's queue save that failed, then the other member on this device, whose own saves land: the retry
    // still writes my queue, and leaves theirs as they saved it.
    void aFailedQueueSaveStaysWithItsOwnerAcrossAnAccountSwitch()
    {
        StateRig rig;
        const QString listId = rig.listWithOneTaskShown();
        AppState central(rig.storage);
        rig.state.watchSave = central.valueSaveWatch();
        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        rig.failing.failingKeys.insert(u"shared_pending_v1:" + rig.me.userId);
        const SharedTask task = rig.state.taskMap(listId)->value(QStringLiteral("t"));
        QVERIFY(waitShared(rig.state.setDone(task, true)).value);
        QVERIFY(central.savesOwed());
        rig.failing.failingKeys.clear();

        rig.token = rig.other.token;
        rig.bind(rig.other);
        rig.refresh();
        QCOMPARE(rig.taskIds(listId), QStringList{QStringLiteral("t")});
        QVERIFY(central.savesOwed());
        const std::optional<QString> othersQueue = rig.queueText(rig.other.userId);
        QVERIFY(othersQueue);

        QVERIFY(QCoro::waitFor(central.flushSaves(std::chrono::seconds(5))));
        QVERIFY(rig.queueText(rig.me.userId).value_or(QString()).contains(u"\"taskId\":\"t\""));
        QCOMPARE(rig.queueText(rig.other.userId), othersQueue);
    }

    void pullKeepsQueuedTicksVisible()
    {
        StateRig rig;
        const QString listId = rig.createList();
        rig.addTask(rig.other, listId, QStringLiteral("t"));
        rig.storage.saveSharedPending(rig.me.userId, u'[' + tick("t", listId, true) + u']');
        rig.bind(rig.me);
        rig.fixture.service().injectFaults(kDoneSharedListState, 3, InjectedFault::reply(503));
        QCoro::waitFor(rig.state.refreshList(listId)); // the replay fails, the pull still runs
        const SharedTask shown = rig.state.taskMap(listId)->value(QStringLiteral("t"));
        QVERIFY(shown.isDone());
        QCOMPARE(shown.doneBy, rig.me.userId);
        QCOMPARE(rig.state.pending().size(), 1);
    }

    void refusedTickIsDroppedWithAMessage()
    {
        StateRig rig;
        const QString listId = rig.listWithOneTaskShown();
        rig.fixture.post(QStringLiteral("/shared/task/delete"), body({{"id", "t"}}), rig.other.token);
        rig.storage.saveSharedPending(rig.me.userId, u'[' + tick("t", listId, true) + u']');
        SharedListState state(rig.api, rig.storage);
        QCoro::waitFor(state.bindOwner(rig.me.userId));
        QCOMPARE(state.taskMap(listId)->size(), 1);
        QCoro::waitFor(state.refresh());
        QVERIFY(state.pending().isEmpty());
        QCOMPARE(*state.pendingError(), QStringLiteral("有离线勾选没能提交：这条事项不存在或已删除"));
        QVERIFY(state.taskMap(listId)->isEmpty());
        QSignalSpy notified(&state, &SharedListState::changed);
        state.clearPendingError();
        state.clearPendingError();
        QCOMPARE(notified.size(), 1);
    }

    void listsGoneFromTheOverviewOrRefusedAreDropped()
    {
        StateRig rig;
        const QString kept = rig.createList(QStringLiteral("留下"));
        const QString left = rig.createList(QStringLiteral("要退出"));
        rig.bind(rig.me);
        rig.refresh();
        rig.fixture.post(QStringLiteral("/shared/leave"), body({{"listId", left}}), rig.me.token);
        rig.refresh();
        QCOMPARE(rig.state.lists().size(), 1);
        QVERIFY(!rig.state.taskMap(left) && !rig.state.storedSeq(left));

        rig.fixture.post(QStringLiteral("/shared/transfer"), body({{"listId", kept}, {"userId", rig.other.userId}}),
                         rig.me.token);
        rig.fixture.post(QStringLiteral("/shared/kick"), body({{"listId", kept}, {"userId", rig.me.userId}}),
                         rig.other.token);
        QCoro::waitFor(rig.state.refreshList(kept));
        QVERIFY(rig.state.lists().isEmpty());
        QCOMPARE(*rig.state.error(), QStringLiteral("你已不在这张清单里"));
    }

    void secondRefreshWhileOneRunsReturnsAtOnce()
    {
        StateRig rig;
        rig.createList();
        rig.bind(rig.me);
        rig.fixture.service().injectFaults(QStringLiteral("/shared/lists"), 1,
                                           InjectedFault::delayed(std::chrono::milliseconds(200)));
        QCoro::Task<void> running = rig.state.refresh();
        QVERIFY(rig.state.loading());
        QSignalSpy notified(&rig.state, &SharedListState::changed);
        QCoro::waitFor(rig.state.refresh(true));
        QCOMPARE(notified.size(), 0);
        QCoro::waitFor(std::move(running));
        QVERIFY(rig.state.loaded());
        QVERIFY(!rig.state.loading());
    }

    void ownerSwitchDuringASlowRefreshLeavesTheNewOwnerUntouched()
    {
        StateRig rig;
        const QString mine = rig.createList(QStringLiteral("我的"));
        rig.addTask(rig.other, mine, QStringLiteral("t"));
        rig.bind(rig.me);
        rig.refresh();
        rig.storage.saveSharedPending(rig.me.userId, u'[' + tick("t", mine, true) + u']');
        rig.bind(rig.other); // loads the other user's (empty) cache
        rig.bind(rig.me);
        QCOMPARE(rig.state.pending().size(), 1);
        const std::optional<QString> myCache = rig.cacheText(rig.me.userId);
        const std::optional<QString> myQueue = rig.queueText(rig.me.userId);

        const QString theirsCache = QStringLiteral(R"({"lists":[{"id":"x","title":"别人的"}],"tasks":{},"seqs":{},"people":{},"maxLists":5})");
        const QString theirsQueue = u'[' + tick("y", "x", false) + u']';
        rig.storage.saveSharedCache(rig.other.userId, theirsCache);
        rig.storage.saveSharedPending(rig.other.userId, theirsQueue);

        // Both the queued tick and the overview come back slowly; the account changes meanwhile.
        rig.fixture.service().injectFaults(kDoneSharedListState, 1, InjectedFault::delayed(std::chrono::milliseconds(300)));
        rig.fixture.service().injectFaults(QStringLiteral("/shared/lists"), 1,
                                           InjectedFault::delayed(std::chrono::milliseconds(300)));
        QCoro::Task<void> running = rig.state.refresh();
        rig.token = rig.other.token;
        QCoro::waitFor(rig.state.bindOwner(rig.other.userId));
        QCoro::waitFor(std::move(running));

        QCOMPARE(rig.state.owner(), rig.other.userId);
        QCOMPARE(rig.state.lists().size(), 1);
        QCOMPARE(rig.state.lists()[0].id, QStringLiteral("x"));
        QCOMPARE(rig.state.pending().size(), 1);
        QCOMPARE(rig.state.pending()[0].taskId, QStringLiteral("y"));
        QVERIFY(!rig.state.taskMap(mine));
        QVERIFY(!rig.state.loading());
        QVERIFY(!rig.state.error());
        QCOMPARE(rig.cacheText(rig.other.userId), theirsCache);
        QCOMPARE(rig.queueText(rig.other.userId), theirsQueue);
        QCOMPARE(rig.cacheText(rig.me.userId), myCache);
        QCOMPARE(rig.queueText(rig.me.userId), myQueue);

        // The previous owner's replay still waiting at the switch does not hold back the new owner's retries.
        QCOMPARE(rig.timers.pendingCount(), 1);
        const qsizetype sent = rig.fixture.service().requests(kDoneSharedListState).size();
        rig.timers.advance(SharedListState::kFirstRetry);
        QTRY_COMPARE(rig.fixture.service().requests(kDoneSharedListState).size(), sent + 1);
        QTRY_VERIFY(rig.state.pending().isEmpty()); // the service knows no task "y": refused, dropped
    }
};

PLINDO_TEST(TstSharedListState)
#include "tst_shared_list_state.moc"
