/*
 * Checks which user-facing sentence friendlyError picks for a failure. Exceptions go in as
 * std::exception_ptr, so one table can mix exception classes with thrown strings, numbers and
 * structs. Network failures go in as error code, HTTP status and reason text, once also as a live
 * reply, and a JSON parse error has its own overload. Many rows exist to pin down which clue wins
 * when a failure carries several, so the order of checks in friendlyError cannot be changed
 * freely.
 */
#include "sync/sync_exception.h"
#include "test_registry.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QPoint>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

// Makes the pointer type usable as a test column; like the macro's other uses it must stay at
// global scope.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Expected sentences are compared character for character, full-width punctuation included, so a
// change of wording must be made here too.
const QString kSlow = QStringLiteral("服务器响应有点慢，请稍后再试");
const QString kNetwork = QStringLiteral("网络不太顺畅，请检查网络后重试");
const QString kExpired = QStringLiteral("登录状态已过期，请重新登录");
const QString kForbidden = QStringLiteral("没有权限执行这个操作");
const QString kServer = QStringLiteral("服务器暂时开小差了，请稍后再试");
const QString kBadData = QStringLiteral("数据格式有误，请稍后再试");
const QString kGeneric = QStringLiteral("出了点小问题，请稍后再试");

// Stand-ins for the clients' own kinds: one whose message is for the user, one whose is not.
class OwnException final : public AppException {
public:
    using AppException::AppException;
    // Only the name is overridden. showsOwnMessage keeps the base class's answer, and the rows
    // below expect such a message back, trimmed.
    const char* kindName() const noexcept override { return "OwnException"; }
};

class PlanApiException final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "PlanApiException"; }
    // Switches the message off for display, so whatever the text says, the rows below expect the
    // generic sentence.
    bool showsOwnMessage() const noexcept override { return false; }
};

// Packs a value without a throw statement at each row. T is taken by value, so a string literal
// arrives as const char* and is stored as that type.
template <typename T> std::exception_ptr thrown(T value)
{
    return std::make_exception_ptr(std::move(value));
}

} // namespace

class TstErrorText : public QObject {
    Q_OBJECT
private slots:
    void failures_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("expected");

        // Exactly at the length limit: this text comes back whole, and one more character makes it
        // 60 characters plus an ellipsis.
        const QString sixty = QString(60, QChar(u'错'));
        QTest::addRow("own message") << thrown(OwnException(QStringLiteral("同步失败"))) << QStringLiteral("同步失败");
        QTest::addRow("own message trimmed")
            << thrown(OwnException(QStringLiteral("  同步失败 \n"))) << QStringLiteral("同步失败");
        QTest::addRow("60 characters whole") << thrown(OwnException(sixty)) << sixty;
        QTest::addRow("61 characters cut") << thrown(OwnException(sixty + u'尾')) << sixty + QChar(0x2026);
        // Each emoji takes two UTF-16 units, so the text has 59 + 4 = 63. A cut at 60 would split
        // the first emoji; it is dropped whole, leaving 59 letters and the ellipsis.
        QTest::addRow("cut keeps a surrogate pair whole")
            << thrown(OwnException(QString(59, u'a') + QStringLiteral("🎉🎉"))) << QString(59, u'a') + QChar(0x2026);
        QTest::addRow("sync message") << thrown(SyncException(QStringLiteral(" 网络连接失败 ")))
                                      << QStringLiteral("网络连接失败");
        QTest::addRow("blank sync message") << thrown(SyncException(QStringLiteral(" "))) << kGeneric;
        // A blank message falls straight to the generic sentence, even though "network" and 401
        // are handed over with it.
        QTest::addRow("blank own message is generic")
            << thrown(OwnException(QStringLiteral("  "), QStringLiteral("network"), 401)) << kGeneric;
        // The same words in a plain std::runtime_error do count as clues, as the "refused" and 401
        // rows further down show.
        QTest::addRow("message words are no markers")
            << thrown(PlanApiException(QStringLiteral("connection refused 401"))) << kGeneric;
        QTest::addRow("plan client message not shown")
            << thrown(PlanApiException(QStringLiteral("计划生成失败"))) << kGeneric;

        QTest::addRow("time limit") << thrown(TimeoutException()) << kSlow;
        // Clues about the connection outrank the time-out wording: "timed out" by itself, thrown
        // as a std::string below, gives the slow-server sentence.
        QTest::addRow("socket time-out is network")
            << thrown(std::runtime_error("SocketException: Connection timed out")) << kNetwork;
        QTest::addRow("refused") << thrown(std::runtime_error("connect: Connection refused")) << kNetwork;
        // Capital letters in the text must not prevent a match.
        QTest::addRow("certificate") << thrown(std::runtime_error("bad CERTIFICATE chain")) << kNetwork;
        // The word "timeout" decides here, not the number: the next row has 504 alone and gets the
        // generic sentence.
        QTest::addRow("504 with timeout") << thrown(std::runtime_error("HTTP 504 gateway timeout")) << kSlow;
        QTest::addRow("504 alone") << thrown(std::runtime_error("HTTP 504")) << kGeneric;
        // A status number counts wherever its digits occur, even in the middle of an identifier
        // such as a4015c.
        QTest::addRow("401 inside an id") << thrown(std::runtime_error("item a4015c missing")) << kExpired;
        QTest::addRow("unauthorized") << thrown(std::runtime_error("Unauthorized")) << kExpired;
        QTest::addRow("forbidden") << thrown(std::runtime_error("403 Forbidden")) << kForbidden;
        QTest::addRow("502") << thrown(std::runtime_error("bad gateway 502")) << kServer;
        QTest::addRow("internal server") << thrown(std::runtime_error("Internal Server Error")) << kServer;
        QTest::addRow("format") << thrown(FormatException("unexpected character at 3")) << kBadData;
        // Clues in the text are looked at before the exception's type, so 403 beats the bad-data
        // sentence that a FormatException otherwise gets.
        QTest::addRow("format with 403") << thrown(FormatException("status 403 body")) << kForbidden;
        QTest::addRow("other std exception") << thrown(std::logic_error("oops")) << kGeneric;

        // Values that are not exceptions are covered from here on. Strings are searched for clues,
        // and an int is too: 401 means expired, 42 means nothing.
        QTest::addRow("thrown text") << thrown(QStringLiteral("随便什么")) << kGeneric;
        QTest::addRow("thrown text with marker") << thrown(QStringLiteral("Failed host lookup: x")) << kNetwork;
        QTest::addRow("thrown c string") << thrown("network is unreachable") << kNetwork;
        QTest::addRow("thrown std string") << thrown(std::string("timed out")) << kSlow;
        QTest::addRow("thrown number") << thrown(42) << kGeneric;
        QTest::addRow("thrown 401") << thrown(401) << kExpired;
        QTest::addRow("thrown double") << thrown(2.5) << kGeneric;
        QTest::addRow("thrown struct") << thrown(QPoint(1, 2)) << kGeneric;
        // A null pointer must be caught before any rethrow, since std::rethrow_exception requires
        // a non-null one.
        QTest::addRow("absent") << std::exception_ptr() << kGeneric;
    }
    void failures()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, expected);
        QCOMPARE(friendlyError(failure), expected);
    }

    void networkReplies_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        using R = QNetworkReply;
        // Status 0 with an empty reason stands for a request that got no HTTP answer, so the error
        // code alone has to decide.
        QTest::addRow("time-out") << R::TimeoutError << 0 << QString() << kSlow;
        // Qt reports an aborted request with this code, and it is treated like a time-out rather
        // than a network fault.
        QTest::addRow("aborted at the limit") << R::OperationCanceledError << 0 << QString() << kSlow;
        QTest::addRow("refused") << R::ConnectionRefusedError << 0 << QString() << kNetwork;
        QTest::addRow("host not found") << R::HostNotFoundError << 0 << QString() << kNetwork;
        QTest::addRow("closed") << R::RemoteHostClosedError << 0 << QString() << kNetwork;
        QTest::addRow("tls") << R::SslHandshakeFailedError << 0 << QString() << kNetwork;
        QTest::addRow("unreachable") << R::TemporaryNetworkFailureError << 0 << QString() << kNetwork;
        QTest::addRow("401") << R::AuthenticationRequiredError << 401 << QStringLiteral("Unauthorized") << kExpired;
        QTest::addRow("401 without status") << R::AuthenticationRequiredError << 0 << QString() << kExpired;
        QTest::addRow("403") << R::ContentAccessDenied << 403 << QStringLiteral("Forbidden") << kForbidden;
        QTest::addRow("500") << R::InternalServerError << 500 << QString() << kServer;
        QTest::addRow("502") << R::UnknownServerError << 502 << QStringLiteral("Bad Gateway") << kServer;
        QTest::addRow("503") << R::ServiceUnavailableError << 503 << QString() << kServer;
        // Qt's code is the same for the 502 row and both 504 rows, so status and reason must tell
        // them apart. As with exceptions, 504 needs the word "Timeout" to count as slow.
        QTest::addRow("504 gateway timeout")
            << R::UnknownServerError << 504 << QStringLiteral("Gateway Timeout") << kSlow;
        QTest::addRow("504 bare") << R::UnknownServerError << 504 << QString() << kGeneric;
        QTest::addRow("404") << R::ContentNotFoundError << 404 << QStringLiteral("Not Found") << kGeneric;
        QTest::addRow("400") << R::ProtocolInvalidOperationError << 400 << QStringLiteral("Bad Request") << kGeneric;
    }
    void networkReplies()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        QCOMPARE(friendlyError(error, status, reason), expected);
    }

    void realRefusedReplyIsNetwork()
    {
        QNetworkAccessManager nam;
        // Port 1 on loopback has no listener here, so the connection is refused at once.
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:1/"))));
        // The spy is attached before the event loop runs again, so the signal cannot slip by;
        // wait() then runs the loop for up to five seconds.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // Checked first so that a machine which answers differently on this port fails here, not
        // with a puzzling text mismatch.
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
        QCOMPARE(friendlyError(*reply), kNetwork);
        reply->deleteLater();
    }

    void jsonParseErrorIsBadData()
    {
        // The input breaks off inside the literal true. The parsed document is ignored; only the
        // filled-in error is passed on.
        QJsonParseError error;
        QJsonDocument::fromJson("{\"a\": tru", &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        QCOMPARE(friendlyError(error), kBadData);
    }
};

PLINDO_TEST(TstErrorText)
#include "tst_error_text.moc"
