/*
 * Turns a failure into one short Chinese sentence for the user, whether it arrives as an
 * exception, a network reply or a JSON parse error. Each overload first uses what the type or code
 * tells it, and otherwise searches the failure's text for known markers through classifyText().
 * When nothing matches, a general sentence is returned, or the bad-data one for parse errors. The
 * sentences are shared constants, and storeFailureReason() relies on comparing with one of them.
 */
#include "error_text.h"

#include "utils/app_exception.h"

#include <QJsonParseError>
#include <array>
#include <string>

namespace {

const QString kSlow = QStringLiteral("服务器响应有点慢，请稍后再试");
const QString kNetwork = QStringLiteral("网络不太顺畅，请检查网络后重试");
const QString kSignInExpired = QStringLiteral("登录状态已过期，请重新登录");
const QString kForbidden = QStringLiteral("没有权限执行这个操作");
const QString kServerError = QStringLiteral("服务器暂时开小差了，请稍后再试");
const QString kBadData = QStringLiteral("数据格式有误，请稍后再试");
const QString kGeneric = QStringLiteral("出了点小问题，请稍后再试");
const QString kDiskFull = QStringLiteral("磁盘空间已满，腾出空间后会再保存");

// Applies only to messages an exception supplies itself; the fixed sentences are not cut.
constexpr qsizetype kMaxMessageLength = 60;

// These must be in lower case, because classifyText() lowers the text before searching it.
constexpr std::array<QLatin1StringView, 14> kNetworkMarkers = {
    QLatin1StringView("socketexception"),       QLatin1StringView("clientexception"),
    QLatin1StringView("failed host lookup"),    QLatin1StringView("connection refused"),
    QLatin1StringView("connection reset"),      QLatin1StringView("connection closed"),
    QLatin1StringView("connection timed out"),  QLatin1StringView("network is unreachable"),
    QLatin1StringView("no address associated"), QLatin1StringView("handshakeexception"),
    QLatin1StringView("certificate"),           QLatin1StringView("errno = 7"),
    QLatin1StringView("errno = 101"),           QLatin1StringView("errno = 111"),
};

bool containsAny(const QString& text, std::initializer_list<QLatin1StringView> words)
{
    for (const QLatin1StringView word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

// The markers in a failure's text form, in the order they are tested; empty when none applies.
QString classifyText(const QString& textForm)
{
    const QString t = textForm.trimmed().toLower();
    // The store's own words for SQLite's full disk.
    if (t.contains(u"磁盘空间已满"))
        return kDiskFull;
    // Tested before the timeout words, so "connection timed out" is reported as a network problem
    // although it also contains "timed out".
    for (const QLatin1StringView marker : kNetworkMarkers) {
        if (t.contains(marker))
            return kNetwork;
    }
    if (containsAny(t, {QLatin1StringView("timeout"), QLatin1StringView("timed out")}))
        return kSlow;
    if (containsAny(t, {QLatin1StringView("401"), QLatin1StringView("unauthorized")}))
        return kSignInExpired;
    if (containsAny(t, {QLatin1StringView("403"), QLatin1StringView("forbidden")}))
        return kForbidden;
    if (containsAny(t, {QLatin1StringView("500"), QLatin1StringView("502"), QLatin1StringView("503"),
                        QLatin1StringView("internal server")}))
        return kServerError;
    return {};
}

QString fromText(const QString& textForm)
{
    const QString verdict = classifyText(textForm);
    return verdict.isEmpty() ? kGeneric : verdict;
}

// A client's own message, trimmed and cut to 60 UTF-16 units; a cut never splits a surrogate pair.
QString shortened(const QString& message)
{
    if (message.size() <= kMaxMessageLength)
        return message;
    qsizetype cut = kMaxMessageLength;
    // If the last unit kept is the first half of a pair, its other half would fall beyond the cut,
    // so 59 units are kept instead of 60. The ellipsis comes on top of the limit.
    if (message.at(cut - 1).isHighSurrogate())
        --cut;
    return message.left(cut) + QChar(0x2026);
}

} // namespace

QString friendlyError(const std::exception& failure)
{
    // Tested first, so a timeout reads as slow whatever message it carries.
    if (dynamic_cast<const TimeoutException*>(&failure))
        return kSlow;
    // The exception has to allow its message to be shown. A message of blanks only falls through
    // to the search in what().
    if (const auto* own = dynamic_cast<const AppException*>(&failure); own && own->showsOwnMessage()) {
        const QString message = own->message().trimmed();
        if (!message.isEmpty())
            return shortened(message);
    }
    const QString verdict = classifyText(QString::fromUtf8(failure.what()));
    if (!verdict.isEmpty())
        return verdict;
    // Comes after the text search, so a format failure whose text names a more precise cause, such
    // as a timeout, gets that sentence.
    if (dynamic_cast<const FormatException*>(&failure))
        return kBadData;
    return kGeneric;
}

QString friendlyError(const std::exception_ptr& failure)
{
    // Rethrowing an empty pointer is not allowed, so it is answered before the try block.
    if (!failure)
        return kGeneric;
    try {
        // Rethrowing is how the type inside the pointer is found out. Handlers do not convert
        // between number types, so each one needs its own; types not listed, such as unsigned, end
        // in the last handler. A thrown 401 becomes the text "401" and reads as an expired
        // sign-in.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return friendlyError(e);
    } catch (const QString& text) {
        return fromText(text);
    } catch (const std::string& text) {
        return fromText(QString::fromStdString(text));
    } catch (const char* text) {
        return fromText(QString::fromUtf8(text));
    } catch (long long number) {
        return fromText(QString::number(number));
    } catch (long number) {
        return fromText(QString::number(number));
    } catch (int number) {
        return fromText(QString::number(number));
    } catch (double number) {
        return fromText(QString::number(number));
    } catch (...) {
        return kGeneric;
    }
}

// Qt's error code is judged first, then the HTTP status, then the reason phrase.
QString friendlyError(QNetworkReply::NetworkError error, int httpStatus, const QString& reason)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // our clients abort a request when its time limit passes
        return kSlow;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return kNetwork;
    case QNetworkReply::AuthenticationRequiredError:
        // A status the server really sent wins; the error code fills in only when there is none.
        // With status 0 this becomes 401, while a 403 stays 403 and gives the permission sentence.
        httpStatus = httpStatus > 0 ? httpStatus : 401;
        break;
    case QNetworkReply::ContentAccessDenied:
        httpStatus = httpStatus > 0 ? httpStatus : 403;
        break;
    case QNetworkReply::InternalServerError:
        httpStatus = httpStatus > 0 ? httpStatus : 500;
        break;
    case QNetworkReply::ServiceUnavailableError:
        httpStatus = httpStatus > 0 ? httpStatus : 503;
        break;
    default:
        break;
    }
    switch (httpStatus) {
    case 401:
        return kSignInExpired;
    case 403:
        return kForbidden;
    case 500:
    case 502:
    case 503:
        return kServerError;
    default:
        // A gateway's "Gateway Timeout" still reads as slow; other statuses say nothing more.
        return fromText(reason);
    }
}

QString friendlyError(const QNetworkReply& reply)
{
    // Without an HTTP response the attribute is empty and toInt() gives 0, which the overload
    // above takes as no status.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reason phrase, not errorString(): that one holds the address, whose digits could pass for a status.
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return friendlyError(reply.error(), status, reason);
}

QString friendlyError(const QJsonParseError& error)
{
    const QString verdict = classifyText(error.errorString());
    // An unrecognised parse error falls back to the bad-data sentence instead of the general one.
    return verdict.isEmpty() ? kBadData : verdict;
}

QString storeFailureReason(const std::exception_ptr& failure)
{
    // The cause is recognised by the sentence friendlyError() chose, so kDiskFull must stay
    // different from the other sentences. Everything else, an empty pointer included, is reported
    // as a read or write error.
    return friendlyError(failure) == kDiskFull ? QStringLiteral("磁盘空间已满") : QStringLiteral("读写本机数据出错");
}
