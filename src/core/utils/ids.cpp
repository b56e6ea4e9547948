#include "ids.h"

#include <QUuid>

QString newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
