/*
 * Draws six-digit codes and checks them against an in-memory table with one entry per phone
 * number, so a restart forgets them. issue() writes an entry, replacing the previous one along
 * with its count of wrong tries. check() leaves a matched code in place, so the caller has to call
 * consume() once the sign-in or binding is stored. Expiry is tested on use; the sweep in issue()
 * merely frees entries nobody came back for.
 */
#include "sms_codes.h"

#include "service_context.h"

#include <QLoggingCategory>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcServiceSms, "plindo.service.sms", QtInfoMsg)

namespace {

qint64 microsSmsCodes(std::chrono::seconds seconds)
{
    return static_cast<qint64>(seconds.count()) * 1'000'000;
}

} // namespace

SmsCodeBook::SmsCodeBook(ServiceContext& context) : m_context(context) {}

SmsCodeBook::IssueResult SmsCodeBook::issue(const QString& phone)
{
    const qint64 now = m_context.nowMicros();
    dropExpired();
    const auto existing = m_codes.constFind(phone);
    if (existing != m_codes.cend() && now - existing->issuedAtMicros < microsSmsCodes(m_context.settings().smsResendInterval)) {
        return IssueResult::TooFrequent;
    }
    // Padding keeps leading zeros: a drawn 42 becomes 000042, so the text has six digits.
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1'000'000), 6, 10, QLatin1Char('0'));
    m_codes.insert(phone, Entry{code, now, 0});
    qCInfo(lcServiceSms).noquote() << "SMS code for" << phone << "is" << code;
    return IssueResult::Sent;
}

SmsCodeBook::CheckResult SmsCodeBook::check(const QString& phone, const QString& code)
{
    const auto it = m_codes.find(phone);
    if (it == m_codes.end()) {
        return CheckResult::NoCode;
    }
    if (isExpired(*it)) {
        m_codes.erase(it);
        return CheckResult::NoCode;
    }
    // sodium_memcmp takes the same time wherever the texts differ; the sizes must match first
    // because it reads that many bytes from both.
    if (code.size() == it->code.size() &&
        sodium_memcmp(it->code.constData(), code.constData(), sizeof(QChar) * static_cast<size_t>(code.size())) == 0) {
        return CheckResult::Ok;
    }
    if (++it->wrongAttempts >= kMaxWrongAttempts) {
        m_codes.erase(it);
    }
    return CheckResult::Wrong;
}

std::optional<QString> SmsCodeBook::lastCode(const QString& phone) const
{
    const auto it = m_codes.constFind(phone);
    if (it == m_codes.cend() || isExpired(*it)) {
        return std::nullopt;
    }
    return it->code;
}

void SmsCodeBook::dropExpired()
{
    // Codes nobody checked stay until a later send sweeps them out; at most once per resend interval.
    const qint64 now = m_context.nowMicros();
    if (now - m_lastSweepMicros < microsSmsCodes(m_context.settings().smsResendInterval)) {
        return;
    }
    m_lastSweepMicros = now;
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        it = isExpired(*it) ? m_codes.erase(it) : std::next(it);
    }
}

bool SmsCodeBook::isExpired(const Entry& entry) const
{
    return m_context.nowMicros() - entry.issuedAtMicros >= microsSmsCodes(m_context.settings().smsCodeLifetime);
}
