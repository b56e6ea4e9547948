#include "state/record_index.h"
#include "state_sync_fixture.h"
#include "test_registry.h"

namespace {

struct PassCounts {
    qint64 firstPass = 0;  // n new records into an empty state
    qint64 updatePass = 0; // n newer copies over a state holding all n
};

QList<SyncRecord> itemRecords(int count, const DateTime& at, const QString& titlePrefix)
{
    QList<SyncRecord> records;
    for (int i = 0; i < count; ++i) {
        const Item item(QStringLiteral("item-%1").arg(i), titlePrefix + QString::number(i), at, at);
        records.append(syncRecordOf(SyncEntity::Item, item));
    }
    return records;
}

// How many records the state's id lookups examine in two passes over `count` pulled items.
PassCounts countPasses(int count)
{
    SyncWorld world;
    ApiRemoteDataSource writer([]() -> QCoro::Task<bool> { co_return false; },
                               [token = world.account.token] { return AccessToken(token); },
                               world.service.baseUrl());
    const PushResult first = await(writer.push(itemRecords(count, world.clock.now(), QStringLiteral("第一版 ")),
                                               world.account.token));
    if (first.accepted.size() != count)
        qFatal("the service took %lld of %d records", qlonglong(first.accepted.size()), count);
    auto device = world.device();

    PassCounts counts;
    RecordLookupProbe::setCounter(&counts.firstPass);
    device->passOrFail();
    RecordLookupProbe::setCounter(nullptr);

    world.tick();
    await(writer.push(itemRecords(count, world.clock.now(), QStringLiteral("第二版 ")), world.account.token));
    RecordLookupProbe::setCounter(&counts.updatePass);
    device->passOrFail();
    RecordLookupProbe::setCounter(nullptr);

    if (device->state.items().size() != count || device->state.items().constLast().title != u"第二版 " +
                                                                                                QString::number(count - 1))
        qFatal("the passes did not apply every record");
    return counts;
}

} // namespace

// A sync pass looks each pulled record up in the state's lists, several times per record. The records
// examined must grow in step with the records pulled: a lookup that scans the list makes ten times the
// records cost a hundred times the examinations.
class SyncApplyScalingTest final : public QObject {
    Q_OBJECT

private slots:
    // A large pull reads its items ahead on the pool threads: what lands must be what the record-by-record
    // apply gives, an unreadable record skipped and a deleted envelope applied as a deletion.
    void aLargePullAppliesEveryRecordAsItsData()
    {
        SyncWorld world;
        ApiRemoteDataSource writer([]() -> QCoro::Task<bool> { co_return false; },
                                   [token = world.account.token] { return AccessToken(token); },
                                   world.service.baseUrl());
        const DateTime at = world.clock.now();
        QList<SyncRecord> records = itemRecords(1500, at, QStringLiteral("事项 "));
        QJsonObject unreadable = records[7].data();
        unreadable[QStringLiteral("title")] = 7;
        records[7] = SyncRecord(records[7].id(), SyncEntity::Item, unreadable, at, false);
        records[11] = SyncRecord(records[11].id(), SyncEntity::Item, records[11].data(), at, true);
        QCOMPARE(await(writer.push(records, world.account.token)).accepted.size(), 1500);

        auto device = world.device();
        device->passOrFail();
        const QList<Item> items = AppStateTestAccess::items(device->state);
        QCOMPARE(items.size(), 1499);
        for (const Item& item : items) {
            const int i = item.id.mid(5).toInt();
            QVERIFY(i != 7);
            QCOMPARE(item.title, QStringLiteral("事项 %1").arg(i));
            QCOMPARE(item.deletedAt.has_value(), i == 11);
            QVERIFY(!item.dirty);
        }
    }

    void lookupsGrowLinearlyWithThePulledRecords()
    {
        const PassCounts small = countPasses(300);
        const PassCounts large = countPasses(3000);
        QVERIFY(small.firstPass > 0 && small.updatePass > 0); // the lookups go through the probe
        for (const auto& [name, smallCount, largeCount] :
             {std::tuple{"first pass", small.firstPass, large.firstPass},
              std::tuple{"update pass", small.updatePass, large.updatePass}}) {
            QVERIFY2(largeCount <= 12 * smallCount,
                     qPrintable(QStringLiteral("%1: %2 examined for 300 records, %3 for 3000")
                                    .arg(QLatin1String(name))
                                    .arg(smallCount)
                                    .arg(largeCount)));
            QVERIFY2(largeCount <= 10 * 3000, qPrintable(QStringLiteral("%1: %2 examined for 3000 records")
                                                             .arg(QLatin1String(name))
                                                             .arg(largeCount)));
        }
    }
};

PLINDO_TEST(SyncApplyScalingTest)
#include "tst_sync_apply_scaling.moc"
