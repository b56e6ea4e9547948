/*
 * Opens the reaction, undo and note dialogs for real and checks what they show and what they
 * answer. Each dialog is awaited by a small coroutine that stores its result in a shared Answer,
 * so the test can start it, let events run with settle, find the overlay, click in it and then
 * read the answer. The undo wording depends on the time of day, so those tests put a FakeClock in
 * place first.
 */
#include "checkin_rig.h"
#include "checkins/checkin_dialogs.h"
#include "checkins/checkin_react_picker.h"
#include "fake_clock.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "models/checkin.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps "not answered yet" apart from "dismissed": done tells that the dialog returned, and an
// empty value with done set means it closed without an answer.
template <typename T> struct Answer {
    std::optional<T> value;
    bool done = false;
};

// Runs up to its first wait and then returns to the test, which drops the task while the coroutine
// goes on. The arguments come by value because the frame outlives the call; references to the
// caller's temporaries would dangle. The shared out stays valid even if the test ends first.
QCoro::Task<void> pickReaction(QWidget* context, std::optional<QString> current, QString name,
                               std::shared_ptr<Answer<QString>> out)
{
    out->value = co_await showCheckinReactPicker(context, std::move(current), std::move(name));
    out->done = true;
}

QCoro::Task<void> confirmUndo(QWidget* context, CheckinGoal goal, std::shared_ptr<Answer<bool>> out)
{
    out->value = co_await confirmUncheckToday(context, std::move(goal));
    out->done = true;
}

QCoro::Task<void> askNote(QWidget* context, CheckinGoal goal, std::shared_ptr<Answer<QString>> out)
{
    out->value = co_await promptTodayNote(context, std::move(goal));
    out->done = true;
}

// A goal with the window 05:00 to 09:00, given as minutes since midnight: 300 / 60 = 5 and 540 /
// 60 = 9.
CheckinGoal windowGoal()
{
    CheckinGoal goal;
    goal.id = QStringLiteral("g1");
    goal.title = QStringLiteral("早起");
    goal.startMinute = 300;
    goal.endMinute = 540;
    return goal;
}

} // namespace

class TstCheckinDialogs : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CheckinWindow> m_window;
    QWidget* context() const { return m_window->window.get(); }

private slots:
    void init() { m_window = std::make_unique<CheckinWindow>(); }
    void cleanup() { m_window.reset(); }

    void reactionSheetOffersSixEmojis()
    {
        auto out = std::make_shared<Answer<QString>>();
        (void)pickReaction(context(), QStringLiteral("🔥"), QStringLiteral("小林"), out);
        settle();
        auto* sheet = openOverlay<AppSheet>(context());
        QVERIFY(sheet);
        auto* picker = sheet->findChild<CheckinReactPicker*>();
        QVERIFY(picker);
        QCOMPARE(picker->titleText(), QStringLiteral("给 小林 一个鼓励"));
        QVERIFY(sheet->findChild<QLabel*>()->text() == picker->titleText());
        QStringList emojis;
        QStringList outlined;
        for (ReactTile* tile : picker->tiles()) {
            emojis.append(tile->emoji());
            if (tile->isCurrent())
                outlined.append(tile->emoji());
            // The tiles must share one size, so the outline of the current one may not make it
            // larger.
            QCOMPARE(tile->size(), picker->tiles().first()->size());
        }
        // The heart is written as escapes because its variation selector U+FE0F is invisible in
        // source. Without it the string would be a different one and the comparison would fail.
        QCOMPARE(emojis, (QStringList{QStringLiteral("👍"), QString::fromUtf8("\u2764\uFE0F"), QStringLiteral("🔥"),
                                      QStringLiteral("👏"), QStringLiteral("💪"), QStringLiteral("🌟")}));
        QCOMPARE(outlined, QStringList{QStringLiteral("🔥")});
        // Picking the outlined one answers with it again.
        picker->tiles().at(2)->click();
        settle();
        QVERIFY(out->done);
        QCOMPARE(out->value, std::optional<QString>(QStringLiteral("🔥")));
    }

    // With no current reaction no tile is outlined. Escape must end the wait with an empty value,
    // even though a reaction was current, so the caller can tell a dismissal from picking the same
    // emoji again.
    void reactionSheetWithoutMineOrDismissed()
    {
        auto out = std::make_shared<Answer<QString>>();
        (void)pickReaction(context(), std::nullopt, QStringLiteral("阿青"), out);
        settle();
        auto* picker = openOverlay<AppSheet>(context())->findChild<CheckinReactPicker*>();
        for (ReactTile* tile : picker->tiles())
            QVERIFY(!tile->isCurrent());
        picker->tiles().at(1)->click();
        settle();
        QCOMPARE(out->value, std::optional<QString>(QString::fromUtf8("\u2764\uFE0F")));

        auto dismissed = std::make_shared<Answer<QString>>();
        (void)pickReaction(context(), QStringLiteral("👍"), QStringLiteral("阿青"), dismissed);
        settle();
        QTest::keyClick(openOverlay<AppSheet>(context()), Qt::Key_Escape);
        settle();
        QVERIFY(dismissed->done);
        QVERIFY(!dismissed->value);
    }

    void undoMessageFollowsTheWindow_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("message");
        const QString shortText = QStringLiteral("撤销今天对「早起」的打卡？跨天后将无法再补。");
        const QString passed = QStringLiteral("撤销今天对「早起」的打卡？\n注意：现在已过打卡时段（05:00 - 09:00），"
                                              "撤销后今天只能以「补打」重新打卡。");
        // The rows are tried at half past the hour. 10:30 is minute 630, past the end at 540, and
        // gets the long warning; 08:30 and 04:30 can still be followed by a normal check-in, so
        // the short text is enough.
        QTest::addRow("window passed") << 10 << true << passed;
        QTest::addRow("window open") << 8 << true << shortText;
        QTest::addRow("before the window") << 4 << true << shortText;
        QTest::addRow("no window") << 23 << false << shortText;
    }
    void undoMessageFollowsTheWindow()
    {
        QFETCH(int, hour);
        QFETCH(bool, window);
        QFETCH(QString, message);
        FakeClock clock(FakeClock::at(2025, 3, 10, hour, 30));
        CheckinGoal goal = windowGoal();
        // Clears the start alone and leaves the end at 09:00. At 23:30 the goal is past that end,
        // yet the short text is expected: a window counts only with both bounds.
        if (!window)
            goal.startMinute.reset();
        QCOMPARE(uncheckTodayMessage(goal), message);
    }

    void undoConfirmAnswers()
    {
        FakeClock clock(FakeClock::at(2025, 3, 10, 10, 0));
        auto yes = std::make_shared<Answer<bool>>();
        (void)confirmUndo(context(), windowGoal(), yes);
        settle();
        auto* dialog = openOverlay<DangerConfirmDialog>(context());
        QVERIFY(dialog);
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("撤销"));
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY(texts.contains(QStringLiteral("撤销打卡")));
        // Both texts are built under the same fake time, 10:00, so this is the long message for a
        // window that has passed.
        QVERIFY(texts.contains(uncheckTodayMessage(windowGoal())));
        dialog->confirmButton()->click();
        settle();
        QCOMPARE(yes->value, std::optional<bool>(true));

        auto no = std::make_shared<Answer<bool>>();
        (void)confirmUndo(context(), windowGoal(), no);
        settle();
        openOverlay<DangerConfirmDialog>(context())->cancelButton()->click();
        settle();
        // Cancelling answers false rather than nothing.
        QCOMPARE(no->value, std::optional<bool>(false));
    }

    void noteDialogAnswers_data()
    {
        // The saved text is trimmed, so blanks alone become an empty note. QString comparison
        // treats null and empty as equal, so the answer column can use QString().
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addRow("trimmed") << QStringLiteral("  跑完五公里 ") << QStringLiteral("跑完五公里");
        QTest::addRow("blank is an empty answer") << QStringLiteral("   ") << QString();
        QTest::addRow("emptied") << QString() << QString();
    }
    void noteDialogAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        CheckinGoal goal = windowGoal();
        goal.todayNote = QStringLiteral("昨晚早睡");
        auto out = std::make_shared<Answer<QString>>();
        (void)askNote(context(), goal, out);
        settle();
        auto* dialog = openOverlay<TodayNoteDialog>(context());
        QVERIFY(dialog);
        QVERIFY(dialog->findChildren<QLabel*>().first()->text() == QStringLiteral("今日打卡备注"));
        QCOMPARE(dialog->field()->text(), QStringLiteral("昨晚早睡"));
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("一句话记录此刻（伙伴可见）"));
        QCOMPARE(dialog->counter()->text(), QStringLiteral("4/100"));
        // Focus arrives through the event loop after the dialog opens, so it is waited for.
        QTRY_VERIFY(dialog->field()->hasFocus());
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("保存"));
        dialog->field()->setText(typed);
        dialog->saveButton()->click();
        settle();
        QVERIFY(out->done);
        QVERIFY(out->value.has_value()); // an empty note is an answer, not a cancel
        QCOMPARE(*out->value, answer);
    }

    void noteDialogCancelAndLimit()
    {
        auto out = std::make_shared<Answer<QString>>();
        (void)askNote(context(), windowGoal(), out);
        settle();
        auto* dialog = openOverlay<TodayNoteDialog>(context());
        QCOMPARE(dialog->field()->text(), QString());
        QCOMPARE(dialog->counter()->text(), QStringLiteral("0/100"));
        // 100 characters as the service counts them: emoji count once.
        dialog->field()->setText(QString(60, QChar(u'字')) + QStringLiteral("💪").repeated(50));
        QCOMPARE(dialog->counter()->text(), QStringLiteral("100/100"));
        QCOMPARE(dialog->field()->text(), QString(60, QChar(u'字')) + QStringLiteral("💪").repeated(40));
        dialog->cancelButton()->click();
        settle();
        QVERIFY(out->done);
        // Cancel leaves the value empty, unlike saving an empty note, so the caller knows not to
        // overwrite the stored one.
        QVERIFY(!out->value);
    }
};

PLINDO_TEST(TstCheckinDialogs)
#include "tst_checkin_dialogs.moc"
