#include "fakes/local_service_fixture.h"
#include "raw_http.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

const QDateTime kNow = QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC);

QByteArray wireSyncGroupCommit(const char* id, const char* updatedAt, bool deleted = false)
{
    return QByteArray("{\"id\":\"") + id + "\",\"entity\":\"item\",\"data\":{\"title\":\"" + id +
           "\"},\"updatedAt\":\"" + updatedAt + (deleted ? "\",\"deleted\":true}" : "\",\"deleted\":false}");
}

struct Change {
    QByteArray path;
    QByteArray body;
};

// Pushes and a purge that depend on each other: the same record pushed newer, older and deleted at the
// same instant, a repeat of a held copy, a purge and a push of the purged key.
QList<Change> changes()
{
    const auto push = [](std::initializer_list<QByteArray> records) {
        QByteArray body = "{\"records\":[";
        bool first = true;
        for (const QByteArray& record : records) {
            body += (first ? "" : ",") + record;
            first = false;
        }
        return Change{"/sync/push", body + "]}"};
    };
    return {
        push({wireSyncGroupCommit("r1", "2024-05-01T10:00:00Z"), wireSyncGroupCommit("r2", "2024-05-01T10:00:00Z")}),
        push({wireSyncGroupCommit("r1", "2024-05-01T09:00:00Z"), wireSyncGroupCommit("r3", "2024-05-01T10:00:00Z")}),
        push({wireSyncGroupCommit("r1", "2024-05-01T10:00:00Z", true)}),
        push({wireSyncGroupCommit("r2", "2024-05-01T10:00:00Z"), wireSyncGroupCommit("r4", "2024-05-01T10:00:00Z")}),
        Change{"/sync/purge", "{\"records\":[{\"entity\":\"item\",\"id\":\"r3\"}]}"},
        push({wireSyncGroupCommit("r3", "2024-05-01T11:00:00Z")}),
    };
}

QByteArray bearer(const QString& token)
{
    return "Authorization: Bearer " + token.toUtf8() + "\r\n";
}

qsizetype changesReceived(LocalServiceFixture& fixture)
{
    return fixture.service().requests(QStringLiteral("/sync/push")).size() +
           fixture.service().requests(QStringLiteral("/sync/purge")).size();
}

QByteArray replyBody(const RawHttp& client)
{
    const QByteArray received = client.received();
    return received.mid(received.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TstSyncGroupCommit : public QObject {
    Q_OBJECT
private slots:
    // Changes that wait for the same commit get the verdicts and change numbers each would have got alone,
    // in the order they came in, and none is answered before that commit.
    void heldChangesAreAnsweredAsIfOneByOne()
    {
        QList<QByteArray> serialReplies;
        QByteArray serialPull;
        {
            LocalServiceFixture fixture;
            fixture.setClock([] { return kNow; });
            const auto account = fixture.registerPhoneAccount(QStringLiteral("13900000001"));
            for (const Change& change : changes()) {
                RawHttp client(fixture.service().port());
                client.send(RawHttp::post(change.path, change.body, bearer(account.token)));
                QVERIFY(client.waitForReply());
                QCOMPARE(client.status(), 200);
                serialReplies.append(replyBody(client));
            }
            serialPull = fixture.post(QStringLiteral("/sync/pull"), QJsonObject{}, account.token).body;
        }

        LocalServiceFixture fixture;
        fixture.setClock([] { return kNow; });
        const auto account = fixture.registerPhoneAccount(QStringLiteral("13900000001"));
        fixture.service().holdSyncWrites(true);
        std::vector<std::unique_ptr<RawHttp>> clients;
        for (const Change& change : changes()) {
            clients.push_back(std::make_unique<RawHttp>(fixture.service().port()));
            clients.back()->send(RawHttp::post(change.path, change.body, bearer(account.token)));
            // One at a time, so that the order they come in is the order above.
            QTRY_COMPARE(changesReceived(fixture), static_cast<qsizetype>(clients.size()));
        }
        QTest::qWait(50);
        for (const auto& client : clients) {
            QVERIFY(client->received().isEmpty()); // nothing is answered before its commit
        }
        fixture.service().holdSyncWrites(false);
        QList<QByteArray> groupedReplies;
        for (const auto& client : clients) {
            QVERIFY(client->waitForReply());
            QCOMPARE(client->status(), 200);
            groupedReplies.append(replyBody(*client));
        }
        QCOMPARE(groupedReplies, serialReplies);
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), QJsonObject{}, account.token).body, serialPull);

        // And those replies are the rules' own: r1's older copy is stale, its deletion at the same instant
        // wins, the purged r3 stays purged; one change number per stored change.
        const QJsonObject second = QJsonDocument::fromJson(groupedReplies.at(1)).object();
        QCOMPARE(second[QStringLiteral("accepted")].toArray(), QJsonArray{QStringLiteral("item:r3")});
        QCOMPARE(second[QStringLiteral("rejected")].toArray().first()[QStringLiteral("reason")].toString(),
                 QStringLiteral("stale"));
        QCOMPARE(QJsonDocument::fromJson(groupedReplies.at(2)).object()[QStringLiteral("accepted")].toArray(),
                 QJsonArray{QStringLiteral("item:r1")});
        QCOMPARE(QJsonDocument::fromJson(groupedReplies.at(4)).object()[QStringLiteral("purged")].toInt(), 1);
        QCOMPARE(QJsonDocument::fromJson(groupedReplies.at(5)).object()[QStringLiteral("purged")].toArray(),
                 QJsonArray{QStringLiteral("item:r3")});
        const QJsonObject pulled = QJsonDocument::fromJson(serialPull).object();
        QStringList order;
        for (const QJsonValue& record : pulled[QStringLiteral("records")].toArray()) {
            order.append(record[QStringLiteral("id")].toString());
        }
        QCOMPARE(order,
                 (QStringList{QStringLiteral("r2"), QStringLiteral("r1"), QStringLiteral("r4"), QStringLiteral("r3")}));
        QCOMPARE(pulled[QStringLiteral("cursor")].toInteger(), 6);
    }

    // An account deleted while its push waits for the writer keeps no records: the push comes after the
    // deletion, as a request with the account's token would.
    void pushAfterAnAccountDeletionStoresNothing()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        fixture.service().holdSyncWrites(true);
        RawHttp pusher(fixture.service().port());
        pusher.send(RawHttp::post("/sync/push", "{\"records\":[" + wireSyncGroupCommit("r1", "2024-05-01T10:00:00Z") + "]}",
                                  bearer(account.token)));
        QTRY_VERIFY(!fixture.service().requests(QStringLiteral("/sync/push")).isEmpty());
        QCOMPARE(fixture.post(QStringLiteral("/auth/account/delete"), QJsonObject{}, account.token).status, 200);
        fixture.service().holdSyncWrites(false);
        QVERIFY(pusher.waitForReply());
        QCOMPARE(pusher.status(), 401);

        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(fixture.dataDir() + QStringLiteral("/plindo-service.sqlite"));
            QVERIFY(db.open());
            QSqlQuery count(db);
            QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM records")));
            QVERIFY(count.next());
            QCOMPARE(count.value(0).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(connection);
    }
};

PLINDO_TEST(TstSyncGroupCommit)
#include "tst_sync_group_commit.moc"
