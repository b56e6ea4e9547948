/*
 * Checks that writes to a shared list succeed while other accounts keep pushing records to the
 * same service. Three SyncPusher objects each keep one request under way, driven by the Qt event
 * loop, while the test creates and completes tasks for two members of a list. The pushers have to
 * be running before the first shared write and idle before their counts are read. Refused shared
 * writes are collected on the way and judged together at the end.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

// Pushes a fresh record for one account again and again, each as soon as the last one is answered, so that
// the service's record writer commits on its own connection all the while.
class SyncPusher final : public QObject {
public:
    SyncPusher(QString baseUrl, QString token) : m_baseUrl(std::move(baseUrl)), m_token(std::move(token)) {}

    void start() { pushNext(); }
    // Doesn't abort the request under way. Its answer is still counted, and the next pushNext()
    // then returns without sending, so wait for idle() before reading the final counts.
    void stop() { m_stopped = true; }
    int accepted() const { return m_accepted; }
    int failed() const { return m_failed; }
    bool idle() const { return m_inFlight == nullptr; }

private:
    // Sends one record and returns at once; the finished handler calls it again. There is never
    // more than one request per pusher, and progress depends on the event loop of this thread
    // running.
    void pushNext()
    {
        if (m_stopped) {
            return;
        }
        ++m_sent;
        // The counter gives each push a new id, rec-1, rec-2 and so on, so a push adds a record
        // instead of updating an earlier one. Pushers share these ids but send them with the
        // tokens of different accounts.
        const QString id = QStringLiteral("rec-%1").arg(m_sent);
        const QJsonObject record{{QStringLiteral("id"), id},
                                 {QStringLiteral("entity"), QStringLiteral("item")},
                                 {QStringLiteral("data"), QJsonObject{{QStringLiteral("title"), id}}},
                                 {QStringLiteral("updatedAt"), QStringLiteral("2024-05-01T10:00:00Z")},
                                 {QStringLiteral("deleted"), false}};
        QNetworkRequest request(QUrl(m_baseUrl + QStringLiteral("/sync/push")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("records"), QJsonArray{record}}}).toJson(QJsonDocument::Compact);
        m_inFlight = m_network.post(request, body);
        connect(m_inFlight, &QNetworkReply::finished, this, [this] {
            QNetworkReply* reply = m_inFlight;
            // Has to be cleared before pushNext() stores the next reply here; clearing it
            // afterwards would lose that reply and make the pusher look idle. The reply is
            // released with deleteLater() because this code runs inside its own signal.
            m_inFlight = nullptr;
            reply->deleteLater();
            const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
            // A successful reply alone isn't enough: the service must also list exactly one
            // accepted record. A push answered without error but with an empty list counts as
            // failed.
            if (reply->error() == QNetworkReply::NoError && json[u"accepted"].toArray().size() == 1) {
                ++m_accepted;
            } else {
                ++m_failed;
            }
            pushNext();
        });
    }

    QString m_baseUrl;
    QString m_token;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_inFlight;
    int m_sent = 0;
    int m_accepted = 0;
    int m_failed = 0;
    bool m_stopped = false;
};

} // namespace

// The service writes from two connections: record pushes through the writer's own, everything else through
// the main one. Neither may make the other's writes fail.
class TstConcurrentWriters : public QObject {
    Q_OBJECT
private slots:
    void sharedListWritesHoldWhileOtherAccountsSync()
    {
        LocalServiceFixture fixture;
        const auto owner = fixture.registerPhoneAccount();
        const auto member = fixture.registerPhoneAccount();
        // Declared after the fixture, so that the pushers are destroyed before it, also when a
        // failed check leaves the test early.
        std::vector<std::unique_ptr<SyncPusher>> pushers;
        for (int i = 0; i < 3; ++i) {
            const auto syncing = fixture.registerPhoneAccount();
            pushers.push_back(std::make_unique<SyncPusher>(fixture.baseUrl(), syncing.token));
            pushers.back()->start();
        }
        // Waits, with the event loop running, until each pusher has had a record accepted. The
        // shared writes thus start while the pushing is already going on.
        QTRY_VERIFY(std::all_of(pushers.begin(), pushers.end(), [](const auto& p) { return p->accepted() > 0; }));

        const QJsonObject list =
            fixture.post(QStringLiteral("/shared/create"), QJsonObject{{QStringLiteral("title"), QStringLiteral("家里")}},
                         owner.token)
                .json[u"list"]
                .toObject();
        const QString listId = list[u"id"].toString();
        QVERIFY(!listId.isEmpty());
        QCOMPARE(fixture
                     .post(QStringLiteral("/shared/join"),
                           QJsonObject{{QStringLiteral("inviteCode"), list[u"inviteCode"].toString()}}, member.token)
                     .status,
                 200);

        // A failed QtTest check returns from the test at once, so refusals are gathered here
        // instead, and the final message can list every one with its status and body.
        QStringList refused;
        constexpr int kTasks = 40;
        for (int i = 0; i < kTasks; ++i) {
            // Even tasks go to the owner and odd ones to the member, 20 each, so both accounts
            // write to the same list.
            const auto& who = i % 2 == 0 ? owner : member;
            const QString taskId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const auto created = fixture.post(QStringLiteral("/shared/task/create"),
                                              QJsonObject{{QStringLiteral("id"), taskId},
                                                          {QStringLiteral("listId"), listId},
                                                          {QStringLiteral("title"), QStringLiteral("任务%1").arg(i)}},
                                              who.token);
            if (created.status != 200) {
                refused.append(QStringLiteral("create %1: %2 %3").arg(i).arg(created.status).arg(created.body));
                // A task that was never created can't be completed; going on would add a second
                // refusal with the same cause.
                continue;
            }
            const auto done = fixture.post(QStringLiteral("/shared/task/done"),
                                           QJsonObject{{QStringLiteral("id"), taskId}, {QStringLiteral("done"), true}},
                                           who.token);
            if (done.status != 200) {
                refused.append(QStringLiteral("done %1: %2 %3").arg(i).arg(done.status).arg(done.body));
            }
        }
        for (const auto& pusher : pushers) {
            pusher->stop();
        }
        // The last answers have to be in before failed() is read, or a late failure would go
        // uncounted.
        QTRY_VERIFY(std::all_of(pushers.begin(), pushers.end(), [](const auto& p) { return p->idle(); }));

        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u'\n')));
        const auto pulled = fixture.post(QStringLiteral("/shared/pull"),
                                         QJsonObject{{QStringLiteral("listId"), listId}, {QStringLiteral("since"), 0}},
                                         owner.token);
        // Pulling since 0 asks for the whole list, so the number of tasks confirms that the
        // creations answered with 200 were really stored.
        QCOMPARE(pulled.json[u"tasks"].toArray().size(), kTasks);
        for (const auto& pusher : pushers) {
            QCOMPARE(pusher->failed(), 0);
            QVERIFY(pusher->accepted() > 1); // the pushes really ran beside the shared writes
        }
    }
};

PLINDO_TEST(TstConcurrentWriters)
#include "tst_concurrent_writers.moc"
