#include "checkin_state_rig.h"
#include "services/platform/home_widget_bridge.h"
#include "services/storage/prefs_store.h"
#include "services/storage/secure_store.h"
#include "state/checkin_widget_entry.h"
#include "test_registry.h"

#include <QTest>

namespace {

// A widget host that keeps what it is given; it has no Today widget data.
struct RecordingBridge final : HomeWidgetBridge {
    QHash<QString, QString> saved;
    QStringList redrawn;
    PlatformError saveData(const QString& entry, const QString& text) override
    {
        saved.insert(entry, text);
        return std::nullopt;
    }
    PlatformError readData(const QString&, QString& text) const override
    {
        text.clear();
        return std::nullopt;
    }
    PlatformError updateWidget(const QString& name) override
    {
        redrawn << name;
        return std::nullopt;
    }
};

} // namespace

// The background entry of a home-screen widget's button: its own client and state over the stored sign-in,
// a quiet refresh and the snapshot for the widgets.
class TstCheckinWidgetEntry : public QObject {
    Q_OBJECT
private slots:
    void checkinActionPushesTheSignedInUsersGoals()
    {
        CheckinStateRig rig;
        rig.createGoal(rig.me, QStringLiteral("喝水"));
        PrefsStore::setInstance(&rig.prefs);
        SecureStore::setInstance(&rig.secure);
        QCoro::waitFor(rig.secure.write(QStringLiteral("api_token_v1"), rig.me.token));
        QCoro::waitFor(rig.secure.write(QStringLiteral("api_refresh_v1"), rig.me.refreshToken));
        QCoro::waitFor(rig.secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(rig.me.userId, rig.me.phone)));
        RecordingBridge bridge;
        HomeWidgetBridge::install(&bridge);

        QCoro::waitFor(homeWidgetBackgroundCallback(QUrl(QStringLiteral("tavrel://focus")), rig.fixture.baseUrl()));
        QVERIFY(bridge.saved.isEmpty());
        QCoro::waitFor(
            homeWidgetBackgroundCallback(QUrl(QStringLiteral("tavrel://checkin-action")), rig.fixture.baseUrl()));

        HomeWidgetBridge::install(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
        const QJsonObject snapshot =
            QJsonDocument::fromJson(bridge.saved.value(QStringLiteral("checkin_data")).toUtf8()).object();
        QCOMPARE(snapshot.value(QStringLiteral("total")).toInt(), 1);
        QCOMPARE(snapshot.value(QStringLiteral("pendingCount")).toInt(), 1);
        QCOMPARE(
            snapshot.value(QStringLiteral("pending")).toArray()[0].toObject().value(QStringLiteral("t")).toString(),
            QStringLiteral("喝水"));
        QCOMPARE(snapshot.value(QStringLiteral("daysStyle")).toString(), QStringLiteral("kept"));
        QCOMPARE(bridge.redrawn.first(), QStringLiteral("CheckinWidgetProvider"));
        // It refreshed with the stored sign-in and kept the goals for that account.
        QCOMPARE(rig.storage.loadCheckinCache().ownerId, rig.me.userId);
    }
};

PLINDO_TEST(TstCheckinWidgetEntry)
#include "tst_checkin_widget_entry.moc"
