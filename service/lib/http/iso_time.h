#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// Instants at microsecond precision. The service compares record ages to the microsecond, the same
// precision the client keeps, so that "newer" and "same instant" mean the same on both sides.

// Reads yyyy-MM-ddTHH:mm[:ss[.fraction]] followed by "Z" or ±hh[:mm]. Text without a zone is refused:
// the service cannot know which local time a device meant.
std::optional<qint64> parseIsoUtcMicros(QStringView text);
// yyyy-MM-ddTHH:mm:ss.zzzZ, with three more digits when the microseconds are not zero.
QString formatIsoUtcMicros(qint64 micros);
// The same appended to `out` as ASCII.
void appendIsoUtcMicros(QByteArray& out, qint64 micros);
