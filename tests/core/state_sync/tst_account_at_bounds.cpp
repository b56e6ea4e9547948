#include "models/record_limits.h"
#include "state_sync_fixture.h"
#include "test_registry.h"
#include "utils/ids.h"

#include <QSignalSpy>

namespace {

const QString kLongestTitle(RecordLimits::kTitleChars, u'长');
const QString kLongestNote(RecordLimits::kNoteChars, u'记');

qsizetype compactBytes(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact).size();
}

// One list filled the way a person would fill it: records of the largest the editors make, put straight into
// the list as a loaded one holds them up to a few short of where the table's bytes (or count) end, then the
// editor's own operation until it refuses one.
struct Filling {
    QString list;                       // as a refusal names it
    std::function<QJsonObject()> largest; // one such record's form, to count how many fit
    std::function<void(int)> putOne;      // the i-th, straight into the list
    std::function<bool()> add;            // the editor's operation: false when refused
    RecordLimits::ListLimits limits;
};

// The records of every list and the routine check-ins, by kind: two accounts in step give equal counts.
QMap<QString, qsizetype> countsOf(AppState& state)
{
    return {{QStringLiteral("items"), AppStateTestAccess::items(state).size()},
            {QStringLiteral("routines"), AppStateTestAccess::routines(state).size()},
            {QStringLiteral("special days"), AppStateTestAccess::specialDays(state).size()},
            {QStringLiteral("wishes"), AppStateTestAccess::lifeGoals(state).size()},
            {QStringLiteral("wish plans"), AppStateTestAccess::wishPlans(state).size()},
            {QStringLiteral("inspirations"), AppStateTestAccess::inspirations(state).size()},
            {QStringLiteral("focus sessions"), AppStateTestAccess::focusSessions(state).size()},
            {QStringLiteral("check-ins"), state.routineCheckins().size()}};
}

// A backup the look before the import takes whole: nothing left out, nothing refused.
bool takenWhole(const QString& text, const QMap<QString, qsizetype>& counts)
{
    const BackupInspection look = StorageService::inspectBackupText(text);
    if (!look.summary || !look.refusal.isEmpty()) {
        qWarning().noquote() << "refused:" << look.refusal;
        return false;
    }
    const BackupSummary& taken = *look.summary;
    return taken.leftOut == 0 && taken.items == counts.value(QStringLiteral("items")) &&
           taken.routines == counts.value(QStringLiteral("routines")) &&
           taken.specialDays == counts.value(QStringLiteral("special days")) &&
           taken.lifeGoals == counts.value(QStringLiteral("wishes")) &&
           taken.wishPlans == counts.value(QStringLiteral("wish plans")) &&
           taken.inspirations == counts.value(QStringLiteral("inspirations")) &&
           taken.focus == counts.value(QStringLiteral("focus sessions"));
}

} // namespace

class AccountAtBoundsTest final : public QObject {
    Q_OBJECT

private slots:
    // Each list filled by its editor with the largest records it takes until it refuses one (the check-ins: a
    // timed one on every day a load keeps of as many routines as the table holds) travels whole: a second
    // device's pull holds all of it and sets nothing aside, and its export is taken whole by an import, whose
    // own export is taken whole again. The editors weigh a list's bytes as every other way in does.
    void aListAtItsBoundTravelsWhole_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"items", "routines", "special days", "wishes", "wish plans", "inspirations",
                                 "focus sessions", "check-ins"})
            QTest::addRow("%s", kind) << QString::fromLatin1(kind);
    }
    void aListAtItsBoundTravelsWhole()
    {
        QFETCH(QString, kind);
        SyncWorld world;
        auto a = world.device();
        AppState& s = a->state;
        const DateTime now = world.clock.now();
        const LifeGoal planned = await(s.addLifeGoal(LifeGoalCategory::learning, QStringLiteral("学琴")));

        Filling filling;
        if (kind == u"items") {
            const auto make = [=](const QString& id) {
                Item item(id, kLongestTitle, now, now);
                item.note = kLongestNote;
                item.dirty = true;
                return item;
            };
            filling = {QStringLiteral("待办"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::items(s).append(make(newUuidV4())); },
                       [=, &s] {
                           NewItemFields fields;
                           fields.note = kLongestNote;
                           return !await(s.addItem(kLongestTitle, fields)).id.isEmpty();
                       },
                       RecordLimits::kItems};
        } else if (kind == u"routines") {
            const auto make = [=](const QString& id) {
                Routine routine(id, kLongestTitle, RecurrenceType::weekly, {1, 2, 3, 4, 5, 6, 7}, 23, 59, now);
                routine.dirty = true;
                return routine;
            };
            filling = {QStringLiteral("例行"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::routines(s).append(make(newUuidV4())); },
                       [=, &s] { return !await(s.addRoutine(make(newUuidV4()))).id.isEmpty(); }, RecordLimits::kRoutines};
        } else if (kind == u"special days") {
            const auto make = [=](const QString& id) {
                SpecialDay day(id, kLongestTitle, SpecialDayKind::anniversary, 2020, 5, 20, true, now);
                day.note = kLongestNote;
                day.dirty = true;
                return day;
            };
            filling = {QStringLiteral("记录的日子"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::specialDays(s).append(make(newUuidV4())); },
                       [=, &s] { return !await(s.addSpecialDay(make(newUuidV4()))).id.isEmpty(); },
                       RecordLimits::kSpecialDays};
        } else if (kind == u"wishes") {
            const auto make = [=](const QString& id) {
                LifeGoal goal(id, kLongestTitle, LifeGoalCategory::travel, 0, now);
                goal.note = kLongestNote;
                goal.dirty = true;
                return goal;
            };
            filling = {QStringLiteral("愿望"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::lifeGoals(s).append(make(newUuidV4())); },
                       [=, &s] {
                           NewLifeGoalFields fields;
                           fields.note = kLongestNote;
                           return !await(s.addLifeGoal(LifeGoalCategory::travel, kLongestTitle, fields)).id.isEmpty();
                       },
                       RecordLimits::kLifeGoals};
        } else if (kind == u"wish plans") {
            // A plan adopted from a draft with the longest summary: the wizard's own record.
            PlanDraft draft;
            draft.summary = kLongestNote;
            draft.phases = {PlanPhase{0, kLongestTitle, QString(), QDate(2025, 3, 10), QDate(2025, 4, 30)}};
            const auto make = [=](const QString& id) {
                WishPlan plan(id, planned.id, now);
                plan.summary = kLongestNote;
                plan.phases = draft.phases;
                plan.status = WishPlanStatus::completed;
                plan.dirty = true;
                return plan;
            };
            filling = {QStringLiteral("心愿计划"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::wishPlans(s).append(make(newUuidV4())); },
                       [=, &s] {
                           return !await(s.adoptWishPlan({}, draft, {}, QDate(2025, 3, 10), QDate(2025, 4, 30), 120,
                                                         planned))
                                       .id.isEmpty();
                       },
                       RecordLimits::kWishPlans};
        } else if (kind == u"inspirations") {
            const QString text(RecordLimits::kInspirationChars, u'想');
            const auto make = [=](const QString& id) {
                Inspiration note(id, text, now);
                note.dirty = true;
                return note;
            };
            filling = {QStringLiteral("灵感"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::inspirations(s).append(make(newUuidV4())); },
                       [=, &s] { return !await(s.addInspiration(text)).id.isEmpty(); }, RecordLimits::kInspirations};
        } else if (kind == u"focus sessions") {
            const FocusTarget target(FocusTargetKind::item, newUuidV4(), kLongestTitle);
            const DateTime startedAt = now.addSecs(-3600);
            const auto make = [=](const QString& id) {
                FocusSessionInit init;
                init.id = id;
                init.startedAt = startedAt;
                init.completedAt = startedAt.addMinutes(25);
                init.minutes = 25;
                init.mode = FocusMode::manual;
                init.target = target;
                init.updatedAt = now;
                init.dirty = true;
                return FocusSession(init);
            };
            filling = {QStringLiteral("专注记录"), [=, &s] { return make(newUuidV4()).toJson(); },
                       [=, &s](int) { AppStateTestAccess::focusSessions(s).append(make(newUuidV4())); },
                       [=, &s] { return !await(s.addManualFocusSession(25, startedAt, target)).id.isEmpty(); },
                       RecordLimits::kFocusSessions};
        }

        QSignalSpy refused(&s, &AppState::addRefused);
        if (kind == u"check-ins") {
            // Every routine the table holds, with ids as the program makes them, checked in on every day a load
            // keeps: as a loaded list holds them but for today's of the last few, made with the routines
            // screen's toggle.
            const QDate today = LogicalDay::today();
            constexpr int toggled = 3;
            for (int r = 0; r < RecordLimits::kRoutines.records; ++r) {
                Routine routine(newUuidV4(), QStringLiteral("例行 %1").arg(r), RecurrenceType::daily, {}, 7, 0, now);
                routine.dirty = true;
                AppStateTestAccess::routines(s).append(routine);
                for (int day = r < RecordLimits::kRoutines.records - toggled ? 0 : 1; day <= CheckinSync::kKeepDays;
                     ++day) {
                    const QString key = CheckinSync::keyFor(today.addDays(-day), routine.id);
                    AppStateTestAccess::checkins(s).insert(key);
                    AppStateTestAccess::checkinTimes(s).insert(key, now.addDays(-day));
                    AppStateTestAccess::checkinSync(s).insert(key, CheckinSync(now, false, true));
                }
            }
            await(AppStateTestAccess::persistAll(s));
            const QList<Routine> routines = AppStateTestAccess::routines(s);
            for (qsizetype r = routines.size() - toggled; r < routines.size(); ++r)
                await(s.toggleRoutineCheckin(routines.at(r).id));
            QCOMPARE(refused.count(), 0);
            QCOMPARE(s.routineCheckins().size(), RecordLimits::kRoutines.records * (CheckinSync::kKeepDays + 1));
        } else {
            const qsizetype each = compactBytes(filling.largest());
            const qsizetype fits = std::min<qsizetype>(filling.limits.records, filling.limits.bytes / each);
            for (int i = 0; i < fits - 3; ++i)
                filling.putOne(i);
            await(AppStateTestAccess::persistAll(s));
            int added = 0;
            while (added < 10 && filling.add())
                ++added;
            QVERIFY2(added > 0, "the editor took none");
            QCOMPARE(refused.count(), 1);
            const QString message = refused.constFirst().constFirst().toString();
            QVERIFY2(message.startsWith(filling.list + QStringLiteral("已达上限 ")), qPrintable(message));
        }

        // The items' 44 MiB would take the service a minute under the sanitizer: their pull weighs them as every
        // list is weighed (ListWeight), which the other rows show through the service.
        const QMap<QString, qsizetype> counts = countsOf(a->state);
        std::unique_ptr<Device> b;
        if (kind != u"items") {
            a->passOrFail();
            QVERIFY(a->state.collectDirtyRecords().isEmpty()); // the service took every record
            b = world.device();
            b->passOrFail();
            QCOMPARE(b->storage.takeRecordsSetAsideNotice(), 0);
            QCOMPARE(countsOf(b->state), counts);
        }

        const QString exported = await((b ? b : a)->state.exportBackup());
        QVERIFY(takenWhole(exported, counts));
        QVERIFY(await(a->state.importBackup(exported)));
        QCOMPARE(countsOf(a->state), counts);
        QVERIFY(takenWhole(await(a->state.exportBackup()), counts));
    }
};

PLINDO_TEST(AccountAtBoundsTest)
#include "tst_account_at_bounds.moc"
