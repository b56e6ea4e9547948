#pragma once

#include "models/ai_config.h"
#include "utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class TimerSource;

// Suggested steps of one item, and whether the user's chat service gave them.
struct BreakdownResult {
    QStringList suggestions;
    bool fromAi = false;
};

// Splits an item into a few ordered steps: through the user's own OpenAI-compatible chat service when a
// key is set, else (and on any failure of that request) from built-in templates picked by title keywords.
// The key travels only in the Authorization header of a request to an https address, never follows a
// redirect and is never logged.
class BreakdownService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BreakdownService)
public:
    static constexpr std::chrono::milliseconds kTimeLimit{12'000};
    static constexpr qsizetype kMaxSuggestions = 8;
    static inline const QString kFailureLogPrefix = QStringLiteral("AI 拆解请求失败，回退本地模板：");
    static inline const QString kHttpsRequired = QStringLiteral("AI 服务地址必须以 https:// 开头");

    explicit BreakdownService(QObject* parent = nullptr);
    ~BreakdownService() override;

    // Never fails.
    QCoro::Task<BreakdownResult> suggest(QString title, AiConfig config, OptDateTime deadline,
                                         std::optional<QString> note);
    // The chat service's steps; throws on every problem (address, transport, time limit, status, shape).
    QCoro::Task<QStringList> _requestRemote(QString title, AiConfig config, OptDateTime deadline,
                                            std::optional<QString> note);

    // The request body as UTF-8 JSON text, keys in the order the chat services document.
    static QByteArray buildRequestBody(const QString& title, const OptDateTime& deadline, const QString& model,
                                       const std::optional<QString>& note);
    // The first choice's message content of a chat reply body; throws FormatException without one.
    static QString contentOfReply(const QByteArray& body);
    // At most eight steps read from the reply's message content; possibly none.
    static QStringList parseSuggestions(const QString& content);
    static QStringList localSuggestions(const QString& title);

    // Whom TLS trusts (tests trust their own certificate this way only) and the clock of the time limit.
    void setSslConfiguration(const QSslConfiguration& config) { m_ssl = config; }
    void setTimerSource(TimerSource* timers);

private:
    QNetworkAccessManager* m_network;
    // None: the system's trust, loaded by the first secure request rather than when the program starts.
    std::optional<QSslConfiguration> m_ssl;
    TimerSource* m_timers;
};
