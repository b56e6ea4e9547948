#include "ids.h"

#include <QUuid>

QString newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString nameBasedUuid(const QString& name)
{
    // Fixed for good: every id derived so far depends on it.
    static const QUuid kNamespace(QStringLiteral("918b6804-76b1-4716-b39f-cbe2c1a44f62"));
    return QUuid::createUuidV5(kNamespace, name).toString(QUuid::WithoutBraces).toLower();
}
