/*
 * Talks to a running service over HTTP and checks the limits it keeps around accounts, records,
 * pages, files and addresses. Each test builds its own fixture or LocalService, so no account or
 * setting carries over to another. Requests go through the fixture, except where the address, the
 * certificate or a hand-written header is the point; there the test uses its own network manager
 * or a raw socket. Replies are checked by status and JSON, and where it matters a later pull or
 * the files on disk show what was really kept.
 */
#include "fakes/local_service_fixture.h"
#include "raw_http.h"
#include "service_limits.h"
#include "test_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <qcoro/qcoronetworkreply.h>
#include <thread>

namespace {

const QString kPush = QStringLiteral("/sync/push");
const QString kPull = QStringLiteral("/sync/pull");

// Records made here share one update time and one entity and differ by id and data, so replies
// name them by keys such as "item:small".
QJsonObject wire(const QString& id, const QJsonObject& data = {{QStringLiteral("title"), QStringLiteral("买菜")}})
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("entity"), QStringLiteral("item")},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("updatedAt"), QStringLiteral("2025-03-01T08:00:00.000Z")},
                       {QStringLiteral("deleted"), false}};
}

QJsonObject records(const QJsonArray& list)
{
    return QJsonObject{{QStringLiteral("records"), list}};
}

// Mode 0700 for a folder and 0600 for a file; without the execute bit the owner could not enter
// the folder.
QFileDevice::Permissions ownerOnly(bool folder)
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder) {
        permissions |= QFileDevice::ExeOwner;
    }
    return permissions;
}

// Only the bits QFile reports for owner, group and others (not the "user" duplicates).
QFileDevice::Permissions modeOf(const QString& path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

// The rest of the service's guards: file modes, a second writer, accounts without a phone, names and
// records that could not come back as sent, record and page sizes, links and TLS.
class TstServiceGuards : public QObject {
    Q_OBJECT
private slots:
    void dataFilesAreTheOwnersAlone()
    {
        LocalServiceFixture fixture;
        const QString db = fixture.dataDir() + QStringLiteral("/plindo-service.sqlite");
        // Registering makes the service write to its database, so that the write-ahead log and its
        // index exist when their modes are read.
        fixture.registerPhoneAccount();
        QCOMPARE(modeOf(fixture.dataDir()), ownerOnly(true));
        // SQLite's write-ahead log holds pages not yet moved into the main file, so it can contain
        // the same account data and needs the same mode.
        for (const QString& file : QStringList{db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QCOMPARE(modeOf(file), ownerOnly(false));
        }

        // Files an older build left readable to others are narrowed at the next start.
        QFile::setPermissions(db, ownerOnly(false) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // The database is now at 0644 and the folder at 0705. The restart has to bring both back
        // to owner-only, not just apply modes to files it creates.
        QFile::setPermissions(fixture.dataDir(), ownerOnly(true) | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QVERIFY(fixture.restart());
        QCOMPARE(modeOf(db), ownerOnly(false));
        QCOMPARE(modeOf(fixture.dataDir()), ownerOnly(true));
    }

    void uploadedPicturesAreTheOwnersAlone()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // The eight-byte PNG signature followed by filler; the upload is expected to succeed
        // without real image data behind it.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x');
        // The boundary is the single letter b. The line break before the closing "--b--" belongs
        // to the boundary and not to the picture.
        const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n" +
                                png + "\r\n--b--\r\n";
        QCOMPARE(fixture.send("POST", QStringLiteral("/me/avatar"), body, "multipart/form-data; boundary=b",
                              account.token)
                     .status,
                 200);
        const QString folder = fixture.dataDir() + QStringLiteral("/avatars");
        QCOMPARE(modeOf(folder), ownerOnly(true));
        const QStringList pictures = QDir(folder).entryList(QDir::Files);
        // One upload must leave exactly one file, so a temporary copy left behind would fail here
        // too.
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(modeOf(folder + u'/' + pictures.first()), ownerOnly(false));
    }

    // Another writer of the database file holds its lock for a moment: the push waits for it instead of
    // failing at once.
    void pushWaitsForAnotherWriter()
    {
        // The account is registered before the other writer starts, since registering needs the
        // write lock as well and would wait for it.
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        std::atomic<bool> locked = false;
        const QString file = fixture.dataDir() + QStringLiteral("/plindo-service.sqlite");
        // The file name is copied into the thread, but the flag is shared by reference, so the
        // thread has to be joined before this function returns.
        std::thread writer([&locked, file] {
            {
                // Qt allows a database connection to be used just in the thread that made it, so
                // it is opened and closed inside the thread under a name of its own.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-writer"));
                db.setDatabaseName(file);
                db.open();
                QSqlQuery query(db);
                // IMMEDIATE takes the write lock at once. A plain BEGIN would wait until the first
                // write to do so.
                query.exec(QStringLiteral("BEGIN IMMEDIATE"));
                query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS other_writer (x INTEGER)"));
                locked = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                query.exec(QStringLiteral("COMMIT"));
            }
            // The inner block has ended by now, so the database and query objects are gone;
            // removing a connection still in use makes Qt warn and leaves open queries unusable.
            QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
        });
        // The push must not start before the lock is taken, or it could finish without having met
        // it.
        while (!locked) {
            std::this_thread::yield();
        }
        QElapsedTimer timer;
        timer.start();
        const auto pushed = fixture.post(kPush, records({wire(QStringLiteral("a"))}), account.token);
        const qint64 waited = timer.elapsed();
        // Joined before the checks: a failing QCOMPARE returns at once, and destroying a thread
        // that is still joinable ends the whole process.
        writer.join();
        QCOMPARE(pushed.status, 200);
        QCOMPARE(pushed.json.value(QStringLiteral("accepted")).toArray().size(), 1);
        // The lock is held for 400 ms after the flag is set. The bound of 250 leaves 150 ms for
        // this thread to notice the flag and start the timer, and still shows that the push really
        // waited.
        QVERIFY2(waited >= 250, qPrintable(QString::number(waited)));
    }

    // Until a phone is bound the account may sign in, but not read or write its data.
    void accountsWithoutAPhoneCannotSync()
    {
        // registerAccount leaves the phone unbound, unlike the registerPhoneAccount used by the
        // other tests.
        LocalServiceFixture fixture;
        const auto account = fixture.registerAccount();
        // The four paths get the same body, so the refusal has to come from the state of the
        // account and not from what was sent.
        for (const QString& path : {kPull, kPush, QStringLiteral("/sync/purge"), QStringLiteral("/me/trash-settings")}) {
            const auto reply = fixture.post(path, records({}), account.token);
            QCOMPARE(reply.status, 403);
            QCOMPARE(reply.json.value(QStringLiteral("code")).toString(), QStringLiteral("phone_required"));
            QCOMPARE(reply.json.value(QStringLiteral("error")).toString(), QStringLiteral("请先绑定手机号"));
        }
    }

    void registrationChecksTheNickname_data()
    {
        // "stored" matters for accepted names alone; the refused rows leave it at its default and
        // are checked by error code and message instead.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("stored");
        // The emoji takes two UTF-16 units, so this name has a QString size of 21 but counts as 20
        // characters. A limit on size() would refuse it.
        QTest::addRow("twenty, emoji count once") << QString(QString(19, u'字') + QStringLiteral("😀")) << 200
                                                  << QJsonValue(QString(19, u'字') + QStringLiteral("😀"));
        QTest::addRow("twenty-one") << QString(21, u'a') << 400 << QJsonValue();
        QTest::addRow("five thousand") << QString(5000, u'a') << 400 << QJsonValue();
        // Accepted, but stored as no name. The reply must hold an explicit null: a missing key
        // would read as undefined, which does not equal null.
        QTest::addRow("blank is none") << QStringLiteral("   ") << 200 << QJsonValue(QJsonValue::Null);
    }
    void registrationChecksTheNickname()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QJsonValue, stored);
        // A fresh service for each row lets the same email register again.
        LocalServiceFixture fixture;
        const auto reply = fixture.post(QStringLiteral("/auth/register"),
                                        QJsonObject{{QStringLiteral("email"), QStringLiteral("n@example.com")},
                                                    {QStringLiteral("password"), QStringLiteral("secret-1")},
                                                    {QStringLiteral("displayName"), name}});
        QCOMPARE(reply.status, status);
        if (status == 200) {
            QCOMPARE(reply.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("displayName")), stored);
        } else {
            QCOMPARE(reply.json.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_display_name"));
            QCOMPARE(reply.json.value(QStringLiteral("error")).toString(), QStringLiteral("昵称需为 1-20 个字符"));
        }
    }

    // Names SQLite would change on the way in (a lone surrogate, a leading byte-order mark) are refused
    // one record at a time; names it keeps come back exactly.
    void recordNamesThatCannotComeBackAreRefused()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const QByteArray body = R"({"records":[)"
                                R"({"id":"a\ud800","entity":"item","data":{},"updatedAt":"2025-03-01T08:00:00Z"},)"
                                R"({"id":"\udc00b","entity":"item","data":{},"updatedAt":"2025-03-01T08:00:00Z"},)"
                                R"({"id":"\ufeffc","entity":"item","data":{},"updatedAt":"2025-03-01T08:00:00Z"},)"
                                R"({"id":"d","entity":"it\ud83dem","data":{},"updatedAt":"2025-03-01T08:00:00Z"},)"
                                R"({"id":"e\ufeff😀","entity":"item","data":{},"updatedAt":"2025-03-01T08:00:00Z"}]})";
        const auto pushed = fixture.postRaw(kPush, body, account.token);
        QCOMPARE(pushed.status, 200);
        // The fifth record has its byte-order mark in the middle and a complete surrogate pair, so
        // it is the one that gets through.
        QCOMPARE(pushed.json.value(QStringLiteral("accepted")).toArray(),
                 QJsonArray{QStringLiteral("item:e\ufeff😀")});
        const QJsonArray rejected = pushed.json.value(QStringLiteral("rejected")).toArray();
        QCOMPARE(rejected.size(), 4);
        // The four refusals cover a lone high surrogate, a lone low one, a leading byte-order
        // mark, and a bad entity with a good id. They are permanent, since sending the same name
        // again cannot help.
        for (const QJsonValue& rejection : rejected) {
            QVERIFY(!rejection[QStringLiteral("key")].toString().isEmpty());
            QCOMPARE(rejection[QStringLiteral("permanent")].toBool(), true);
            QCOMPARE(rejection[QStringLiteral("reason")].toString(), QStringLiteral("invalid"));
        }
        // Pulling without a cursor starts from the beginning, so a refused record that had been
        // stored after all would show up here.
        const QJsonArray pulled = fixture.post(kPull, {}, account.token).json.value(QStringLiteral("records")).toArray();
        QCOMPARE(pulled.size(), 1);
        QCOMPARE(pulled.first()[QStringLiteral("id")].toString(), QStringLiteral("e\ufeff😀"));
    }

    void oversizedRecordIsRefusedAlone()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // The note alone fills the limit, and {"note":""} adds 11 bytes around it, so the data is
        // 11 bytes too large.
        const QJsonObject huge{{QStringLiteral("note"), QString(ServiceLimits::kMaxRecordDataBytes, u'x')}};
        // The large record goes first, so the small one is accepted only if the refusal does not
        // end the handling of the push.
        const auto pushed =
            fixture.post(kPush, records({wire(QStringLiteral("big"), huge), wire(QStringLiteral("small"))}),
                         account.token);
        QCOMPARE(pushed.status, 200);
        QCOMPARE(pushed.json.value(QStringLiteral("accepted")).toArray(), QJsonArray{QStringLiteral("item:small")});
        const QJsonObject rejection = pushed.json.value(QStringLiteral("rejected")).toArray().first().toObject();
        QCOMPARE(rejection.value(QStringLiteral("key")).toString(), QStringLiteral("item:big"));
        QCOMPARE(rejection.value(QStringLiteral("permanent")).toBool(), true);
        QCOMPARE(rejection.value(QStringLiteral("reason")).toString(), QStringLiteral("too_large"));
    }

    // Pages end by bytes as well as by count; a record larger than a page still comes, alone.
    void pullPagesAreCutByBytes()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // Lowered for this service alone, so that nine small records are enough to fill several
        // pages.
        fixture.service().settings().maxPullPageBytes = 2000;
        QJsonArray list;
        for (int i = 0; i < 9; ++i) {
            // Four notes of 500 letters already make 2000 bytes without their envelopes, so at
            // most three small records fit a page. Record r4 is larger than a page by itself.
            const int size = i == 4 ? 5000 : 500;
            list.append(wire(QStringLiteral("r%1").arg(i), {{QStringLiteral("note"), QString(size, u'n')}}));
        }
        QCOMPARE(fixture.post(kPush, records(list), account.token).json.value(QStringLiteral("accepted")).toArray().size(),
                 9);
        QStringList seen;
        // Null at first, which asks for the first page; after that it carries the cursor of the
        // previous reply.
        QJsonValue cursor;
        QList<qsizetype> pageSizes;
        // The cap of 20 rounds ends the test even if the cursor stopped moving while more pages
        // were promised.
        for (int page = 0; page < 20; ++page) {
            const auto reply = fixture.post(kPull, {{QStringLiteral("since"), cursor}}, account.token);
            const QJsonArray got = reply.json.value(QStringLiteral("records")).toArray();
            pageSizes.append(got.size());
            // The size is measured on the compact JSON of the list. The exception for a single
            // record is what lets r4 through.
            QVERIFY(QJsonDocument(got).toJson(QJsonDocument::Compact).size() <= 2000 || got.size() == 1);
            for (const QJsonValue& record : got) {
                seen.append(record[QStringLiteral("id")].toString());
            }
            cursor = reply.json.value(QStringLiteral("cursor"));
            if (!reply.json.value(QStringLiteral("hasMore")).toBool()) {
                break;
            }
        }
        QCOMPARE(seen.size(), 9);
        // Nine in total and nine different ids together mean that no record was lost or sent twice
        // at a page border.
        QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()).size(), 9);
        // Eight small records at three to a page need three pages, and r4 needs one to itself, so
        // fewer than four would break the byte limit.
        QVERIFY(pageSizes.size() >= 4);
        QVERIFY(pageSizes.contains(1));
    }

    // The picture's link uses the address this client reached the service at.
    void avatarLinkFollowsTheAddressUsed()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n" +
                                QByteArray("\x89PNG\r\n\x1a\n", 8) + "xx\r\n--b--\r\n";
        fixture.send("POST", QStringLiteral("/me/avatar"), body, "multipart/form-data; boundary=b", account.token);

        // This request reaches the service by name, and the link in its reply has to start with
        // that same name and port.
        const QString viaName = QStringLiteral("http://localhost:%1").arg(fixture.service().port());
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(viaName + QStringLiteral("/me/profile")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + account.token.toLatin1());
        QPointer<QNetworkReply> reply = network.post(request, QByteArrayLiteral(R"({"displayName":"小林"})"));
        // Runs an event loop until the reply is finished; the network manager makes no progress
        // without one.
        QCoro::waitFor(qCoro(reply.data()).waitForFinished());
        const QJsonObject user = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("user")).toObject();
        reply->deleteLater();
        QVERIFY2(user.value(QStringLiteral("avatarUrl")).toString().startsWith(viaName + QStringLiteral("/avatar?id=")),
                 qPrintable(user.value(QStringLiteral("avatarUrl")).toString()));

        // A Host header that is not a plain host and port is not echoed back.
        RawHttp raw(fixture.service().port());
        // Sent over a raw socket because the Host value is deliberately not a legal host and port.
        // The Content-Length of 2 matches the empty object that follows.
        raw.send("POST /me/profile HTTP/1.1\r\nHost: evil.example/x?\r\nAuthorization: Bearer " + account.token.toLatin1() +
                 "\r\nContent-Length: 2\r\n\r\n{}");
        QVERIFY(raw.waitForReply());
        // Searches headers and body alike, so the bad host may not turn up in a link or anywhere
        // else in the reply.
        QVERIFY(!raw.received().contains("evil.example"));
    }

    void otherAddressesNeedTls()
    {
        QTemporaryDir dir;
        LocalService plain(LocalService::Options{dir.path(), PasswordHashCost::Fast});
        // Port 0 lets the system choose a free one, so the start cannot fail over a port in use;
        // the message check below confirms the reason.
        QVERIFY(!plain.start(0, QHostAddress(QHostAddress::AnyIPv4)));
        QVERIFY2(plain.errorString().contains(QStringLiteral("plain HTTP")), qPrintable(plain.errorString()));
        // The refusal comes before the data folder is touched: no database is left behind by a
        // service that did not start.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("plindo-service.sqlite"))));
    }

    void servesTlsWithACertificate()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        // Both are needed: the openssl program to make the certificate, and TLS support in Qt to
        // serve and check it.
        if (openssl.isEmpty() || !QSslSocket::supportsSsl()) {
            QSKIP("no openssl to make a certificate with");
        }
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        // Makes a self-signed certificate valid for one day, with a key that has no passphrase, so
        // nothing prompts for input. The common name is the loopback address, which the client
        // compares with the host it connects to.
        QCOMPARE(QProcess::execute(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                             key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                                             QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}),
                 0);
        LocalService::Options options{dir.path(), PasswordHashCost::Fast};
        options.tlsCertificateFile = cert;
        options.tlsKeyFile = key;
        LocalService service(options);
        QVERIFY2(service.start(), qPrintable(service.errorString()));
        QVERIFY(service.baseUrl().startsWith(QStringLiteral("https://")));

        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(service.baseUrl() + QStringLiteral("/auth/sms/send")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        // The certificate is its own issuer, so it becomes the sole authority for this request.
        // The handshake is then verified in full, with no TLS errors ignored, and the process-wide
        // defaults stay as they were.
        trust.setCaCertificates(QSslCertificate::fromPath(cert));
        request.setSslConfiguration(trust);
        QPointer<QNetworkReply> reply = network.post(request, QByteArrayLiteral(R"({"phone":"13800001234"})"));
        // The timeout keeps a handshake that hangs from blocking the whole run.
        QCoro::waitFor(qCoro(reply.data()).waitForFinished(std::chrono::seconds(10)));
        // Without a completed HTTP exchange the attribute is unset and converts to 0, so a failed
        // handshake fails here as well.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
};

PLINDO_TEST(TstServiceGuards)
#include "tst_service_guards.moc"
