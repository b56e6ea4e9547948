/*
 * Checks the date-time value: reading and writing its text, ordering, the optional wrapper,
 * calendar steps and conversion between local time and UTC. Much of it is about zone offsets,
 * which are cached, and compares them with Qt's own conversion around clock changes and from
 * several threads. The zone is process-wide state: a test that switches it sets TZ, calls tzset
 * and puts the old value back, since others count on a start zone of +08:00. The last test covers
 * the replaceable clock.
 */
#include "fake_clock.h"
#include "odd_zones.h"
#include "test_registry.h"
#include "utils/date_time.h"

#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <thread>
#include <vector>

class TstDateTime : public QObject {
    Q_OBJECT
private slots:
    // A local time is written without a suffix and one with an offset is turned into UTC with Z.
    // The fraction has three digits when the microseconds beyond the millisecond are zero,
    // otherwise six.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::addRow("local millis") << "2025-03-01T09:30:00.000"
                                      << "2025-03-01T09:30:00.000";
        QTest::addRow("local micros") << "2025-03-01T09:30:12.345678"
                                      << "2025-03-01T09:30:12.345678";
        QTest::addRow("micros zero dropped") << "2025-03-01T09:30:12.345000"
                                             << "2025-03-01T09:30:12.345";
        QTest::addRow("utc stays utc") << "2025-03-01T09:30:00Z"
                                       << "2025-03-01T09:30:00.000Z";
        QTest::addRow("offset becomes utc") << "2025-03-01T09:30:00+08:00"
                                            << "2025-03-01T01:30:00.000Z";
        // 20:00 at -05:30 is 25:30 in UTC, so the date moves on to 2 March as well.
        QTest::addRow("negative offset") << "2025-03-01T20:00:00.5-05:30"
                                         << "2025-03-02T01:30:00.500Z";
        QTest::addRow("date only") << "2025-03-01"
                                   << "2025-03-01T00:00:00.000";
        QTest::addRow("blank and comma") << "2025-03-01 09:30:00,25"
                                         << "2025-03-01T09:30:00.250";
        // Digits past the sixth are cut off, not rounded: rounding .1234567 would end in 457.
        QTest::addRow("long fraction kept to micros") << "2025-03-01T09:30:00.1234567"
                                                      << "2025-03-01T09:30:00.123456";
        QTest::addRow("utc micros") << "2025-03-01T09:30:00.000001Z"
                                    << "2025-03-01T09:30:00.000001Z";
        // This is one microsecond before the epoch. Splitting -1 into milliseconds and a rest has
        // to round down, to -1 ms and 999 µs; rounding toward zero would leave a negative rest.
        QTest::addRow("utc before 1970") << "1969-12-31T23:59:59.999999Z"
                                         << "1969-12-31T23:59:59.999999Z";
        QTest::addRow("local before the zone had whole-minute offsets") << "1890-06-01T12:00:00.000999"
                                                                        << "1890-06-01T12:00:00.000999";
        QTest::addRow("far year") << "404050-03-02T10:00:00.000123"
                                  << "404050-03-02T10:00:00.000123";
    }
    // Reading the written text again must give the same text, so a stored value does not drift
    // when it is loaded and saved repeatedly.
    void roundTrip()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto dt = DateTime::parse(input);
        QVERIFY(dt.has_value());
        QCOMPARE(dt->toIsoString(), written);
        QCOMPARE(DateTime::parse(dt->toIsoString())->toIsoString(), written);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("empty") << "";
        QTest::addRow("words") << "tomorrow";
        QTest::addRow("bad month") << "2025-13-01";
        QTest::addRow("bad day") << "2025-02-30";
        QTest::addRow("bad hour") << "2025-02-01T25:00";
        QTest::addRow("trailing junk") << "2025-02-01T10:00:00x";
    }
    // The same bad input is put to both entry points: parse answers with an empty optional,
    // parseOrNull with a null time.
    void rejects()
    {
        QFETCH(QString, input);
        QVERIFY(!DateTime::parse(input).has_value());
        QVERIFY(DateTime::parseOrNull(input).isNull());
    }

    // Comparison goes by the instant, not by the text or the form: 09:30 at +08:00 equals 01:30Z,
    // and one microsecond more is already later. A null time sorts before a real one.
    void ordersByInstantAcrossForms()
    {
        const auto local = *DateTime::parse(u"2025-03-01T09:30:00"); // +08:00 here
        const auto utc = *DateTime::parse(u"2025-03-01T01:30:00Z");
        QCOMPARE(local, utc);
        QVERIFY(*DateTime::parse(u"2025-03-01T01:30:00.000001Z") > local);
        QVERIFY(DateTime() < local);
    }

    // A stored time may name a year far past what microseconds since the epoch can hold: it still orders
    // after every ordinary time, and differences saturate instead of overflowing.
    void farYearsSaturateInMicroseconds()
    {
        const auto far = DateTime::parse(u"404050-03-02T10:00:00.000123");
        QVERIFY(far.has_value());
        const auto now = *DateTime::parse(u"2025-03-01T09:30:00");
        // A signed 64-bit count of microseconds reaches about 292,000 years past 1970, so the year
        // 404050 is clamped to the largest value. The differences below need to keep their sign
        // even when clamped.
        QCOMPARE(far->toMicrosSinceEpoch(), std::numeric_limits<qint64>::max());
        QVERIFY(*far > now);
        QVERIFY(now.microsTo(*far) > 0);
        QVERIFY(far->microsTo(now) < 0);
    }

    // Local times keep the offset the zone rules give them, negative and in odd seconds included.
    void localOffsetsKeepSignAndSeconds_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("wall");
        QTest::addColumn<int>("offset");
        // Offsets are in seconds east of UTC: -12600 is -3:30, 20700 is 5:45, and 29143 is
        // 8:05:43, which an offset kept in whole minutes would lose.
        QTest::addRow("St John's winter") << QByteArray("America/St_Johns") << "2025-01-15T10:00:00.000" << -12600;
        QTest::addRow("Kathmandu") << QByteArray("Asia/Kathmandu") << "2025-01-15T10:00:00.000" << 20700;
        QTest::addRow("Shanghai mean time") << QByteArray("Asia/Shanghai") << "1890-06-01T12:00:00.000" << 29143;
        QTest::addRow("Kiritimati") << QByteArray("Pacific/Kiritimati") << "2025-01-15T23:59:59.999" << 50400;
        QTest::addRow("Pago Pago") << QByteArray("Pacific/Pago_Pago") << "2025-01-15T00:00:00.000" << -39600;
    }
    void localOffsetsKeepSignAndSeconds()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, wall);
        QFETCH(int, offset);
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library takes over a changed TZ when tzset is called, so the call belongs to each
        // change of the variable.
        tzset();
        // The check macros return from the function when they fail. The guard puts the zone back
        // on that path too, so later tests do not run in a foreign zone.
        const auto restore = qScopeGuard([&saved] {
            qputenv("TZ", saved);
            tzset();
        });
        const OptDateTime local = DateTime::parse(wall);
        QVERIFY(local.has_value());
        QCOMPARE(local->offsetFromUtc(), offset);
        QCOMPARE(local->toIsoString(), wall);
        // Going to UTC must leave the instant alone, and coming back must give the same wall time.
        QCOMPARE(local->toMSecsSinceEpoch(), local->toUtc().toMSecsSinceEpoch());
        QCOMPARE(local->toUtc().toLocal().toIsoString(), wall);
    }

    // OptDateTime answers every comparison as std::optional<DateTime> would, a held null time included.
    void optionalComparesAsStdOptional()
    {
        const DateTime early = DateTime::local(QDate(1960, 5, 1), QTime(8, 0));
        const DateTime late = *DateTime::parse(u"2025-03-01T01:30:00.000001Z");
        // Both arrays hold the same four cases in the same order: no value, a held null time, a
        // local time before 1970 and a UTC time with microseconds. The standard optional serves as
        // the reference, so each pair below is compared in both types.
        const std::optional<DateTime> plain[] = {std::nullopt, DateTime(), early, late};
        const OptDateTime compact[] = {std::nullopt, DateTime(), early, late};
        for (std::size_t i = 0; i < std::size(plain); ++i) {
            QCOMPARE(compact[i].has_value(), plain[i].has_value());
            QCOMPARE(compact[i] == std::nullopt, plain[i] == std::nullopt);
            QCOMPARE(compact[i] <=> std::nullopt, plain[i] <=> std::nullopt);
            QCOMPARE(compact[i] == late, plain[i] == late);
            QCOMPARE(compact[i] <=> early, plain[i] <=> early);
            QCOMPARE(compact[i].value_or(late), plain[i].value_or(late));
            for (std::size_t j = 0; j < std::size(plain); ++j) {
                QCOMPARE(compact[i] == compact[j], plain[i] == plain[j]);
                QCOMPARE(compact[i] <=> compact[j], plain[i] <=> plain[j]);
                // Mixed operands are tried with the compact type on either side, so code that
                // still uses the standard optional can be compared with it.
                QCOMPARE(compact[i] == plain[j], plain[i] == plain[j]);
                QCOMPARE(plain[i] == compact[j], plain[i] == plain[j]);
            }
        }
        OptDateTime changed = early;
        changed = std::nullopt;
        QVERIFY(!changed.has_value());
        QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, changed.value());
        // A held null time is a value: has_value is true although the time inside is null. Mixing
        // up the two would lose the difference between unset and set to null.
        changed.emplace(DateTime());
        QVERIFY(changed.has_value() && changed->isNull());
    }

    void calendarDaysKeepWallTime()
    {
        // The hour stays at 23:30 while the date moves, over 29 February 2024 with one day and
        // into March with two.
        const DateTime d = DateTime::local(QDate(2024, 2, 28), QTime(23, 30));
        QCOMPARE(d.addDays(1).toIsoString(), QStringLiteral("2024-02-29T23:30:00.000"));
        QCOMPARE(d.addDays(2).toIsoString(), QStringLiteral("2024-03-01T23:30:00.000"));
    }

    // Converted local times are kept per thread; a zone switched at run time must not be served old ones.
    void zoneSwitchedAtRunTimeIsFollowed()
    {
        const auto before = *DateTime::parse(u"2025-03-30T02:30:00"); // +08:00 here
        const auto summer = *DateTime::parse(u"2025-07-01T12:00:00");
        // Confirms the start zone, on which the six-hour difference below depends.
        QCOMPARE(before.toQDateTime().offsetFromUtc(), 8 * 3600);
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // 02:30 does not exist in Berlin on this day. It is read with the winter offset, +01:00,
        // which is 01:30Z and shows as 03:30 in summer time.
        const auto inGap = *DateTime::parse(u"2025-03-30T02:30:00"); // clocks jump from 02:00 to 03:00
        const qint64 berlinSummer = DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch();
        // The start, 02:30 on 29 March, exists; the step of one day lands in the gap and must be
        // moved the same way.
        const DateTime viaDays = DateTime::local(QDate(2025, 3, 29), QTime(2, 30)).addDays(1);
        // The zone is put back before the first comparison, so a failing one leaves no Berlin
        // behind. The two Berlin times are written out after the switch and must still show 03:30:
        // a value keeps its wall time and does not work it out again in the current zone.
        qputenv("TZ", saved);
        tzset();
        QCOMPARE(inGap.toIsoString(), QStringLiteral("2025-03-30T03:30:00.000"));
        QCOMPARE(viaDays.toIsoString(), QStringLiteral("2025-03-30T03:30:00.000"));
        // Noon is 10:00Z in Berlin in summer and 04:00Z at +08:00, hence six hours.
        QCOMPARE(berlinSummer - summer.toMSecsSinceEpoch(), qint64(6) * 3600 * 1000);
        QCOMPARE(DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch(), summer.toMSecsSinceEpoch());
    }

    // A bulk read does not look for zone switches while it runs; the first conversion after it does.
    void zoneHeldForABulkReadIsLetGoAfterIt()
    {
        const QByteArray saved = qgetenv("TZ");
        const qint64 here = DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch();
        {
            const DateTime::ZoneHold hold;
            // Holds may nest. Both end at the closing brace, and the switch made under them has to
            // be noticed by the next conversion.
            const DateTime::ZoneHold nested;
            // A conversion under the hold, before the switch, so that there is an old zone in use
            // which could wrongly live on.
            QCOMPARE(DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch(), here);
            qputenv("TZ", "Europe/Berlin");
            tzset();
        }
        const qint64 after = DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch();
        qputenv("TZ", saved);
        tzset();
        QCOMPARE(after - here, qint64(6) * 3600 * 1000);
        QCOMPARE(DateTime::parse(u"2025-07-01T12:00:00")->toMSecsSinceEpoch(), here);
    }

    // Without TZ the zone is the system's file, looked at again now and then; a thread's first look must work
    // (its last-look time starts at the lowest value) and give Qt's own local time.
    void unsetZoneFollowsTheSystemFile()
    {
        const QByteArray saved = qgetenv("TZ");
        qunsetenv("TZ");
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", saved);
            tzset();
        });
        // The two start out different, so the comparison cannot pass if the thread never fills
        // them in.
        qint64 ours = 0;
        qint64 qt = 1;
        // A new thread starts with fresh thread-local state, which makes this its first look at
        // the zone. Joining it before the comparison makes both results visible here.
        std::thread([&] {
            ours = DateTime::local(QDate(2025, 7, 1), QTime(12, 0)).toMSecsSinceEpoch();
            qt = QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
        }).join();
        QCOMPARE(ours, qt);
    }

    // Offsets are cached per hour; around clock changes (whole-hour, half-hour, gaps and repeated hours)
    // every value must still match Qt's own conversion, and moving on by elapsed time must cross them.
    void cachedOffsetsMatchTheZoneRulesAroundClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addRow("New York spring gap") << QByteArray("America/New_York") << QDate(2025, 3, 9);
        QTest::addRow("New York repeated hour") << QByteArray("America/New_York") << QDate(2025, 11, 2);
        QTest::addRow("Berlin spring gap") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30);
        // Clocks here go from 02:00 to 02:30, from +10:30 to +11:00. The change falls at 15:30
        // UTC, in the middle of a UTC hour, where one offset for the whole hour would be wrong.
        QTest::addRow("Lord Howe half-hour gap") << QByteArray("Australia/Lord_Howe") << QDate(2025, 10, 5);
        QTest::addRow("Lord Howe half-hour repeat") << QByteArray("Australia/Lord_Howe") << QDate(2025, 4, 6);
    }
    void cachedOffsetsMatchTheZoneRulesAroundClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", saved);
            tzset();
        });
        // Steps of ten minutes put several samples inside even a half-hour gap or repeat.
        for (int minute = 0; minute < 24 * 60; minute += 10) {
            const QTime time(minute / 60, minute % 60);
            const QDateTime qt(day, time, Qt::LocalTime);
            const DateTime ours = DateTime::local(day, time);
            QVERIFY(ours.isValid());
            // A wall time that Qt calls invalid lies in a gap. There is no reference value for it,
            // so the check is just that the result moved forward.
            if (qt.isValid())
                QCOMPARE(ours.toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
            else
                QVERIFY(ours.time() > time); // moved forward out of the gap
            // The same figures are now taken as a UTC instant to test the other direction, in
            // which each instant has exactly one local time.
            const qint64 instant = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
            const DateTime fromInstant = DateTime::localFromMSecs(instant);
            const QDateTime qtFromInstant = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
            QCOMPARE(fromInstant.date(), qtFromInstant.date());
            QCOMPARE(fromInstant.time(), qtFromInstant.time());
            QCOMPARE(fromInstant.offsetFromUtc(), qtFromInstant.offsetFromUtc());
            QCOMPARE(DateTime::utcFromMSecs(instant).toLocal(), fromInstant);
        }
        const DateTime midnight = DateTime::local(day);
        // Five hours of elapsed time, not of clock face: in New York on 9 March, midnight plus
        // five hours shows 06:00, while the distance stays five hours.
        const DateTime later = midnight.addHours(5);
        QCOMPARE(later.toQDateTime().time(), QDateTime::fromMSecsSinceEpoch(later.toMSecsSinceEpoch()).time());
        QCOMPARE(midnight.msecsTo(later), qint64(5) * 3600 * 1000);
    }

    // Offsets are worked out a day at a time and shared between threads. Every hour of a year in zones with
    // odd changes (a gap at midnight, a skipped day, two changes a month apart, half-hour steps, negative
    // summer time), asked for by several fresh threads at once in different orders right after a zone
    // switch, must give what Qt gives for the same wall-clock time or instant.
    void sharedDayOffsetsMatchTheZoneRules_data()
    {
        // The helper has to leave a byte-array zone column and an int year column behind, since
        // the Berlin row is added to them and the test fetches both by name.
        addOddClockChangeZones();
        QTest::addRow("Berlin") << QByteArray("Europe/Berlin") << 2025;
    }
    void sharedDayOffsetsMatchTheZoneRules()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        const QByteArray saved = qgetenv("TZ");
        (void)DateTime::local(QDate(year, 6, 1), QTime(12, 0)); // the table holds the old zone's hours
        qputenv("TZ", zone);
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", saved);
            tzset();
        });
        // Wall times are handled as plain numbers, milliseconds as if the clock showed UTC. That
        // lets the loop count through the hours of the year without a zone rule interfering.
        const qint64 firstHour = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() / 3'600'000;
        const int hours = QDate(year, 1, 1).daysInYear() * 24;
        // A wall-clock time that happens twice: which one mktime picks depends on what it was asked before.
        const auto repeated = [](qint64 wall) {
            const auto offsetAt = [](qint64 instant) {
                return qint64(QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc()) * 1000;
            };
            const auto wallOf = [&](qint64 instant) { return instant + offsetAt(instant); };
            // The wall time is read once with the offset from well before and once with that from
            // well after; 18 hours is more than zone offsets reach. For 02:30 in Berlin on 26
            // October 2025 this gives 00:30Z and 01:30Z, and both show 02:30, so it is repeated.
            // In a gap the two differ as well, but neither shows the asked time.
            const qint64 early = wall - offsetAt(wall - 18 * 3'600'000);
            const qint64 late = wall - offsetAt(wall + 18 * 3'600'000);
            return early != late && wallOf(early) == wall && wallOf(late) == wall;
        };
        constexpr int kThreads = 4;
        // Each thread appends to its own list, so no lock is needed, and the vector has its full
        // size before the threads start. The check macros stay in the main thread, which reports
        // after the join.
        std::vector<QStringList> faults(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index t is captured by value because the loop goes on changing it while the
            // threads run.
            threads.emplace_back([&, t] {
                // 7919 is prime and divides neither 8760 nor 8784, the hours in a year, so thread
                // 0 meets each hour once.
                for (int i = 0; i < hours; ++i) {
                    // Thread t walks the hours with its own stride, so the threads meet each day at other times.
                    const int k = int((qint64(i) * (2 * t + 1) * 7919 + t * 1000) % hours);
                    // Moves the sample off the full hour, differently per hour and thread: for
                    // hour 1, thread 0 asks for 01:00:07.001 and thread 1 for 01:01:08.001.
                    const qint64 wall = (firstHour + k) * 3'600'000 + (qint64(k) * 7'001 + t * 61'000) % 3'600'000;
                    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(wall, Qt::UTC);
                    QDateTime qt(asUtc.date(), asUtc.time(), Qt::LocalTime);
                    // The offset of the day before is the one in force before the jump; applying
                    // it to the missing time gives the instant that the gap pushes it to.
                    if (!qt.isValid()) // in a gap: moved forward by it
                        qt = asUtc.addSecs(
                            -QDateTime(asUtc.date().addDays(-1), asUtc.time(), Qt::LocalTime).offsetFromUtc());
                    const DateTime ours = DateTime::local(asUtc.date(), asUtc.time());
                    // In a repeated hour either of the two instants is a right answer, so a
                    // difference from Qt there is not a fault.
                    if (ours.toMSecsSinceEpoch() != qt.toMSecsSinceEpoch() && !repeated(wall))
                        faults[t].append(u"wall " + asUtc.toString(Qt::ISODateWithMs));
                    // From an instant there is one right wall time, so this direction allows no
                    // exception.
                    const DateTime fromInstant = DateTime::localFromMSecs(wall);
                    const QDateTime qtFromInstant = QDateTime::fromMSecsSinceEpoch(wall, Qt::LocalTime);
                    if (fromInstant.date() != qtFromInstant.date() || fromInstant.time() != qtFromInstant.time() ||
                        fromInstant.offsetFromUtc() != qtFromInstant.offsetFromUtc())
                        faults[t].append(u"instant " + asUtc.toString(Qt::ISODateWithMs));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // At most five faults of a thread are printed; a wrong offset can spoil thousands of
        // hours.
        for (const QStringList& list : faults)
            QVERIFY2(list.isEmpty(), qPrintable(list.mid(0, 5).join(u", ")));
    }

    void fakeClockIsInstalledForItsLifetime()
    {
        const DateTime moment = FakeClock::at(2025, 3, 7, 9, 30);
        {
            // The fake clock takes over clockNow from its construction to the end of the block. 90
            // minutes after 09:30 is 11:00, and after the block the moment, long past, must no
            // longer be returned.
            FakeClock clock(moment);
            QCOMPARE(clockNow(), moment);
            clock.advanceMinutes(90);
            QCOMPARE(clockNow().toIsoString(), QStringLiteral("2025-03-07T11:00:00.000"));
        }
        QVERIFY(clockNow() != moment);
    }
};

PLINDO_TEST(TstDateTime)
#include "tst_date_time.moc"
