/*
 * Downloads packages from the kit's package server and checks when a transfer is resumed,
 * restarted, retried or refused. init() puts one package on the server and signs an entry for it;
 * options() aims the download at the kit's folder and records the waits in m_waits instead of
 * sleeping. A slot queues faults on the server, runs the download through waitUpdate(), and then
 * looks at the files, the recorded requests and m_waits. The target has two companions while a
 * transfer is unfinished, a ".part" with the bytes so far and an ".etag" with the server's tag.
 */
#include "fakes/update_test_kit.h"
#include "http/package_server.h"
#include "test_registry.h"
#include "update/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kInterrupted = QStringLiteral("下载中断，已下载部分已保留，回到应用或点重试可继续");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A missing file reads as empty, so slots that care about the difference ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstUpdateDownload final : public QObject {
    Q_OBJECT

    std::unique_ptr<UpdateTestKit> m_kit;
    QByteArray m_package;
    UpdateInfo m_info;
    // The failure count handed to each backoff call. An empty list shows that no attempt was
    // counted as failed and repeated.
    QList<int> m_waits;

    UpdateDownloadOptions options(int attempts = 4)
    {
        UpdateDownloadOptions o;
        o.folder = m_kit->downloadFolder();
        o.maxAttempts = attempts;
        o.idleTimeout = 2s;
        // Returning 0 ms makes retries follow at once. The lambda writes to this object, which
        // QtTest keeps alive through the whole run.
        o.backoff = [this](int failures) {
            m_waits.append(failures);
            return 0ms;
        };
        return o;
    }
    // Must match the last part of the package address, from which the download takes its file
    // name.
    QString target() const { return QDir(m_kit->downloadFolder()).filePath(QStringLiteral("norvane-1.19.0.zip")); }
    QString part() const { return target() + QStringLiteral(".part"); }
    QString tag() const { return target() + QStringLiteral(".etag"); }

private slots:
    void init()
    {
        m_kit = std::make_unique<UpdateTestKit>();
        // 307217 bytes, an odd number, so that half of it is rounded down: 153608.
        m_package = packageBytes(300 * 1024 + 17);
        const QString url = m_kit->putPackage(QStringLiteral("norvane-1.19.0.zip"), m_package);
        // The entry needs the address that putPackage() returns, so signing comes after it.
        m_info = UpdateTestKit::signedEntry(71, url, m_package);
        // QtTest uses one object for all slots, so the waits of the slot before would still be
        // here.
        m_waits.clear();
    }
    void cleanup() { m_kit.reset(); }

    void wholeDownloadWithProgress()
    {
        QList<std::pair<qint64, qint64>> progress;
        auto o = options();
        o.progress = [&progress](qint64 received, qint64 expected) { progress.append({received, expected}); };
        const auto result = waitUpdate(UpdateService::download(m_info, o));
        QVERIFY2(!result.threw, qPrintable(result.message));
        QCOMPARE(*result.value, target());
        QCOMPARE(readFile(target()), m_package);
        QVERIFY(!QFile::exists(part()) && !QFile::exists(tag()));
        QVERIFY(!progress.isEmpty());
        // The last report has to show both numbers at the full size, 307217 of 307217.
        QCOMPARE(progress.last(), std::make_pair(qint64(m_package.size()), qint64(m_package.size())));
        QCOMPARE(m_kit->packages().requests().size(), 1);
        QVERIFY(m_kit->packages().requests().first().range.isEmpty());
    }

    void cutDownloadResumesWithRangeAndTag()
    {
        m_kit->packages().injectFaults(1, PackageServer::Fault::cut);
        const auto result = waitUpdate(UpdateService::download(m_info, options()));
        QVERIFY2(!result.threw, qPrintable(result.message));
        QCOMPARE(readFile(target()), m_package);
        const auto& requests = m_kit->packages().requests();
        QCOMPARE(requests.size(), 2);
        // The cut reply delivered half the package, 153608 bytes, so offsets 0 to 153607 are on
        // disk and the second request asks for "bytes=153608-".
        QCOMPARE(requests[1].range, QByteArray("bytes=" + QByteArray::number(m_package.size() / 2) + "-"));
        // If-Range carries the stored tag. The server may send the rest only if the package is
        // still the same; otherwise it answers with all of it.
        QVERIFY(!requests[1].ifRange.isEmpty());
        QCOMPARE(m_waits, QList<int>{1});
    }

    void changedPackageStartsOverAndKeepsTheNewTag()
    {
        m_kit->packages().injectFaults(1, PackageServer::Fault::cut);
        // Faults are used in the order they were added: the first request is cut, the second meets
        // a package with a new tag.
        m_kit->packages().injectFaults(1, PackageServer::Fault::newTag);
        const auto result = waitUpdate(UpdateService::download(m_info, options()));
        QVERIFY2(!result.threw, qPrintable(result.message));
        // The old tag no longer matches: the whole package came with 200 and replaced the half part.
        QCOMPARE(readFile(target()), m_package);
        const auto& requests = m_kit->packages().requests();
        QCOMPARE(requests.size(), 2);
        // The client did ask to resume; starting over was the server's answer.
        QVERIFY(!requests[1].range.isEmpty());
        QVERIFY(!requests[1].ifRange.isEmpty());
    }

    void wrongRangeRestartsWithoutUsingAnAttempt()
    {
        m_kit->packages().injectFaults(1, PackageServer::Fault::cut);
        m_kit->packages().injectFaults(1, PackageServer::Fault::wrongRange);
        // Two attempts are allowed. The cut uses one and the request with the wrong range is the
        // second, so a third request can happen only if the restart is not counted.
        const auto result = waitUpdate(UpdateService::download(m_info, options(2)));
        QVERIFY2(!result.threw, qPrintable(result.message));
        QCOMPARE(readFile(target()), m_package);
        const auto& requests = m_kit->packages().requests();
        QCOMPARE(requests.size(), 3);
        // The restart drops the part and asks from byte 0. The single wait recorded below belongs
        // to the cut.
        QVERIFY(requests[2].range.isEmpty());
        QCOMPARE(m_waits, QList<int>{1});
    }

    void endlessRefusalsEndAsAnInterruption()
    {
        writeFile(part(), m_package.left(1000));
        // Far more refusals than can be used up, so the download has to stop by its own limit on
        // restarts.
        m_kit->packages().injectFaults(50, PackageServer::Fault::refuseRange);
        const auto result = waitUpdate(UpdateService::download(m_info, options()));
        QCOMPARE(result.message, kInterrupted);
        QVERIFY(result.retryable);
        QCOMPARE(m_kit->packages().requests().size(), 4); // the first try and three restarts
        // Restarts follow without a wait, as they are not counted as failed attempts.
        QVERIFY(m_waits.isEmpty());
    }

    void stallsUseUpTheAttemptsAndKeepThePart()
    {
        auto o = options();
        // Four stalls at 300 ms each keep the slot short; the usual 2 s would add up to 8 s.
        o.idleTimeout = 300ms;
        m_kit->packages().injectFaults(4, PackageServer::Fault::stall);
        const auto result = waitUpdate(UpdateService::download(m_info, o));
        QCOMPARE(result.message, kInterrupted);
        QVERIFY(result.retryable);
        // The waits lie between the attempts, so four attempts give three of them and none follows
        // the last.
        QCOMPARE(m_waits, (QList<int>{1, 2, 3}));
        QVERIFY(QFileInfo(part()).size() > 0);
        QVERIFY(!QFile::exists(target()));

        // A later download continues from the part.
        const auto again = waitUpdate(UpdateService::download(m_info, options()));
        QVERIFY2(!again.threw, qPrintable(again.message));
        QCOMPARE(readFile(target()), m_package);
        QVERIFY(!m_kit->packages().requests().last().range.isEmpty());
    }

    // The wait starts at 2000 ms and doubles with each failure: the fourth gives 2000 × 8 = 16000
    // ms. That is also the cap, so the ninth gives the same.
    void backoffDoubles()
    {
        QCOMPARE(UpdateService::defaultBackoff(1), 2000ms);
        QCOMPARE(UpdateService::defaultBackoff(2), 4000ms);
        QCOMPARE(UpdateService::defaultBackoff(3), 8000ms);
        QCOMPARE(UpdateService::defaultBackoff(4), 16000ms);
        QCOMPARE(UpdateService::defaultBackoff(9), 16000ms);
    }

    void partsOfTheManifestSize()
    {
        // As long as the entry says: no request, straight to the checks.
        writeFile(part(), m_package);
        auto result = waitUpdate(UpdateService::download(m_info, options()));
        QVERIFY2(!result.threw, qPrintable(result.message));
        QCOMPARE(m_kit->packages().requests().size(), 0);

        // Longer: thrown away before the request.
        QFile::remove(target());
        // Five bytes too long. No resume could make it fit, so the request must come without a
        // range.
        writeFile(part(), m_package + "extra");
        result = waitUpdate(UpdateService::download(m_info, options()));
        QVERIFY2(!result.threw, qPrintable(result.message));
        // The first download sent no request, so this count belongs to the second alone.
        QCOMPARE(m_kit->packages().requests().size(), 1);
        QVERIFY(m_kit->packages().requests().first().range.isEmpty());
        QCOMPARE(readFile(target()), m_package);
    }

    // A host serving far more than the signed size gets no byte past it onto the disk, fresh or resumed.
    void moreThanTheSignedSizeIsNeverWritten_data()
    {
        QTest::addColumn<qint64>("resumeFrom");
        QTest::addRow("fresh") << qint64(0);
        // A quarter of the 64 KiB that the entry is signed for.
        QTest::addRow("resumed") << qint64(16 * 1024);
    }

    void moreThanTheSignedSizeIsNeverWritten()
    {
        QFETCH(qint64, resumeFrom);
        const QByteArray served = packageBytes(4 * 1024 * 1024);
        const QString url = m_kit->putPackage(QStringLiteral("norvane-1.19.0.zip"), served);
        // The entry is properly signed for the first 65536 bytes, while the server holds 4 MiB at
        // that address. The signature passes and the size limit has to do the work.
        UpdateInfo info = UpdateTestKit::signedEntry(71, url, served.left(64 * 1024));
        if (resumeFrom > 0)
            writeFile(part(), served.left(resumeFrom));
        // The highest count that progress reported. It may reach 65536 but not pass it.
        qint64 mostWritten = 0;
        UpdateDownloadOptions o = options();
        o.progress = [&mostWritten](qint64 received, qint64) { mostWritten = std::max(mostWritten, received); };
        const auto result = waitUpdate(UpdateService::download(info, o));
        QCOMPARE(result.message, QStringLiteral("安装包大小与清单不符，请重试"));
        QVERIFY2(mostWritten <= info.size, qPrintable(QString::number(mostWritten)));
        QVERIFY(!QFile::exists(part()));
        QVERIFY(!QFile::exists(target()));
        // A size that does not fit ends the download at once; it is not treated as an interruption
        // worth repeating.
        QVERIFY(m_waits.isEmpty());
    }

    // "tampered size" and "shorter manifest size" both lower the size. The first keeps the old
    // signature and fails there; the second is signed again and gets as far as comparing sizes.
    void refusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addRow("http") << "http" << "安装包必须通过 HTTPS 下载，已阻止不安全来源";
        QTest::addRow("no digest") << "nodigest" << "版本清单缺少完整性校验信息，已阻止下载";
        QTest::addRow("unsigned") << "unsigned" << "安装包的发布者签名没有通过校验，已阻止更新";
        QTest::addRow("tampered size") << "size" << "安装包的发布者签名没有通过校验，已阻止更新";
        QTest::addRow("corrupted package") << "corrupt" << "安装包校验失败（可能下载损坏），请重试";
        QTest::addRow("shorter manifest size") << "short" << "安装包大小与清单不符，请重试";
        QTest::addRow("missing package") << "missing" << "下载失败（HTTP 404）";
    }

    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        UpdateInfo info = m_info;
        if (change == QLatin1String("http")) {
            info.url.replace(QStringLiteral("https:"), QStringLiteral("http:"));
            // Signing again after the change keeps the signature valid, so the message must come
            // from the rule under test. The rows "unsigned" and "size" leave this out on purpose.
            info.sig = UpdateTestKit::sign(info);
        } else if (change == QLatin1String("nodigest")) {
            info.sha256.clear();
            info.sig = UpdateTestKit::sign(info);
        } else if (change == QLatin1String("unsigned")) {
            info.sig.clear();
        } else if (change == QLatin1String("size")) {
            info.size -= 1;
        } else if (change == QLatin1String("corrupt")) {
            // A well-formed digest of other bytes: the package arrives whole and fails when it is
            // compared.
            info.sha256 = QString::fromLatin1(sha256Hex("something else"));
            info.sig = UpdateTestKit::sign(info);
        } else if (change == QLatin1String("short")) {
            info.size -= 10;
            info.sig = UpdateTestKit::sign(info);
        } else if (change == QLatin1String("missing")) {
            // The longer address leads to a package the server does not have, which gives the 404.
            info.url += QStringLiteral("-gone");
            info.sig = UpdateTestKit::sign(info);
        }
        const auto result = waitUpdate(UpdateService::download(info, options()));
        QCOMPARE(result.message, message);
        // Whatever the reason, a refusal is final: not retryable, no part left behind and no wait.
        QVERIFY(!result.retryable);
        QVERIFY(!QFile::exists(part()));
        QVERIFY(m_waits.isEmpty());
        if (change == QLatin1String("corrupt")) {
            // The part went with the failed check: the next download starts from byte 0.
            (void)waitUpdate(UpdateService::download(info, options()));
            QVERIFY(m_kit->packages().requests().last().range.isEmpty());
        }
    }

    void verifyFileStreamsAndCompares()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.zip"));
        writeFile(path, m_package);
        QVERIFY(UpdateService::verifyFile(path, QString::fromLatin1(sha256Hex(m_package))));
        // The digest is compared without regard to case.
        QVERIFY(UpdateService::verifyFile(path, QString::fromLatin1(sha256Hex(m_package)).toUpper()));
        QVERIFY(!UpdateService::verifyFile(path, QString::fromLatin1(sha256Hex("x"))));
        QFile::remove(path);
        // A file that is gone gives false, not an exception.
        QVERIFY(!UpdateService::verifyFile(path, QString::fromLatin1(sha256Hex(m_package))));
    }
};

PLINDO_TEST(TstUpdateDownload)
#include "tst_update_download.moc"
