#include "fakes/log_capture.h"
#include "state_sync_fixture.h"
#include "test_registry.h"

namespace {

// The same installation started again: a new storage handle and central state over the device's stores.
struct Restart {
    StorageService storage;
    AppState state{storage};
    SyncEngine engine;

    explicit Restart(Device& device) : storage(device.prefs, device.secure), engine(device.remote)
    {
        await(state.load(true));
    }

    QStringList titles() const
    {
        QStringList out;
        for (const Item& item : state.items())
            out.append(item.title);
        out.sort();
        return out;
    }
};

} // namespace

class TstDamagedListRecovery final : public QObject {
    Q_OBJECT
private slots:
    void damagedItemsComeBackFromTheService()
    {
        SyncWorld world;
        auto device = world.device();
        device->addItem(QStringLiteral("a1"), QStringLiteral("一"));
        device->addItem(QStringLiteral("a2"), QStringLiteral("二"));
        device->passOrFail();
        device->passOrFail(); // the second pass pulls them back and leaves a cursor
        const QString itemsKey = u"u:" + world.account.userId + u":items_v1";
        const QString cursorKey = u"u:" + world.account.userId + u":last_sync_cursor_v1";
        QVERIFY(device->prefs.contains(cursorKey));

        // An older build or a bad disk left the list undecodable.
        const QString damaged = device->prefs.text(itemsKey)->chopped(7);
        device->prefs.setText(itemsKey, damaged);

        LogCapture log("plindo.storage");
        Restart restart(*device);
        QCOMPARE(restart.state.dataOwner(), world.account.userId);
        QVERIFY(restart.state.items().isEmpty());
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取事项数据失败，返回空列表")).size(), 1);
        QVERIFY(!device->prefs.contains(cursorKey));

        world.tick();
        const Item added = await(restart.state.addItem(QStringLiteral("新")));
        await(restart.storage._flushPendingSaves());
        QVERIFY(device->prefs.text(itemsKey)->contains(added.id));
        QCOMPARE(restart.storage.keptCopyText(itemsKey), damaged);

        // The pass pulls from the start: the service's items are back beside the new one, which went up.
        const TaskResult<SyncResult> pass = runTask(restart.state.runSync(restart.engine));
        QVERIFY2(pass.ok(), qPrintable(pass.error.value_or(QString())));
        QCOMPARE(restart.titles(), QStringList({"一", "二", "新"}));
        await(restart.storage._flushPendingSaves());
        QCOMPARE(restart.storage.keptCopyText(itemsKey), damaged);
        auto other = world.device();
        other->passOrFail();
        QCOMPARE(other->visibleTitles(), QStringList({"一", "二", "新"}));
    }
};

PLINDO_TEST(TstDamagedListRecovery)
#include "tst_damaged_list_recovery.moc"
