#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>

class ServiceContext;

// Events per key (a phone number, an e-mail address, a client address) in a sliding window. Only the
// newest `limit` instants of a key are kept, and keys whose window has passed are swept out.
class AttemptWindow final {
public:
    AttemptWindow(int limit, std::chrono::seconds window);

    // Whether `limit` events of this key fall within the window ending now.
    bool exhausted(const QString& key, qint64 nowMicros) const;
    // How many events of this key fall within the window ending now (at most `limit`).
    int count(const QString& key, qint64 nowMicros) const;
    void record(const QString& key, qint64 nowMicros);
    void forget(const QString& key) { m_events.remove(key); }
    // Removes the key's newest event.
    void takeBack(const QString& key);
    qsizetype trackedKeys() const { return m_events.size(); }

private:
    void sweep(qint64 nowMicros);

    int m_limit;
    qint64 m_windowMicros;
    qint64 m_lastSweepMicros = 0;
    QHash<QString, QList<qint64>> m_events;
};

// The service's guards against guessing: wrong passwords per account and per client address, SMS codes
// sent and SMS codes guessed wrong per phone, per client address and overall, registrations per client
// address and invite codes that match nothing per account and per client address. Kept apart from the
// codes themselves, so that asking for a new code resets none of them.
class AttemptLimits final {
public:
    explicit AttemptLimits(ServiceContext& context);

    bool loginBlocked(const QString& email, const QString& address) const;
    // Counted as a failure from the start, so that guesses sent in parallel cannot pass the limit while
    // their checks are running; a success takes it back.
    void loginAttempted(const QString& email, const QString& address);
    void loginSucceeded(const QString& email, const QString& address);

    bool smsSendBlocked(const QString& phone, const QString& address) const;
    void smsSent(const QString& phone, const QString& address);
    bool smsCheckBlocked(const QString& phone, const QString& address) const;
    // Only for a wrong code against a live one: a number without a code has nothing to guess.
    void smsCodeWrong(const QString& phone, const QString& address);

    bool registrationBlocked(const QString& address) const;
    void registrationAttempted(const QString& address);

    bool inviteLookupBlocked(const QString& userId, const QString& address) const;
    void inviteMissed(const QString& userId, const QString& address);

private:
    qint64 now() const;

    ServiceContext& m_context;
    AttemptWindow m_loginByAccount;
    AttemptWindow m_loginByAddress;
    AttemptWindow m_smsSendsByPhone;
    AttemptWindow m_smsSendsByAddress;
    AttemptWindow m_smsSendsOverall;
    AttemptWindow m_smsWrongByPhone;
    AttemptWindow m_smsWrongByAddress;
    AttemptWindow m_smsWrongOverall;
    AttemptWindow m_registrationsByAddress;
    AttemptWindow m_inviteMissesByAccount;
    AttemptWindow m_inviteMissesByAddress;
};
