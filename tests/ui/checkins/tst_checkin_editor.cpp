/*
 * Works the goal editor as a user would, against a service fixture, and checks the controls, the
 * request bodies and the goal that results. open starts the sheet in a coroutine that reports to
 * m_out and returns the editor inside it; after the save click a test waits for m_out->done when
 * it expects success, or for saving to end when it expects a failure. The bodies show what was
 * sent, and goalNamed or the state shows what was kept. The editor works on the rig's state, so
 * the rig is created before the window and destroyed after it.
 */
#include "../../core/checkin/checkin_state_rig.h"
#include "accessible_names.h"
#include "kit/controls/length_limit.h"
#include "account/auth_form_widgets.h"
#include "checkin_rig.h"
#include "checkins/create/checkin_editor_parts.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "config/checkin_templates.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/wheel_column.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/sheets/app_sheet.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// done stays false while the sheet is open, which is how the tests see that a refused or invalid
// save did not close it. saved is the sheet's own answer.
struct EditorOutcome {
    std::optional<bool> saved;
    bool done = false;
};

// The goal and the template come by value, since the coroutine outlives the call. state is a
// reference and must outlive the open sheet.
QCoro::Task<void> openEditor(QWidget* context, CheckinState& state, std::optional<CheckinGoal> existing,
                             std::optional<bool> forceShared, std::optional<CheckinTemplate> fromTemplate,
                             std::shared_ptr<EditorOutcome> out)
{
    out->saved =
        co_await showCheckinEditorSheet(context, state, std::move(existing), forceShared, std::move(fromTemplate));
    out->done = true;
}

QJsonArray intArray(const QList<int>& values)
{
    QJsonArray out;
    for (int value : values)
        out.append(value);
    return out;
}

} // namespace

class TstCheckinEditor : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CheckinStateRig> m_rig;
    std::unique_ptr<CheckinWindow> m_window;
    // Replaced at each open, so a sheet left over from an earlier open writes to its own outcome
    // and not to the current one.
    std::shared_ptr<EditorOutcome> m_out;

    QWidget* context() const { return m_window->window.get(); }

    // Returns null when no sheet came up, so callers check the pointer first. With no arguments it
    // opens a new goal whose kind is not fixed; forceShared fixes it to a circle (true) or a
    // personal goal (false).
    CheckinEditorSheet* open(std::optional<CheckinGoal> existing = std::nullopt,
                             std::optional<bool> forceShared = std::nullopt,
                             std::optional<CheckinTemplate> fromTemplate = std::nullopt)
    {
        m_out = std::make_shared<EditorOutcome>();
        (void)openEditor(context(), m_rig->state, std::move(existing), forceShared, std::move(fromTemplate), m_out);
        settle();
        auto* sheet = openOverlay<AppSheet>(context());
        return sheet ? sheet->findChild<CheckinEditorSheet*>() : nullptr;
    }

    // The goal as the service keeps it now (through a fresh list).
    CheckinGoal goalNamed(const QString& title)
    {
        // Reads the goal back from the service, so a value that exists only in the local state
        // cannot pass. If titles repeat, the first match wins. A missing goal throws, because
        // QVERIFY cannot be used in a function that returns a value.
        m_rig->refresh(true);
        for (const CheckinGoal& goal : m_rig->state.goals()) {
            if (goal.title == title)
                return goal;
        }
        throw std::runtime_error("no goal named " + title.toStdString());
    }

    int sent(const QString& path) { return int(m_rig->sentBodies(path).size()); }

    // Picks a time in the wheel sheet the button opens.
    void pickTime(QPushButton* button, const QString& expectedTitle, QTime time)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        WheelTimePicker* picker = nullptr;
        // The editor sits in an AppSheet too, so the picker's sheet is recognised by its content.
        // Finished sheets are skipped because a closed one may still be among the children, and a
        // second pickTime call could otherwise turn the old wheels.
        for (AppSheet* sheet : context()->findChildren<AppSheet*>()) {
            if (!sheet->isFinished() && sheet->findChild<WheelTimePicker*>())
                picker = sheet->findChild<WheelTimePicker*>();
        }
        QVERIFY(picker);
        QVERIFY(picker->findChildren<QLabel*>().size() > 0);
        // The title tells which time is being set, so a button that opens the wrong wheel is
        // caught before any value changes.
        bool titled = false;
        for (QLabel* label : picker->findChildren<QLabel*>())
            titled = titled || label->text() == expectedTitle;
        QVERIFY2(titled, qPrintable(expectedTitle));
        picker->hourWheel()->setValue(time.hour());
        picker->minuteWheel()->setValue(time.minute());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        settle();
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<CheckinStateRig>();
        m_rig->bind(m_rig->me);
        m_window = std::make_unique<CheckinWindow>();
    }
    void cleanup()
    {
        // The window goes first: an open editor still refers to the state inside the rig.
        m_window.reset();
        m_rig.reset();
    }

    // Every control tells a screen reader what it is, the switches included, with both switches on; the
    // title field says its limit when it refuses more.
    void controlsAreNamedAndTheTitleSaysItsLimit()
    {
        CheckinEditorSheet* editor = open(std::nullopt, true);
        QVERIFY(editor);
        // The window and reminder controls are shown with their switches on, and they need to be
        // among the controls checked for names.
        editor->windowRow()->toggle()->click();
        editor->reminderRow()->toggle()->click();
        settle();
        QVERIFY(editor->windowRow()->isOn() && editor->reminderRow()->isOn());
        QCOMPARE(editor->windowRow()->toggle()->accessibleName(), QStringLiteral("限定打卡时段"));
        QCOMPARE(editor->reminderRow()->toggle()->accessibleName(), QStringLiteral("打卡提醒"));
        AppSheet* sheet = openOverlay<AppSheet>(context());
        const QStringList unnamed = accessibleNames::unnamedControls(sheet);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        // Two controls with the same name could not be told apart by ear, so repeats count as
        // failures too.
        const QStringList repeated = accessibleNames::repeatedNames(sheet);
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(u'\n')));

        editor->titleEdit()->setText(QString(50, u'早'));
        editor->titleEdit()->setCursorPosition(50);
        // The field is exactly full at 50 characters, so one more key is refused. The reason
        // appears in the line that belongs to the field, and the bar at the window stays empty.
        QTest::keyClicks(editor->titleEdit(), QStringLiteral("x"));
        QCOMPARE(editor->titleEdit()->text(), QString(50, u'早'));
        QCOMPARE(lengthLimitLine(editor->titleEdit())->text(), QStringLiteral("最多 50 个字"));
        QVERIFY(lengthLimitLine(editor->titleEdit())->isVisibleTo(editor));
        QVERIFY(m_window->barText().isEmpty());
        sheet->dismiss();
        settle();
    }

    void createsAPersonalGoal()
    {
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("新建个人目标"));
        QCOMPARE(editor->saveButton()->label(), QStringLiteral("创建目标"));
        QCOMPARE(editor->titleEdit()->placeholderText(), QStringLiteral("例如：每天 5 点起床"));
        // With the kind fixed to personal there is nothing to choose or explain, so neither the
        // switch nor the note is built.
        QVERIFY(!editor->sharedRow());
        QVERIFY(!editor->sharedNote());
        QVERIFY(!editor->icon());
        // The starting colour is not fixed, so the test asks just that it is one of the palette.
        // color() is a qint64 and is narrowed to match the palette's entries.
        QVERIFY(std::find(CheckinEditorSheet::kPalette.begin(), CheckinEditorSheet::kPalette.end(),
                          quint32(editor->color())) != CheckinEditorSheet::kPalette.end());
        QVERIFY(editor->weekdayRow()->isHidden());
        QCOMPARE(editor->windowRow()->subtitle(), QStringLiteral("不限时段，全天可打卡"));
        QCOMPARE(editor->reminderRow()->subtitle(), QStringLiteral("不提醒"));

        // The blanks around the title must be gone from the request, while those inside it stay.
        editor->titleEdit()->insert(QStringLiteral("  晨跑 3 公里 "));
        QTest::mouseClick(editor->iconChip(1), Qt::LeftButton);
        QTest::mouseClick(editor->colorDot(3), Qt::LeftButton);
        QTest::mouseClick(editor->frequencyChoice()->button(1), Qt::LeftButton);
        QVERIFY(!editor->weekdayRow()->isHidden());
        // Weekly starts with {1, 2, 3, 4, 5}. Tapping 1, 2, 4 and 5 turns them off and tapping 6
        // turns it on, so {3, 6} is sent.
        for (int weekday : {1, 2, 4, 5}) // leaves 3 (Wednesday) selected of the default Monday to Friday
            QTest::mouseClick(editor->weekdayChip(weekday), Qt::LeftButton);
        QTest::mouseClick(editor->weekdayChip(6), Qt::LeftButton);
        editor->windowRow()->setOn(true);
        QVERIFY(!editor->windowStartButton()->isHidden());
        pickTime(editor->windowStartButton(), QStringLiteral("打卡时段开始"), QTime(6, 30));
        pickTime(editor->windowEndButton(), QStringLiteral("打卡时段结束"), QTime(8, 0));
        QCOMPARE(editor->windowRow()->subtitle(), QStringLiteral("仅 06:30 - 08:00 内可打卡"));
        QCOMPARE(editor->windowStartButton()->text(), QStringLiteral("开始 06:30"));
        QTest::mouseClick(editor->reminderRow(), Qt::LeftButton);
        QVERIFY(editor->reminderOn());
        QCOMPARE(editor->reminderButton()->text(), QStringLiteral("提醒时间 07:00"));
        QCOMPARE(editor->reminderRow()->subtitle(), QStringLiteral("每个打卡日 07:00 提醒"));

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        QCOMPARE(m_out->saved, std::optional<bool>(true));
        const QList<QJsonObject> bodies = m_rig->sentBodies(QStringLiteral("/checkin/create"));
        QCOMPARE(bodies.size(), 1);
        const QJsonObject body = bodies.first();
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("晨跑 3 公里"));
        QCOMPARE(body.value(QStringLiteral("weekdays")).toArray(), intArray({3, 6}));
        // The default of true makes a missing key fail: the request has to say false itself.
        QCOMPARE(body.value(QStringLiteral("shared")).toBool(true), false);
        const CheckinGoal goal = goalNamed(QStringLiteral("晨跑 3 公里"));
        QCOMPARE(goal.icon, std::optional<QString>(QStringLiteral("🏃")));
        QCOMPARE(goal.colorValue, qint64(0xFF69DB7C));
        QCOMPARE(goal.freqType, CheckinFreq::weekly);
        QCOMPARE(goal.weekdays, QList<int>({3, 6}));
        // Times are stored as minutes since midnight: 06:30 is 6 · 60 + 30 = 390, 08:00 is 480 and
        // the untouched reminder at 07:00 is 420.
        QCOMPARE(goal.startMinute, std::optional<int>(390));
        QCOMPARE(goal.endMinute, std::optional<int>(480));
        QCOMPARE(goal.remindMinute, std::optional<int>(420));
        QVERIFY(!goal.shared);
        QVERIFY(m_rig->state.goalById(goal.id)); // the state holds it without waiting for a refresh
    }

    void createsACircleFromEachTemplate_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(kCheckinTemplates.size()); ++i)
            QTest::addRow("%s", qPrintable(kCheckinTemplates.at(i).id)) << i;
    }
    // Opens each template and saves it untouched, so the stored goal must equal the template field
    // by field. This shows that the prefilled values are really sent and not just displayed.
    void createsACircleFromEachTemplate()
    {
        QFETCH(int, index);
        const CheckinTemplate& t = kCheckinTemplates.at(index);
        CheckinEditorSheet* editor = open(std::nullopt, true, t);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("发起结伴打卡"));
        QCOMPARE(editor->titleEdit()->text(), t.title);
        QCOMPARE(editor->icon(), std::optional<QString>(t.emoji));
        QCOMPARE(editor->color(), qint64(t.color));
        QCOMPARE(editor->frequency(), t.freqType);
        // The switch is on only if the template has both bounds; a single one would not make a
        // window.
        QCOMPARE(editor->windowOn(), t.startMinute.has_value() && t.endMinute.has_value());
        QVERIFY(editor->reminderOn());
        // Minutes since midnight split into hour and minute: 420 gives 420 / 60 = 7 and 420 % 60 =
        // 0, so 07:00.
        QCOMPARE(editor->reminderTime(), QTime(t.remindMinute / 60, t.remindMinute % 60));
        QVERIFY(editor->shared());
        QVERIFY(!editor->sharedRow());
        QVERIFY(editor->sharedNote());
        QCOMPARE(editor->sharedNote()->text(),
                 QStringLiteral("创建后生成邀请码，好友加入后你们每天打没打彼此都看得见"));
        // The templates' colours are not in the palette: no circle is marked, and the colour is kept.
        for (int i = 0; i < 8; ++i)
            QVERIFY(!editor->colorDot(i)->isChecked());

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        QCOMPARE(m_out->saved, std::optional<bool>(true));
        const CheckinGoal goal = goalNamed(t.title);
        QVERIFY(goal.shared);
        // A shared goal comes back with an invite code, which the editor does not send but the
        // service creates.
        QVERIFY(goal.inviteCode);
        QCOMPARE(goal.icon, std::optional<QString>(t.emoji));
        QCOMPARE(goal.colorValue, qint64(t.color));
        QCOMPARE(goal.freqType, t.freqType);
        QCOMPARE(goal.weekdays, t.weekdays);
        QCOMPARE(goal.startMinute, t.startMinute);
        QCOMPARE(goal.endMinute, t.endMinute);
        QCOMPARE(goal.remindMinute, std::optional<int>(t.remindMinute));
    }

    // The test over the templates compares the editor with the same table it was filled from, so a
    // wrong table entry would pass there. The literal texts here pin the first template, and
    // changing its title, window or reminder means changing them too.
    void earlyRiseTemplateOpensWithItsWindow()
    {
        CheckinEditorSheet* editor = open(std::nullopt, true, kCheckinTemplates.at(0));
        QVERIFY(editor);
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("早起搭子"));
        QCOMPARE(editor->frequency(), CheckinFreq::daily);
        QCOMPARE(editor->windowRow()->subtitle(), QStringLiteral("仅 05:00 - 09:00 内可打卡"));
        QCOMPARE(editor->reminderRow()->subtitle(), QStringLiteral("每个打卡日 07:00 提醒"));
    }

    void editsAPersonalGoalIntoACircle()
    {
        // 1260 minutes is 21:00, the reminder time expected below. The goal is weekly on days 2
        // and 4 and has no window.
        const QString id = m_rig->createGoal(m_rig->me, QStringLiteral("读书"), 1260, QJsonArray{2, 4});
        m_rig->refresh();
        CheckinGoal goal = *m_rig->state.goalById(id);
        // Changes just the local copy handed to the editor, so that chip 2 opens selected and a
        // tap on it can clear the icon.
        goal.icon = QStringLiteral("📖");
        CheckinEditorSheet* editor = open(goal);
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), QStringLiteral("编辑打卡目标"));
        QCOMPARE(editor->saveButton()->label(), QStringLiteral("保存修改"));
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("读书"));
        QCOMPARE(editor->frequency(), CheckinFreq::weekly);
        QCOMPARE(editor->weekdays(), QList<int>({2, 4}));
        QCOMPARE(editor->reminderTime(), QTime(21, 0));
        QVERIFY(!editor->windowOn());
        QVERIFY(editor->sharedRow());
        QCOMPARE(editor->sharedRow()->subtitle(),
                 QStringLiteral("开启后生成邀请码；好友加入后，你们每天打没打彼此都看得见。开启后不可改回个人目标"));
        // Colour 0 (the theme's) opens with a palette colour, which saving then stores.
        const qint64 picked = editor->color();
        QVERIFY(picked != 0);

        QTest::mouseClick(editor->iconChip(2), Qt::LeftButton); // the selected 📖 again: no icon
        QVERIFY(!editor->icon());
        QTest::mouseClick(editor->frequencyChoice()->button(0), Qt::LeftButton);
        QTest::mouseClick(editor->sharedRow(), Qt::LeftButton);
        QVERIFY(editor->shared());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        QCOMPARE(m_out->saved, std::optional<bool>(true));
        const QJsonObject body = m_rig->sentBodies(QStringLiteral("/checkin/update")).value(0);
        QCOMPARE(body.value(QStringLiteral("goalId")).toString(), id);
        // A cleared icon is sent as an empty string, not left out, so the update can tell removing
        // the icon from not mentioning it.
        QCOMPARE(body.value(QStringLiteral("icon")), QJsonValue(QString()));
        QCOMPARE(body.value(QStringLiteral("shared")), QJsonValue(true));
        // Back on daily, the days 2 and 4 the goal came with must not be sent.
        QCOMPARE(body.value(QStringLiteral("weekdays")).toArray(), QJsonArray());
        // Read from the state without a refresh: the save itself has to put the new goal there.
        const CheckinGoal saved = *m_rig->state.goalById(id);
        QVERIFY(saved.shared);
        QCOMPARE(saved.colorValue, picked);
        QCOMPARE(saved.freqType, CheckinFreq::daily);
    }

    void editingACircleNeverSendsShared()
    {
        // Posts to the service directly to get a circle with a start but no end.
        const auto reply = m_rig->fixture.post(QStringLiteral("/checkin/create"),
                                               QJsonObject{{QStringLiteral("title"), QStringLiteral("健身")},
                                                           {QStringLiteral("icon"), QString()},
                                                           {QStringLiteral("colorValue"), 0},
                                                           {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                           {QStringLiteral("weekdays"), QJsonArray()},
                                                           {QStringLiteral("startMinute"), 300},
                                                           {QStringLiteral("endMinute"), QJsonValue()},
                                                           {QStringLiteral("remindMinute"), QJsonValue()},
                                                           {QStringLiteral("shared"), true}},
                                               m_rig->me.token);
        const QString id = reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
        m_rig->refresh();
        CheckinEditorSheet* editor = open(*m_rig->state.goalById(id));
        QVERIFY(editor);
        QVERIFY(!editor->sharedRow());
        QCOMPARE(editor->sharedNote()->text(), QStringLiteral("已是结伴打卡，不可改回个人目标；邀请码可在详情页复制"));
        // Only a start minute: the window opens switched off and nothing of it is sent.
        QVERIFY(!editor->windowOn());
        // There is no switch to click on a circle, so the handler is called directly. It must
        // refuse to turn sharing off by itself and not rely on the missing row.
        editor->_onSharedChanged(false);
        QVERIFY(editor->shared());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        const QJsonObject body = m_rig->sentBodies(QStringLiteral("/checkin/update")).value(0);
        // An absent key and a null both leave sharing untouched; true or false would fail here.
        QVERIFY(!body.contains(QStringLiteral("shared")) || body.value(QStringLiteral("shared")).isNull());
        // The lone start of 300 is sent as null, so saving clears it from the goal.
        QVERIFY(body.value(QStringLiteral("startMinute")).isNull());
        QVERIFY(body.value(QStringLiteral("endMinute")).isNull());
        QVERIFY(m_rig->state.goalById(id)->shared);
    }

    void invalidInputsSendNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("weeklyWithoutDays");
        QTest::addColumn<QTime>("windowEnd");
        QTest::addColumn<QString>("fieldError");
        QTest::addColumn<QString>("warning");
        // An invalid QTime means the row leaves the window switched off.
        const QTime none;
        QTest::addRow("empty title") << QString() << false << none << QStringLiteral("先给打卡目标起个名字吧")
                                     << QString();
        QTest::addRow("blank title") << QStringLiteral("   ") << false << none
                                     << QStringLiteral("先给打卡目标起个名字吧") << QString();
        QTest::addRow("weekly without a day")
            << QStringLiteral("游泳") << true << none << QString() << QStringLiteral("每周打卡需至少选择一天");
        // The window opens with its start at 05:00, so an end of 05:00 makes start and end equal,
        // which is refused just like an end of 04:30.
        QTest::addRow("window of no length") << QStringLiteral("早起") << false << QTime(5, 0) << QString()
                                             << QStringLiteral("打卡时段的开始需早于结束");
        QTest::addRow("window ending before it starts") << QStringLiteral("早起") << false << QTime(4, 30) << QString()
                                                        << QStringLiteral("打卡时段的开始需早于结束");
    }
    void invalidInputsSendNothing()
    {
        QFETCH(QString, title);
        QFETCH(bool, weeklyWithoutDays);
        QFETCH(QTime, windowEnd);
        QFETCH(QString, fieldError);
        QFETCH(QString, warning);
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        editor->titleEdit()->insert(title);
        if (weeklyWithoutDays) {
            QTest::mouseClick(editor->frequencyChoice()->button(1), Qt::LeftButton);
            // Turns off the default Monday to Friday, which leaves a weekly goal with no day at
            // all.
            for (int weekday = 1; weekday <= 5; ++weekday)
                QTest::mouseClick(editor->weekdayChip(weekday), Qt::LeftButton);
            QVERIFY(editor->weekdays().isEmpty());
        }
        if (windowEnd.isValid()) {
            QTest::mouseClick(editor->windowRow(), Qt::LeftButton);
            pickTime(editor->windowEndButton(), QStringLiteral("打卡时段结束"), windowEnd);
        }
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        // A title problem is shown at the field and the others in the bar. A row fills exactly one
        // of the two columns, so this also proves that the other place stays silent.
        QCOMPARE(editor->titleError()->isVisible(), !fieldError.isEmpty());
        if (!fieldError.isEmpty())
            QCOMPARE(editor->titleError()->text(), fieldError);
        QCOMPARE(m_window->barText(), warning);
        QVERIFY(!editor->saving());
        // The sheet is still open and nothing reached the service, so the user can correct the
        // input.
        QVERIFY(!m_out->done);
        QCOMPARE(sent(QStringLiteral("/checkin/create")), 0);
        if (!fieldError.isEmpty()) {
            // The error hides with the first edit, not at the next save.
            editor->titleEdit()->insert(QStringLiteral("跑"));
            QVERIFY(!editor->titleError()->isVisible());
        }
    }

    void dailySendsNoWeekdaysAndAnOffWindowIsNotChecked()
    {
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        editor->titleEdit()->insert(QStringLiteral("喝水"));
        // Going to weekly and back selects the default weekdays behind the scenes; a daily goal
        // must still send an empty list.
        QTest::mouseClick(editor->frequencyChoice()->button(1), Qt::LeftButton);
        QTest::mouseClick(editor->frequencyChoice()->button(0), Qt::LeftButton);
        QTest::mouseClick(editor->windowRow(), Qt::LeftButton);
        // 03:00 lies before the default start at 05:00, so a save with the window on would be
        // refused.
        pickTime(editor->windowEndButton(), QStringLiteral("打卡时段结束"), QTime(3, 0));
        QTest::mouseClick(editor->windowRow(), Qt::LeftButton); // off again: the bad window is no longer checked
        QVERIFY(!editor->windowOn());
        QCOMPARE(editor->windowEnd(), QTime(3, 0)); // kept for when it is turned on again
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        const QJsonObject body = m_rig->sentBodies(QStringLiteral("/checkin/create")).value(0);
        QCOMPARE(body.value(QStringLiteral("weekdays")).toArray(), QJsonArray());
        QVERIFY(body.value(QStringLiteral("startMinute")).isNull());
        QVERIFY(body.value(QStringLiteral("endMinute")).isNull());
        QVERIFY(body.value(QStringLiteral("remindMinute")).isNull());
    }

    void cancelledPickerChangesNothing()
    {
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        QTest::mouseClick(editor->reminderRow(), Qt::LeftButton);
        QTest::mouseClick(editor->reminderButton(), Qt::LeftButton);
        settle();
        WheelTimePicker* picker = nullptr;
        for (AppSheet* sheet : context()->findChildren<AppSheet*>()) {
            if (!sheet->isFinished() && sheet->findChild<WheelTimePicker*>())
                picker = sheet->findChild<WheelTimePicker*>();
        }
        QVERIFY(picker);
        // The wheel is turned to 22 but never confirmed, so the editor must stay at its default of
        // 07:00: the picker hands over its value on confirm, not while turning.
        picker->hourWheel()->setValue(22);
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        settle();
        QCOMPARE(editor->reminderTime(), QTime(7, 0));
    }

    void serviceRefusalKeepsTheInputs()
    {
        // The fault covers one request, so the first save is refused and the second gets the
        // service's normal answer.
        m_rig->fixture.service().injectFaults(
            QStringLiteral("/checkin/create"), 1,
            InjectedFault::reply(400, QByteArrayLiteral(R"({"error":"目标太多了，先归档几个吧","code":"too_many"})")));
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        editor->titleEdit()->insert(QStringLiteral("冥想"));
        QTest::mouseClick(editor->iconChip(4), Qt::LeftButton);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // saving is set within the click, so this wait cannot pass before the request has begun.
        QTRY_VERIFY(!editor->saving());
        // The service's own message is shown unchanged, so the user learns the actual reason.
        QCOMPARE(m_window->barText(), QStringLiteral("目标太多了，先归档几个吧"));
        QCOMPARE(m_window->bar()->request().icon, BarIconKind::error);
        QVERIFY(!m_out->done);
        QCOMPARE(editor->titleEdit()->text(), QStringLiteral("冥想"));
        QCOMPARE(editor->icon(), std::optional<QString>(QStringLiteral("🧘")));
        QVERIFY(editor->saveButton()->isEnabled());

        // Saved on the second try.
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(m_out->done);
        QCOMPARE(m_out->saved, std::optional<bool>(true));
    }

    void otherFailureReadsSaveFailed()
    {
        // The status is 200, but the id is a number and the title an array, so no goal can be read
        // from it. With no service message to show, the bar starts with the general text for a
        // failed save. The sheet stays open as after a refusal.
        m_rig->fixture.service().injectFaults(
            QStringLiteral("/checkin/create"), 1,
            InjectedFault::reply(200, QByteArrayLiteral(R"({"goal":{"id":42,"title":[]}})")));
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        editor->titleEdit()->insert(QStringLiteral("冥想"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor->saving());
        QVERIFY2(m_window->barText().startsWith(QStringLiteral("保存失败，")), qPrintable(m_window->barText()));
        QVERIFY(!m_out->done);
    }

    void saveCannotBePressedTwice()
    {
        // The answer is held back for 300 ms, so the request is still under way while the busy
        // state is checked and the second save is tried.
        m_rig->fixture.service().injectFaults(QStringLiteral("/checkin/create"), 1,
                                              InjectedFault::delayed(std::chrono::milliseconds(300)));
        CheckinEditorSheet* editor = open(std::nullopt, false);
        QVERIFY(editor);
        editor->titleEdit()->insert(QStringLiteral("早睡"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QVERIFY(editor->saving());
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(editor->saveButton()->isBusy());
        (void)editor->_save();
        QTRY_VERIFY(m_out->done);
        QCOMPARE(sent(QStringLiteral("/checkin/create")), 1);
    }
};

PLINDO_TEST(TstCheckinEditor)
#include "tst_checkin_editor.moc"
