/*
 * Runs the update check against a local service and asserts what reaches the caller: an offered
 * entry, an empty answer or an error message. init() starts a new service and points the shared
 * UpdateService settings at it, so a slot that wants another address or time limit changes the
 * settings afterwards. Test data travels as app_manifest.json in the service's data folder,
 * through checkForUpdate(), and back out of waitUpdate() as a value, a thrown flag, a message and
 * a retryable flag. The last two slots skip the service and call the signature and entry functions
 * directly.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"
#include "update/update_service.h"
#include "update/update_signature.h"
#include "fakes/update_test_kit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kUrl = QStringLiteral("https://dl.example.com/plindo/norvane-1.19.0.zip");

// Goes through the entry's own text form, so a test can afterwards put in JSON values that
// UpdateInfo's fields cannot hold, such as a build given as text.
QJsonObject entryJson(const UpdateInfo& info)
{
    return QJsonDocument::fromJson(info.toJson().toUtf8()).object();
}

// The signature fits the entry as returned. A test that changes a field must sign again, unless a
// signature that no longer fits is its point. The default build 71 is one above 70, which the
// table below expects to be refused as not newer.
UpdateInfo goodEntry(qint64 build = 71)
{
    return UpdateTestKit::signedEntry(build, kUrl, packageBytes(2048));
}

// Takes a JSON value and not an object, so that a row can put a list where the entry belongs.
QByteArray manifestWith(const QJsonValue& windows)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("platforms"), QJsonObject{{QStringLiteral("windows"), windows}}},
                                     {QStringLiteral("channel"), QStringLiteral("stable")}})
        .toJson();
}

// Answers every request with a reply head and a body far larger than any manifest, then keeps the
// connection open: only a client that counts what arrives ends the check before its time limit. It runs on
// a thread of its own, so that it keeps writing while the client waits.
class EndlessReplyServer final {
public:
    // All set-up happens before the move to the thread. The server has no parent because Qt
    // refuses to move an object that has one, and the port is read here so that baseUrl() needs no
    // call across threads.
    EndlessReplyServer() : m_server(new QTcpServer)
    {
        m_server->listen(QHostAddress::LocalHost);
        // With the server as context object, this handler runs on the server's thread once it has
        // been moved there.
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [server = m_server] {
            // One signal can stand for several waiting connections, so the queue is emptied until
            // it gives null.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The head promises 209715200 bytes (200 MiB), but one write carries 3 MiB and
                    // a short JSON start. The body therefore stays unfinished, and a client that
                    // waits for its end gets nothing to parse.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 209715200\r\n\r\n{\"platforms\":\"" +
                                  QByteArray(3 * 1024 * 1024, 'x'));
                });
            }
        });
        m_port = m_server->serverPort();
        m_server->moveToThread(&m_thread);
        m_thread.start();
    }
    ~EndlessReplyServer()
    {
        // The server and the sockets it parents must be deleted on the thread they live on. The
        // blocking call needs that thread's event loop still running, so it comes before quit().
        // Run from the server's own thread it would deadlock.
        QMetaObject::invokeMethod(m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // Destroying a QThread that is still running aborts the program, so the end is awaited
        // here.
        m_thread.wait();
    }
    EndlessReplyServer(const EndlessReplyServer&) = delete;
    EndlessReplyServer& operator=(const EndlessReplyServer&) = delete;

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    QThread m_thread;
    // Owned by this object, but deleted on m_thread by the destructor.
    QTcpServer* m_server;
    quint16 m_port = 0;
};

} // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain slot, so rows do
// not share a service. The row without a manifest depends on that.
class TstUpdateCheck final : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServiceFixture> m_service;
    // The slots here use the kit's static helpers; the object itself is just kept alive for the
    // length of a slot.
    std::unique_ptr<UpdateTestKit> m_kit;

    // Replaces an earlier manifest. The file is flushed and closed when the helper returns, so the
    // check that follows reads the whole text. A failed QVERIFY leaves this helper, not the slot
    // that called it.
    void putManifest(const QByteArray& text)
    {
        QFile file(QDir(m_service->dataDir()).filePath(QStringLiteral("app_manifest.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void init()
    {
        m_service = std::make_unique<LocalServiceFixture>();
        QVERIFY(m_service->isRunning());
        m_kit = std::make_unique<UpdateTestKit>();
        // Has to follow the start of the service, which is what supplies the address.
        UpdateService::settings().baseUrl = m_service->baseUrl();
    }
    void cleanup()
    {
        m_kit.reset();
        m_service.reset();
    }

    // The rows draw a line between two outcomes. Text that is not a JSON object, or an entry field
    // of the wrong type, is a format error. A missing entry, an old build, or an entry that fails
    // the signature or field rules gives a quiet "none".
    void manifests_data()
    {
        QTest::addColumn<QByteArray>("manifest"); // empty: the service has none
        QTest::addColumn<QString>("expected");    // "offer", "none" or the exception's message

        const QString format = QStringLiteral("版本信息格式异常");
        QTest::addRow("no manifest file") << QByteArray() << "none";
        QTest::addRow("no platforms") << QByteArray(R"({"version": 1})") << "none";
        QTest::addRow("no windows entry") << QByteArray(R"({"platforms": {"android": {}}})") << "none";
        // The list holds a valid signed entry, yet it is not searched: anything but an object
        // under "windows" counts as no entry.
        QTest::addRow("windows is a list") << manifestWith(QJsonArray{entryJson(goodEntry())}) << "none";
        // Together with the next row this fixes the boundary: 70 is refused and 71 is offered,
        // both properly signed.
        QTest::addRow("build 70 is not newer") << manifestWith(entryJson(goodEntry(70))) << "none";
        QTest::addRow("build 71 signed") << manifestWith(entryJson(goodEntry())) << "offer";

        // Edited as JSON, because UpdateInfo could not carry a build in text form.
        QJsonObject textBuild = entryJson(goodEntry());
        textBuild.insert(QStringLiteral("build"), QStringLiteral("71"));
        QTest::addRow("build as text") << manifestWith(textBuild) << format;
        QJsonObject numberUrl = entryJson(goodEntry());
        numberUrl.insert(QStringLiteral("url"), 5);
        QTest::addRow("url as number") << manifestWith(numberUrl) << format;
        QTest::addRow("not JSON") << QByteArray("<html>") << format;
        QTest::addRow("JSON array") << QByteArray("[1,2]") << format;

        // This entry and the next two are signed again after the change. Their signatures fit, so
        // the refusal has to come from the field itself: plain http, an empty digest, a size of 0.
        UpdateInfo http = goodEntry();
        http.url = QStringLiteral("http://dl.example.com/p.zip");
        http.sig = UpdateTestKit::sign(http);
        QTest::addRow("http address, signed") << manifestWith(entryJson(http)) << "none";
        UpdateInfo noDigest = goodEntry();
        noDigest.sha256.clear();
        noDigest.sig = UpdateTestKit::sign(noDigest);
        QTest::addRow("no digest, signed") << manifestWith(entryJson(noDigest)) << "none";
        UpdateInfo noSize = goodEntry();
        noSize.size = 0;
        noSize.sig = UpdateTestKit::sign(noSize);
        QTest::addRow("size 0, signed") << manifestWith(entryJson(noSize)) << "none";
        // From here to the raised minimum build nothing is signed again, so the signature is
        // either absent or made for other values.
        UpdateInfo unsignedEntry = goodEntry();
        unsignedEntry.sig.clear();
        QTest::addRow("unsigned") << manifestWith(entryJson(unsignedEntry)) << "none";
        UpdateInfo moved = goodEntry();
        moved.url = QStringLiteral("https://evil.example.com/p.zip");
        QTest::addRow("address changed after signing") << manifestWith(entryJson(moved)) << "none";
        // The notes and the minimum build are not part of the package-only message, so this row
        // and the next pass only if the full signature covers them as well.
        UpdateInfo renoted = goodEntry();
        renoted.notes = QStringLiteral("另一段说明");
        QTest::addRow("notes changed after signing") << manifestWith(entryJson(renoted)) << "none";
        UpdateInfo forced = goodEntry();
        forced.minSupportedBuild = 71;
        QTest::addRow("minimum build raised after signing") << manifestWith(entryJson(forced)) << "none";
        // Upper case is the one change after signing that is accepted, since the signed message
        // holds the digest in lower case. manifests() then expects the offered digest in lower
        // case too.
        QJsonObject upper = entryJson(goodEntry());
        upper.insert(QStringLiteral("sha256"), upper.value(QStringLiteral("sha256")).toString().toUpper());
        QTest::addRow("uppercase digest") << manifestWith(upper) << "offer";
    }

    void manifests()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, expected);
        // An empty manifest means that no file is written, which is not the same as writing an
        // empty one.
        if (!manifest.isEmpty())
            putManifest(manifest);
        const auto result = waitUpdate(UpdateService::checkForUpdate());
        if (expected == QLatin1String("offer")) {
            QVERIFY2(!result.threw, qPrintable(result.message));
            // There are two levels here: the outer value says that the call returned, the inner
            // one whether there is an update. "none" needs the outer without the inner.
            QVERIFY(result.value && result.value->has_value());
            const UpdateInfo& info = **result.value;
            QCOMPARE(info.build, 71);
            QCOMPARE(info.url, kUrl);
            QCOMPARE(info.sha256, info.sha256.toLower());
        } else if (expected == QLatin1String("none")) {
            QVERIFY2(!result.threw, qPrintable(result.message));
            QVERIFY(result.value && !result.value->has_value());
        } else {
            // Any other text in the column is the expected message. Asking again would fetch the
            // same bad manifest, so the error must not be marked as retryable.
            QVERIFY(result.threw);
            QCOMPARE(result.message, expected);
            QVERIFY(!result.retryable);
        }
    }

    // Three failures against one service. Each injected fault is set for one request and is used
    // up by the check right after it, and the stop comes last because nothing can be answered
    // after it.
    void serviceStatusAndNetworkFailures()
    {
        m_service->service().injectFaults(QStringLiteral("/app/version"), 1, InjectedFault::reply(503));
        auto result = waitUpdate(UpdateService::checkForUpdate());
        QCOMPARE(result.message, QStringLiteral("检查更新失败（HTTP 503）"));

        // The limit of 300 ms is well below the 2000 ms delay, so the check has to give up first.
        // It reports the same message as for a stopped service.
        UpdateService::settings().checkTimeout = std::chrono::milliseconds(300);
        m_service->service().injectFaults(QStringLiteral("/app/version"), 1,
                                          InjectedFault::delayed(std::chrono::milliseconds(2000)));
        result = waitUpdate(UpdateService::checkForUpdate());
        QCOMPARE(result.message, QStringLiteral("网络连接失败，无法检查更新"));

        m_service->stop();
        result = waitUpdate(UpdateService::checkForUpdate());
        QCOMPARE(result.message, QStringLiteral("网络连接失败，无法检查更新"));
    }

    // What the dialog shows and whether it lets the user say "later" come from the entry: they are offered
    // only as the publisher signed them. A first-format signature still offers the package, without them.
    void signedFieldsDecideWhatIsShown_data()
    {
        // The last two columns are compared only in rows that expect an offer; in the others they
        // are fillers.
        QTest::addColumn<QString>("signing");  // "full" or "package"
        QTest::addColumn<QString>("tamper");   // field changed after signing, or empty
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<qint64>("minimum");
        // No line here sets the notes, so this text must stay equal to the one the kit puts into
        // the entry.
        const QString notes = QStringLiteral("修复若干问题\n提升稳定性");
        QTest::addRow("full signature") << "full" << "" << true << notes << qint64(71);
        QTest::addRow("full, notes changed") << "full" << "notes" << false << "" << qint64(0);
        QTest::addRow("full, minimum changed") << "full" << "minimum" << false << "" << qint64(0);
        // Unlike the other changes, the line break goes in before signing, so the refusal is not
        // about a field altered later.
        QTest::addRow("full, version with a line break") << "full" << "version" << false << "" << qint64(0);
        // The entry carries notes and a minimum build of 71, but this signature does not cover
        // them, so they must arrive empty and as 0.
        QTest::addRow("first format") << "package" << "" << true << "" << qint64(0);
        QTest::addRow("first format, notes changed") << "package" << "notes" << true << "" << qint64(0);
        QTest::addRow("first format, address changed") << "package" << "url" << false << "" << qint64(0);
    }

    void signedFieldsDecideWhatIsShown()
    {
        QFETCH(QString, signing);
        QFETCH(QString, tamper);
        QFETCH(bool, offered);
        QFETCH(QString, notes);
        QFETCH(qint64, minimum);
        UpdateInfo info = goodEntry();
        info.minSupportedBuild = 71;
        if (tamper == QLatin1String("version")) {
            // Signed as a whole message whose lines are shifted by the break.
            info.version = QStringLiteral("1.19.0\nurl=") + info.url;
        }
        // The order matters: the version was changed above and is signed with the rest, while the
        // changes below leave the signature behind.
        info.sig = signing == QLatin1String("full") ? UpdateTestKit::sign(info) : UpdateTestKit::signPackageOnly(info);
        if (tamper == QLatin1String("notes"))
            info.notes = QStringLiteral("请拨打客服电话 000 完成升级");
        else if (tamper == QLatin1String("minimum"))
            info.minSupportedBuild = 99;
        else if (tamper == QLatin1String("url"))
            info.url = QStringLiteral("https://evil.example.com/p.zip");
        putManifest(manifestWith(entryJson(info)));

        const auto result = waitUpdate(UpdateService::checkForUpdate());
        QVERIFY2(!result.threw, qPrintable(result.message));
        QVERIFY(result.value);
        QCOMPARE(result.value->has_value(), offered);
        // The direct call must agree with the check on the same entry, for both signature formats.
        QCOMPARE(UpdateService::verifyPublisher(info), offered);
        if (offered) {
            QCOMPARE((*result.value)->notes, notes);
            QCOMPARE((*result.value)->minSupportedBuild, minimum);
        }
    }

    // The limit is 8000 ms and the assertion 5000 ms. A check that ran into its time limit would
    // be too late, and one that reported a network failure would show another message, so cutting
    // the reply early is what passes.
    void oversizedReplyEndsTheCheckAsItArrives()
    {
        EndlessReplyServer server;
        UpdateService::settings().baseUrl = server.baseUrl();
        UpdateService::settings().checkTimeout = std::chrono::milliseconds(8000);
        QElapsedTimer timer;
        timer.start();
        const auto result = waitUpdate(UpdateService::checkForUpdate());
        QCOMPARE(result.message, QStringLiteral("版本信息格式异常"));
        QVERIFY2(timer.elapsed() < 5000, "the check waited for a reply it should have cut");
    }

    void signatureCoversTheSevenFields()
    {
        // The package-only message has seven lines: format name, platform, build, version, url,
        // sha256 and size.
        UpdateInfo info = goodEntry();
        info.sig = UpdateTestKit::signPackageOnly(info);
        const QStringList keys{UpdateTestKit::publicKey()};
        // Builds the message from the given entry but keeps info's signature, so a changed copy is
        // held against the old signature.
        const auto verifies = [&](const UpdateInfo& e) {
            return UpdateSignature::verify(UpdateSignature::message(e.build, e.sha256, e.size, e.url, e.version),
                                           info.sig, keys);
        };
        QVERIFY(verifies(info));
        UpdateInfo changed = info;
        changed.build = 72;
        QVERIFY(!verifies(changed));
        // Each case starts from a new copy, so that one field differs at a time.
        changed = info;
        changed.version = QStringLiteral("1.19.1");
        QVERIFY(!verifies(changed));
        changed = info;
        changed.size += 1;
        QVERIFY(!verifies(changed));
        changed = info;
        // The replacement depends on the first digit, so the digest really changes: "a…" becomes
        // "b…", and "3…" becomes "a…".
        changed.sha256.replace(0, 1, changed.sha256.startsWith(QLatin1Char('a')) ? QStringLiteral("b") : QStringLiteral("a"));
        QVERIFY(!verifies(changed));
        changed = info;
        changed.sha256 = changed.sha256.toUpper(); // lower-cased in the message
        QVERIFY(verifies(changed));
        // Pins the signed text to the byte. The lines follow another order than the arguments,
        // "AB" turns into "ab", and no line feed follows the size.
        QCOMPARE(UpdateSignature::message(71, QStringLiteral("AB"), 5, QStringLiteral("https://x/p.zip"),
                                          QStringLiteral("1.19.0")),
                 QStringLiteral("plindo-update-v1\nplatform=windows\nbuild=71\nversion=1.19.0\n"
                                "url=https://x/p.zip\nsha256=ab\nsize=5"));

        // A 63-byte signature, a non-Base64 one, an unusable key before the good one.
        const QByteArray raw = QByteArray::fromBase64(info.sig.toLatin1());
        const QString message =
            UpdateSignature::message(info.build, info.sha256, info.size, info.url, info.version);
        QVERIFY(!UpdateSignature::verify(message, QString::fromLatin1(raw.left(63).toBase64()), keys));
        // QByteArray::fromBase64 skips foreign characters by default and would still get the right
        // bytes, so this needs a strict decoder. White space around the text, as in the next line,
        // is accepted.
        QVERIFY(!UpdateSignature::verify(message, info.sig + QStringLiteral("!"), keys));
        QVERIFY(UpdateSignature::verify(message, QStringLiteral("  ") + info.sig + QStringLiteral("\n"), keys));
        // Keys that are unusable or do not match are passed over; one that matches is enough.
        QVERIFY(UpdateSignature::verify(message, info.sig,
                                        {QStringLiteral("short"), QString::fromLatin1(QByteArray(32, 'k').toBase64()),
                                         UpdateTestKit::publicKey()}));
        // An empty key list must mean that nothing verifies, not that the check is left out.
        QVERIFY(!UpdateSignature::verify(message, info.sig, {}));
    }

    void entryJsonRoundTripAndFileName()
    {
        UpdateInfo info = goodEntry();
        info.minSupportedBuild = 65;
        QCOMPARE(UpdateInfo::fromJson(QJsonDocument::fromJson(info.toJson().toUtf8()).object()), info);
        // A QJsonObject writes its keys in alphabetical order, with "build" first, so this fixed
        // order has to be produced by toJson() itself.
        QVERIFY(info.toJson().startsWith(QStringLiteral("{\"version\":\"1.19.0\",\"build\":71,\"minSupportedBuild\":65,")));
        info.sig.clear();
        QVERIFY(!info.toJson().contains(QStringLiteral("sig")));
        // The fraction is cut off, not rounded, and the fields that are missing do not stop the
        // reading.
        QCOMPARE(UpdateInfo::fromJson(QJsonObject{{QStringLiteral("build"), 71.9}}).build, 71);

        // The name is the last part of the path after percent-decoding, with both slashes as
        // separators. "%2E%2E%5C..%5Cstartup%5Cevil.exe" decodes to "..\..\startup\evil.exe" and
        // leaves "evil.exe". Colons and line feeds are dropped, and a name that is empty or just
        // dots becomes "update.bin".
        const QList<std::pair<QString, QString>> names{
            {QStringLiteral("https://x.example/a/pkg.zip?t=1"), QStringLiteral("pkg.zip")},
            {QStringLiteral("https://x.example/a/"), QStringLiteral("update.bin")},
            {QStringLiteral("https://x.example"), QStringLiteral("update.bin")},
            {QStringLiteral("https://x.example/a/.."), QStringLiteral("update.bin")},
            {QStringLiteral("https://x.example/a/%2E%2E%5C..%5Cstartup%5Cevil.exe"), QStringLiteral("evil.exe")},
            {QStringLiteral("https://x.example/a/..%5C"), QStringLiteral("update.bin")},
            {QStringLiteral("https://x.example/a/..%2F..%2Fetc%2Fpasswd"), QStringLiteral("passwd")},
            {QStringLiteral("https://x.example/a/C%3Aboot.exe%3A%3A%24DATA"), QStringLiteral("Cboot.exe$DATA")},
            {QStringLiteral("https://x.example/a/%2E%2E%2E"), QStringLiteral("update.bin")},
            {QStringLiteral("https://x.example/a/pkg%0A.zip"), QStringLiteral("pkg.zip")},
            {QStringLiteral("https://x.example/a/新版%20安装包.zip"), QStringLiteral("新版 安装包.zip")},
        };
        for (const auto& [url, name] : names) {
            UpdateInfo e;
            e.url = url;
            QCOMPARE(e.fileName(), name);
        }
    }
};

PLINDO_TEST(TstUpdateCheck)
#include "tst_update_check.moc"
