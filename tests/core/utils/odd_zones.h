#pragma once

#include <QByteArray>
#include <QTest>

// Zones whose clock changes trip up offset caches: a gap at midnight, a skipped day, two changes a month
// apart, half-hour steps and negative summer time. Adds the rows "zone" and "year" of a data function.
inline void addOddClockChangeZones()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("year");
    QTest::addRow("Sao Paulo, gap at midnight") << QByteArray("America/Sao_Paulo") << 2018;
    QTest::addRow("Apia, a skipped day") << QByteArray("Pacific/Apia") << 2011;
    QTest::addRow("Casablanca, Ramadan") << QByteArray("Africa/Casablanca") << 2012;
    QTest::addRow("Lord Howe, half hours") << QByteArray("Australia/Lord_Howe") << 2025;
    QTest::addRow("Dublin, negative summer time") << QByteArray("Europe/Dublin") << 2025;
}
