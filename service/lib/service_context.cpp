#include "service_context.h"

#include "auth_store.h"
#include "iso_time.h"
#include "sms_codes.h"

ServiceContext::ServiceContext(QString connectionName, ServiceSettings settings)
    : m_connectionName(std::move(connectionName)), m_settings(settings)
{
}

void ServiceContext::openStores()
{
    m_auth = std::make_unique<AuthStore>(*this);
    m_smsCodes = std::make_unique<SmsCodeBook>(*this);
}

ServiceContext::~ServiceContext() = default;

QSqlDatabase ServiceContext::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QDateTime ServiceContext::nowUtc() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

qint64 ServiceContext::nowMicros() const
{
    return nowUtc().toMSecsSinceEpoch() * 1000;
}

QString ServiceContext::serverTime() const
{
    return formatIsoUtcMicros(nowMicros());
}
