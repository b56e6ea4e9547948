/*
 * Holds what the API areas share: the stores, the clock, the settings and the address links start
 * with. The constructor only keeps its arguments; openStores() must run on an open database before
 * the store accessors, which dereference pointers that are null until then. A RequestScope swaps
 * the base address for as long as one request is handled.
 */
#include "service_context.h"

#include "auth_store.h"
#include "http/attempt_limits.h"
#include "http/iso_time.h"
#include "password_hasher.h"
#include "sms_codes.h"
#include "users_table.h"

ServiceContext::ServiceContext(QString connectionName, ServiceSettings settings)
    : m_connectionName(std::move(connectionName)), m_settings(settings)
{
}

void ServiceContext::openStores()
{
    m_passwords = std::make_unique<PasswordHasher>(m_settings.passwordHashCost);
    m_attempts = std::make_unique<AttemptLimits>(*this);
    // The token tables refer to the accounts table, so it comes first.
    createUsersTable(database());
    m_auth = std::make_unique<AuthStore>(*this);
    m_smsCodes = std::make_unique<SmsCodeBook>(*this);
}

ServiceContext::~ServiceContext()
{
    // Runs before any member is destroyed, even those declared after m_passwords, so hashes still
    // running find the context whole.
    m_passwords.reset();
}

ServiceContext::RequestScope::RequestScope(ServiceContext& context, const QString& baseUrl)
    : m_context(context), m_previous(context.m_requestBaseUrl)
{
    m_context.m_requestBaseUrl = baseUrl;
}

ServiceContext::RequestScope::~RequestScope()
{
    // Puts back the saved address, not an empty one, so scopes may nest if they end in reverse
    // order.
    m_context.m_requestBaseUrl = m_previous;
}

QSqlDatabase ServiceContext::database() const
{
    // The false keeps Qt from opening a closed connection here.
    return QSqlDatabase::database(m_connectionName, false);
}

QDateTime ServiceContext::nowUtc() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

qint64 ServiceContext::nowMicros() const
{
    // The clock gives milliseconds, so the last three digits are 0: 1234 ms becomes 1,234,000.
    return nowUtc().toMSecsSinceEpoch() * 1000;
}

QString ServiceContext::serverTime() const
{
    return formatIsoUtcMicros(nowMicros());
}
