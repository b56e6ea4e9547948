/*
 * Asks a chat service to split a task into steps and falls back to the built-in templates when
 * that yields nothing. suggest is the entry point: it tries _requestRemote only with a configured
 * service, turns any exception into a debug log line, and marks in the result whether the steps
 * came from the service. _requestRemote checks the settings, posts the body from buildRequestBody,
 * waits under a timer, and rules out each kind of failure before the reply is parsed.
 */
#include "breakdown_service.h"

#include "services/storage/ordered_json.h"
#include "utils/app_exception.h"
#include "utils/reply_size_guard.h"
#include "utils/timer_source.h"
#include "utils/wire_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>
#include <memory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcBreakdown, "plindo.ai")

namespace {

// The prompt asks for a bare JSON array, the form parseSuggestions tries first; replies that
// ignore this still go through its line reader.
const QString kSystemPrompt = QStringLiteral(
    "你是日程规划助手。把用户的任务拆解为 3 到 6 个可执行的子任务，按先后顺序排列，每条不超过 20 个字。"
    "只输出 JSON 字符串数组，例如 [\"子任务1\",\"子任务2\"]，不要输出任何其它内容。");

// A failed request, told in words that hold at most a status, an error name and the address.
class BreakdownRequestError final : public std::runtime_error {
public:
    // The text is stored as UTF-8, and failureText decodes it the same way, so Chinese messages
    // survive the trip through what().
    explicit BreakdownRequestError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

QString failureText(const std::exception& e)
{
    if (dynamic_cast<const TimeoutException*>(&e))
        return QStringLiteral("请求超时（%1 秒）").arg(BreakdownService::kTimeLimit.count() / 1000);
    return QString::fromUtf8(e.what());
}

// The address as logged: no user info, query or fragment, where a careless setting could hold a secret.
QString loggableUrl(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool hasControlCharacters(const QString& text)
{
    // This covers tab, carriage return, line feed and DEL.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

BreakdownService::BreakdownService(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timers(&TimerSource::qtTimers())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BreakdownService::~BreakdownService() = default;

void BreakdownService::setTimerSource(TimerSource* timers)
{
    // Passing null restores the Qt timers. A running request keeps using the source it started
    // with, so that source has to outlive the request.
    m_timers = timers ? timers : &TimerSource::qtTimers();
}

// The parameters are taken by value because the coroutine is suspended during the request, when a
// caller's temporaries may already be gone.
QCoro::Task<BreakdownResult> BreakdownService::suggest(QString title, AiConfig config, OptDateTime deadline,
                                                       std::optional<QString> note)
{
    if (config.isConfigured()) {
        QPointer<BreakdownService> self(this);
        QString failure;
        try {
            QCoro::Task<QStringList> request = _requestRemote(title, config, deadline, note);
            QStringList steps = co_await std::move(request);
            // An empty list is not an error: nothing is logged, and the templates below are used.
            if (!steps.isEmpty())
                co_return BreakdownResult{std::move(steps), true};
        } catch (const std::exception& e) {
            failure = failureText(e);
        } catch (...) {
            failure = QStringLiteral("未知错误");
        }
        if (!failure.isEmpty())
            qCDebug(lcBreakdown).noquote() << kFailureLogPrefix + failure;
    }
    co_return BreakdownResult{localSuggestions(title), false};
}

QCoro::Task<QStringList> BreakdownService::_requestRemote(QString title, AiConfig config, OptDateTime deadline,
                                                          std::optional<QString> note)
{
    const QString base = config.effectiveBaseUrl();
    // This comes before the key is placed in any header, so an address that is not accepted never
    // receives it.
    if (!AiConfig::isAcceptableBaseUrl(base))
        throw FormatException(kHttpsRequired.toStdString());
    const QString key = config.apiKey.trimmed();
    // A line break in the key would end the header and start another of the user's making.
    if (hasControlCharacters(key))
        throw BreakdownRequestError(QStringLiteral("AI 密钥含有无效字符"));
    const QUrl url(base + QStringLiteral("/chat/completions"));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // A redirect would carry the key to another host: a 3xx reply is a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    const QByteArray body = buildRequestBody(title, deadline, config.effectiveModel(), note);

    // The reply belongs to the network manager, a child of this service, so destroying the service
    // during the wait deletes it too. The QPointer makes that visible.
    QPointer<QNetworkReply> reply = m_network->post(request, body);
    const ReplySizeGuard sizeGuard(reply, WireLimits::kAccountReplyBytes);
    // The flag is shared because the timer's callback may run after this coroutine has ended.
    auto timedOut = std::make_shared<bool>(false);
    // Copied to a local so that the code after the wait can reach the timers without going through
    // this object.
    TimerSource* timers = m_timers;
    const int timer = timers->start(kTimeLimit, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    QPointer<BreakdownService> self(this);
    co_await qCoro(reply.data()).waitForFinished();
    // This has to be the first step after the wait, before any member is touched, since the
    // service may be gone. The timer is left running in that case; its callback then finds the
    // reply pointer null and does nothing but set the flag.
    if (!self || !reply)
        throw BreakdownRequestError(QStringLiteral("请求已取消"));
    timers->cancel(timer);
    reply->deleteLater();
    // An aborted reply also has a network error and may lack a status, so the timeout is tested
    // first; otherwise it would be reported as a network error.
    if (*timedOut)
        throw TimeoutException();
    // Tested before the status and the body, so an oversized reply never reaches the parser.
    if (sizeGuard.exceeded())
        throw BreakdownRequestError(QStringLiteral("回复过大（%1）").arg(loggableUrl(url)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, as with a refused connection. valueToKey gives
    // null for a value outside the enum, hence the substitute name.
    if (!status.isValid()) {
        const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        throw BreakdownRequestError(QStringLiteral("网络错误 %1（%2）")
                                        .arg(QString::fromLatin1(name ? name : "UnknownNetworkError"), loggableUrl(url)));
    }
    // Other success codes and redirects count as failures too.
    if (status.toInt() != 200)
        throw BreakdownRequestError(QStringLiteral("HTTP %1（%2）").arg(status.toInt()).arg(loggableUrl(url)));
    // A body of the wrong shape throws, and a reply without steps returns an empty list; suggest
    // turns both into template steps.
    co_return parseSuggestions(contentOfReply(reply->readAll()));
}

QByteArray BreakdownService::buildRequestBody(const QString& title, const OptDateTime& deadline, const QString& model,
                                              const std::optional<QString>& note)
{
    QString user = QStringLiteral("任务：") + title.trimmed();
    // A missing note and a blank one are treated alike, and neither adds a line to the message.
    const QString trimmedNote = note.value_or(QString()).trimmed();
    if (!trimmedNote.isEmpty())
        user += QStringLiteral("\n备注：") + trimmedNote;
    // The deadline is written in local time, the user's own clock.
    if (deadline && deadline->isValid())
        user += QStringLiteral("\n截止时间：") + deadline->toLocal().toIsoString();
    const auto message = [](const QString& role, const QString& content) {
        return orderedJsonObject({{QStringLiteral("role"), role}, {QStringLiteral("content"), content}});
    };
    // The outer object is put together as text to keep the order model, temperature, messages; a
    // QJsonObject would sort its keys.
    const QString text = QStringLiteral("{") + compactJsonText(QStringLiteral("model")) + QLatin1Char(':')
                         + compactJsonText(model) + QStringLiteral(",\"temperature\":0.3,\"messages\":[")
                         + message(QStringLiteral("system"), kSystemPrompt) + QLatin1Char(',')
                         + message(QStringLiteral("user"), user) + QStringLiteral("]}");
    return text.toUtf8();
}

