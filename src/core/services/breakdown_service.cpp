#include "breakdown_service.h"

#include "services/ordered_json.h"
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
#include <QRegularExpression>
#include <QCoro/QCoroNetworkReply>
#include <memory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcBreakdown, "plindo.ai")

namespace {

const QString kSystemPrompt = QStringLiteral(
    "你是日程规划助手。把用户的任务拆解为 3 到 6 个可执行的子任务，按先后顺序排列，每条不超过 20 个字。"
    "只输出 JSON 字符串数组，例如 [\"子任务1\",\"子任务2\"]，不要输出任何其它内容。");

// A failed request, told in words that hold at most a status, an error name and the address.
class BreakdownRequestError final : public std::runtime_error {
public:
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
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString contentOfReply(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !choices.isArray())
        throw FormatException("回复里没有 choices 列表");
    const QJsonValue content =
        choices.toArray().at(0).toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!content.isString())
        throw FormatException("回复里没有文本内容");
    return content.toString();
}

struct TemplateGroup {
    QStringList keywords;
    QStringList steps;
};

const QList<TemplateGroup>& templateGroups()
{
    static const QList<TemplateGroup> groups{
        {{QStringLiteral("报告"), QStringLiteral("方案"), QStringLiteral("文档"), QStringLiteral("ppt"),
          QStringLiteral("材料"), QStringLiteral("总结"), QStringLiteral("汇报")},
         {QStringLiteral("列提纲与要点"), QStringLiteral("收集数据 / 素材"), QStringLiteral("撰写初稿"),
          QStringLiteral("修改与排版"), QStringLiteral("审阅定稿")}},
        {{QStringLiteral("会议"), QStringLiteral("开会"), QStringLiteral("评审"), QStringLiteral("面谈")},
         {QStringLiteral("确定议程与目标"), QStringLiteral("通知参会人 / 订会议室"), QStringLiteral("准备材料"),
          QStringLiteral("会中记录"), QStringLiteral("会后整理与跟进")}},
        {{QStringLiteral("旅行"), QStringLiteral("旅游"), QStringLiteral("出差"), QStringLiteral("出行")},
         {QStringLiteral("定行程与日期"), QStringLiteral("订交通票"), QStringLiteral("订住宿"),
          QStringLiteral("收拾行李"), QStringLiteral("做攻略 / 预约")}},
        {{QStringLiteral("活动"), QStringLiteral("聚会"), QStringLiteral("生日"), QStringLiteral("派对")},
         {QStringLiteral("定主题与时间"), QStringLiteral("确定名单并邀请"), QStringLiteral("场地 / 餐饮安排"),
          QStringLiteral("物料准备"), QStringLiteral("现场执行")}},
        {{QStringLiteral("学习"), QStringLiteral("复习"), QStringLiteral("考试"), QStringLiteral("课程"),
          QStringLiteral("备考")},
         {QStringLiteral("梳理知识范围"), QStringLiteral("制定学习计划"), QStringLiteral("逐章学习"),
          QStringLiteral("做练习 / 真题"), QStringLiteral("查漏补缺")}},
        {{QStringLiteral("开发"), QStringLiteral("功能"), QStringLiteral("需求"), QStringLiteral("上线"),
          QStringLiteral("app"), QStringLiteral("系统"), QStringLiteral("项目")},
         {QStringLiteral("梳理需求"), QStringLiteral("方案设计"), QStringLiteral("开发实现"), QStringLiteral("测试验证"),
          QStringLiteral("发布上线")}},
        {{QStringLiteral("搬家"), QStringLiteral("装修"), QStringLiteral("采购"), QStringLiteral("购买")},
         {QStringLiteral("列清单与预算"), QStringLiteral("比价 / 选品"), QStringLiteral("下单 / 执行"),
          QStringLiteral("验收检查"), QStringLiteral("收尾整理")}},
    };
    return groups;
}

} // namespace

BreakdownService::BreakdownService(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_ssl(QSslConfiguration::defaultConfiguration()),
      m_timers(&TimerSource::qtTimers())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BreakdownService::~BreakdownService() = default;

void BreakdownService::setTimerSource(TimerSource* timers)
{
    m_timers = timers ? timers : &TimerSource::qtTimers();
}

QCoro::Task<BreakdownResult> BreakdownService::suggest(QString title, AiConfig config, OptDateTime deadline,
                                                       std::optional<QString> note)
{
    if (config.isConfigured()) {
        QPointer<BreakdownService> self(this);
        QString failure;
        try {
            QCoro::Task<QStringList> request = _requestRemote(title, config, deadline, note);
            QStringList steps = co_await std::move(request);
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
    request.setSslConfiguration(m_ssl);
    const QByteArray body = buildRequestBody(title, deadline, config.effectiveModel(), note);

    QPointer<QNetworkReply> reply = m_network->post(request, body);
    const ReplySizeGuard sizeGuard(reply, WireLimits::kAccountReplyBytes);
    auto timedOut = std::make_shared<bool>(false);
    TimerSource* timers = m_timers;
    const int timer = timers->start(kTimeLimit, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    QPointer<BreakdownService> self(this);
    co_await qCoro(reply.data()).waitForFinished();
    if (!self || !reply)
        throw BreakdownRequestError(QStringLiteral("请求已取消"));
    timers->cancel(timer);
    reply->deleteLater();
    if (*timedOut)
        throw TimeoutException();
    if (sizeGuard.exceeded())
        throw BreakdownRequestError(QStringLiteral("回复过大（%1）").arg(loggableUrl(url)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        throw BreakdownRequestError(QStringLiteral("网络错误 %1（%2）")
                                        .arg(QString::fromLatin1(name ? name : "UnknownNetworkError"), loggableUrl(url)));
    }
    if (status.toInt() != 200)
        throw BreakdownRequestError(QStringLiteral("HTTP %1（%2）").arg(status.toInt()).arg(loggableUrl(url)));
    co_return parseSuggestions(contentOfReply(reply->readAll()));
}

QByteArray BreakdownService::buildRequestBody(const QString& title, const OptDateTime& deadline, const QString& model,
                                              const std::optional<QString>& note)
{
    QString user = QStringLiteral("任务：") + title.trimmed();
    const QString trimmedNote = note.value_or(QString()).trimmed();
    if (!trimmedNote.isEmpty())
        user += QStringLiteral("\n备注：") + trimmedNote;
    if (deadline && deadline->isValid())
        user += QStringLiteral("\n截止时间：") + deadline->toLocal().toIsoString();
    const auto message = [](const QString& role, const QString& content) {
        return orderedJsonObject({{QStringLiteral("role"), role}, {QStringLiteral("content"), content}});
    };
    const QString text = QStringLiteral("{") + compactJsonText(QStringLiteral("model")) + QLatin1Char(':')
                         + compactJsonText(model) + QStringLiteral(",\"temperature\":0.3,\"messages\":[")
                         + message(QStringLiteral("system"), kSystemPrompt) + QLatin1Char(',')
                         + message(QStringLiteral("user"), user) + QStringLiteral("]}");
    return text.toUtf8();
}

QStringList BreakdownService::parseSuggestions(const QString& content)
{
    const QString trimmed = content.trimmed();
    const qsizetype open = trimmed.indexOf(QLatin1Char('['));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.mid(open, close - open + 1).toUtf8());
        if (document.isArray()) {
            QStringList steps;
            for (const QJsonValue& value : document.array()) {
                const QString step = value.isString() ? value.toString().trimmed() : QString();
                if (!step.isEmpty())
                    steps.append(step);
            }
            if (!steps.isEmpty())
                return steps.mid(0, kMaxSuggestions);
        }
    }
    // \s as the chat services' own clients read it (ideographic spaces too); \d only 0-9.
    static const QRegularExpression marker(QStringLiteral("^\\s*(?:[-*•]|[0-9]+[.、)）]?)\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList steps;
    for (QString line : trimmed.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = marker.match(line);
        if (match.hasMatch())
            line.remove(0, match.capturedLength());
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("```")))
            continue;
        steps.append(line);
        if (steps.size() == kMaxSuggestions)
            break;
    }
    return steps;
}

QStringList BreakdownService::localSuggestions(const QString& title)
{
    const QString trimmed = title.trimmed();
    const QString key = trimmed.toLower();
    for (const TemplateGroup& group : templateGroups()) {
        for (const QString& keyword : group.keywords) {
            if (key.contains(keyword))
                return group.steps;
        }
    }
    return {QStringLiteral("明确目标与范围：") + trimmed, QStringLiteral("收集资料 / 做准备"),
            QStringLiteral("执行核心工作"), QStringLiteral("检查、复盘与收尾")};
}
