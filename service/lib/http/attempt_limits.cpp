/*
 * Remembers the times of recent events per key and tells whether a login, SMS send, code check,
 * registration or invite lookup has to wait. One class keeps a single window; the other combines
 * windows by account, phone or address, some with an overall count. Asking changes nothing and
 * recording refuses nothing, so callers must do both: ask first, then report the event.
 */
#include "attempt_limits.h"

#include "service_context.h"
#include "service_limits.h"

#include <algorithm>

namespace {

// The single key under which the overall windows count everybody's events together.
const QString kEveryone = QStringLiteral("*");

} // namespace

// The limit is at least 1 because with 0, record would drop the event it had just added and leave
// an empty list, on which sweep calls last().
AttemptWindow::AttemptWindow(int limit, std::chrono::seconds window)
    : m_limit(qMax(1, limit)), m_windowMicros(static_cast<qint64>(window.count()) * 1'000'000)
{
}

// A list holds at most m_limit times, oldest first, so a full one blocks just as long as its
// oldest time is inside the window. With limit 3 and a 60 s window, events at 0, 10 and 50 s block
// until 60 s, when the key is free again.
bool AttemptWindow::exhausted(const QString& key, qint64 nowMicros) const
{
    const auto it = m_events.constFind(key);
    return it != m_events.cend() && it->size() >= m_limit && nowMicros - it->first() < m_windowMicros;
}

int AttemptWindow::count(const QString& key, qint64 nowMicros) const
{
    const auto it = m_events.constFind(key);
    if (it == m_events.cend()) {
        return 0;
    }
    // Expired times can still be in the list, so each age is checked; the result cannot exceed the
    // limit, as record trims the list.
    return static_cast<int>(std::count_if(it->cbegin(), it->cend(),
                                          [&](qint64 at) { return nowMicros - at < m_windowMicros; }));
}

void AttemptWindow::record(const QString& key, qint64 nowMicros)
{
    // Must come before the reference below is taken, since erasing entries could invalidate it.
    sweep(nowMicros);
    QList<qint64>& events = m_events[key];
    events.append(nowMicros);
    // Dropping the oldest time lets an event recorded during a block prolong it: adding 55 s to 0,
    // 10 and 50 s with limit 3 moves the end from 60 s to 70 s.
    if (events.size() > m_limit) {
        events.removeFirst();
    }
}

void AttemptWindow::takeBack(const QString& key)
{
    const auto it = m_events.find(key);
    if (it == m_events.end()) {
        return;
    }
    it->removeLast();
    // No empty list may stay in the map, because exhausted and sweep read its first or last
    // element.
    if (it->isEmpty()) {
        m_events.erase(it);
    }
}

void AttemptWindow::sweep(qint64 nowMicros)
{
    // Limits full passes over the map to one per eighth of the window, so every 10 s at most for
    // 80 s. Expired keys may linger meanwhile without changing an answer, as exhausted and count
    // check ages themselves.
    if (nowMicros - m_lastSweepMicros < m_windowMicros / 8) {
        return;
    }
    m_lastSweepMicros = nowMicros;
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (nowMicros - it->last() >= m_windowMicros) {
            it = m_events.erase(it);
        } else {
            ++it;
        }
    }
}

AttemptLimits::AttemptLimits(ServiceContext& context)
    : m_context(context),
      m_loginByAccount(ServiceLimits::kLoginFailuresPerAccount, ServiceLimits::kLoginFailureWindow),
      m_loginByAddress(ServiceLimits::kLoginFailuresPerAddress, ServiceLimits::kLoginFailureWindow),
      m_smsSendsByPhone(ServiceLimits::kSmsSendsPerPhone, ServiceLimits::kSmsSendWindow),
      m_smsSendsByAddress(ServiceLimits::kSmsSendsPerAddress, ServiceLimits::kSmsSendWindow),
      m_smsSendsOverall(ServiceLimits::kSmsSendsOverall, ServiceLimits::kSmsSendWindow),
      m_smsWrongByPhone(ServiceLimits::kSmsWrongCodesPerPhone, ServiceLimits::kSmsWrongCodeWindow),
      m_smsWrongByAddress(ServiceLimits::kSmsWrongCodesPerAddress, ServiceLimits::kSmsWrongCodeWindow),
      m_smsWrongOverall(ServiceLimits::kSmsWrongCodesOverall, ServiceLimits::kSmsWrongCodeWindow),
      m_registrationsByAddress(ServiceLimits::kRegistrationsPerAddress, ServiceLimits::kRegistrationWindow),
      m_inviteMissesByAccount(ServiceLimits::kInviteMissesPerAccount, ServiceLimits::kInviteMissWindow),
      m_inviteMissesByAddress(ServiceLimits::kInviteMissesPerAddress, ServiceLimits::kInviteMissWindow)
{
}

qint64 AttemptLimits::now() const
{
    return m_context.nowMicros();
}

bool AttemptLimits::loginBlocked(const QString& email, const QString& address) const
{
    const qint64 at = now();
    return m_loginByAccount.exhausted(email, at) || m_loginByAddress.exhausted(address, at);
}

// Counts the attempt as a failure until loginSucceeded undoes it, so attempts still being checked
// already use up the limit.
void AttemptLimits::loginAttempted(const QString& email, const QString& address)
{
    const qint64 at = now();
    m_loginByAccount.record(email, at);
    m_loginByAddress.record(address, at);
}

// Expects a preceding loginAttempted. The account starts afresh, but the address gets back just
// one event, so signing in to one account does not wipe out failures made from that address on
// others.
void AttemptLimits::loginSucceeded(const QString& email, const QString& address)
{
    m_loginByAccount.forget(email);
    m_loginByAddress.takeBack(address);
}

bool AttemptLimits::smsSendBlocked(const QString& phone, const QString& address) const
{
    const qint64 at = now();
    // Past the overall count only the addresses that have had their small share wait: a stranger who
    // fills it from a few dozen addresses locks out nobody but those addresses.
    return m_smsSendsByPhone.exhausted(phone, at) || m_smsSendsByAddress.exhausted(address, at) ||
           (m_smsSendsOverall.exhausted(kEveryone, at) &&
            m_smsSendsByAddress.count(address, at) >= ServiceLimits::kSmsSendsPerAddressWhenBusy);
}

void AttemptLimits::smsSent(const QString& phone, const QString& address)
{
    const qint64 at = now();
    m_smsSendsByPhone.record(phone, at);
    m_smsSendsByAddress.record(address, at);
    m_smsSendsOverall.record(kEveryone, at);
}

// Follows the same rule as smsSendBlocked. If the busy share were 2, then with the overall window
// full an address with 1 recent wrong code may go on and one with 2 waits.
bool AttemptLimits::smsCheckBlocked(const QString& phone, const QString& address) const
{
    const qint64 at = now();
    return m_smsWrongByPhone.exhausted(phone, at) || m_smsWrongByAddress.exhausted(address, at) ||
           (m_smsWrongOverall.exhausted(kEveryone, at) &&
            m_smsWrongByAddress.count(address, at) >= ServiceLimits::kSmsWrongCodesPerAddressWhenBusy);
}

void AttemptLimits::smsCodeWrong(const QString& phone, const QString& address)
{
    const qint64 at = now();
    m_smsWrongByPhone.record(phone, at);
    m_smsWrongByAddress.record(address, at);
    m_smsWrongOverall.record(kEveryone, at);
}

bool AttemptLimits::registrationBlocked(const QString& address) const
{
    return m_registrationsByAddress.exhausted(address, now());
}

// Unlike a login, a registration is not taken back after success.
void AttemptLimits::registrationAttempted(const QString& address)
{
    m_registrationsByAddress.record(address, now());
}

bool AttemptLimits::inviteLookupBlocked(const QString& userId, const QString& address) const
{
    const qint64 at = now();
    return m_inviteMissesByAccount.exhausted(userId, at) || m_inviteMissesByAddress.exhausted(address, at);
}

// Counting under both keys means that changing the account or the address alone does not escape
// the other count.
void AttemptLimits::inviteMissed(const QString& userId, const QString& address)
{
    const qint64 at = now();
    m_inviteMissesByAccount.record(userId, at);
    m_inviteMissesByAddress.record(address, at);
}
