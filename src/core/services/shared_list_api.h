#pragma once

#include "models/shared_list.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The client of the service's shared-list API (/shared/*). Transport failures and statuses of 500 or more
// are tried up to 3 times with a growing, jittered wait; a 401 runs the shared token refresh and repeats
// the whole request once. Every failure becomes a SharedListException with a message ready to show; a
// successful reply of the wrong shape throws FormatException.
class SharedListApi final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListApi)

public:
    using TokenGetter = std::function<std::optional<QString>()>;
    using RefreshCallback = std::function<QCoro::Task<bool>()>;

    static constexpr int kMaxAttempts = 3;
    static constexpr std::chrono::milliseconds kAttemptTimeout{15'000};
    static constexpr std::chrono::milliseconds kRetryBaseDelay{500};
    // A reply larger than this is cut off and treated as unreadable.
    static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

    // `baseUrl` must be https, or http on a loopback address (the local service).
    SharedListApi(RefreshCallback refresh, TokenGetter tokenGetter,
                  QString baseUrl = QStringLiteral(PLINDO_SERVICE_BASE_URL), QObject* parent = nullptr);
    ~SharedListApi() override;

    QCoro::Task<SharedListsSnapshot> lists();
    QCoro::Task<SharedPullResult> pull(QString listId, qint64 since);

    // Tried once: a lost reply may hide a list that was created, and a second try would make another.
    QCoro::Task<SharedList> create(QString title);
    QCoro::Task<SharedList> join(QString inviteCode);
    QCoro::Task<SharedInvite> invite(QString code);
    QCoro::Task<SharedList> rename(QString listId, QString title);
    // These change what is not changed twice: when a reply was lost and the retry is refused because the
    // change is already in place (the member gone, the list handed over, left or disbanded), that is the
    // success; kick and transfer confirm it and answer the list as it now stands.
    QCoro::Task<SharedList> kick(QString listId, QString userId);
    QCoro::Task<SharedList> transfer(QString listId, QString userId);
    QCoro::Task<void> leave(QString listId);
    QCoro::Task<void> disband(QString listId);
    QCoro::Task<void> seen(QString listId, qint64 seq);

    QCoro::Task<SharedTask> createTask(QString id, QString listId, QString title, std::optional<QString> note,
                                       std::optional<QString> dueDay, std::optional<QString> assigneeId);
    QCoro::Task<SharedTask> updateTask(QString id, qint64 version, QString title, std::optional<QString> note,
                                       std::optional<QString> dueDay, std::optional<QString> assigneeId);
    QCoro::Task<SharedTask> setDone(QString id, bool done);
    QCoro::Task<void> deleteTask(QString id);

    const QString& baseUrl() const { return m_baseUrl; }
    // The whole-reply limit of one attempt; tests shorten it.
    void setAttemptTimeout(std::chrono::milliseconds timeout) { m_attemptTimeout = timeout; }

private:
    enum class Verb { Get, Post };
    struct RawReply {
        int status = 0;
        QByteArray body;
    };

    // `nonRepeatable`: the body is sent again only by this routine's own retry, which marks a refusal after a
    // lost reply (SharedListException::followsLostReply). `replyLostBefore`: an attempt before the token
    // refresh that led here ended without a reply.
    QCoro::Task<QJsonObject> _request(Verb verb, QString path, QByteArray body, int maxAttempts = kMaxAttempts,
                                      bool retried = false, bool nonRepeatable = false, bool replyLostBefore = false);
    // `oneShot`: the body is never sent a second time, not even by the HTTP client's own resend.
    QCoro::Task<std::optional<RawReply>> sendOnce(Verb verb, const QString& path, const QByteArray& body,
                                                  const std::optional<QString>& token, bool oneShot);
    QCoro::Task<QJsonObject> post(QString path, QString body, int maxAttempts = kMaxAttempts);
    QCoro::Task<QJsonObject> postNonRepeatable(QString path, QString body);
    // The list with this id as the service now has it; none when the user no longer sees it.
    QCoro::Task<std::optional<SharedList>> currentList(QString listId);

    RefreshCallback m_refresh;
    TokenGetter m_tokenGetter;
    QString m_baseUrl;
    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_attemptTimeout = kAttemptTimeout;
};
