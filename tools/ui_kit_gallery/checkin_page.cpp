/*
 * Shows check-in controls in fixed and live states, and opens the related dialogs on sample data.
 * The constructor creates the Editor first, builds three sections and then calls freezeButtons,
 * which depends on the lists that buildButtons has filled. Live buttons get their answer from
 * answerLater, a coroutine that waits and then reports success or failure. open() starts a
 * coroutine for most dialogs, and the outcome comes back as an info bar if the page still exists.
 * freezeCelebration is a separate step for a celebration that is already open.
 */
#include "checkin_page.h"

#include "checkins/animation_controller.h"
#include "checkins/checkin_celebration.h"
#include "checkins/checkin_check_button.h"
#include "checkins/checkin_check_mark.h"
#include "checkins/checkin_dialogs.h"
#include "checkins/checkin_feedback.h"
#include "checkins/checkin_react_picker.h"
#include "checkins/checkin_row_controls.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "config/checkin_templates.h"
#include "kit/pages/app_feedback.h"
#include "models/checkin.h"
#include "services/checkin_api.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace {

// Centred, because these texts head the columns and label the rows of the button grid.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("bodySmall"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Takes over body: adding it to the layout makes it a child of box. The returned box has no parent
// until the caller adds it to a layout of its own.
QWidget* section(const QString& title, QWidget* body)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* heading = new QLabel(title, box);
    heading->setProperty("textRole", QStringLiteral("titleMedium"));
    col->addWidget(heading);
    col->addWidget(body);
    return box;
}

using ButtonSlot = std::shared_ptr<QPointer<CheckinCheckButton>>;

// A check-in that answers after a moment, as a slow network would; a success then marks the goal checked,
// as the list would after its state changed.
QCoro::Task<bool> answerLater(ButtonSlot button, bool outcome)
{
    // The slot is a by-value parameter, so the coroutine frame keeps the shared pointer alive
    // during the wait, even if the lambda that started it is gone.
    co_await QCoro::sleepFor(std::chrono::milliseconds(700));
    // The button may have been destroyed during the wait; the QPointer then reads null and the
    // result is returned without touching it.
    if (outcome && *button) {
        QPointer<CheckinCheckButton> target = *button;
        // The zero timer runs once control is back in the event loop, so the awaiting caller gets
        // its result before the button is marked. With target as the context, the call is dropped
        // if the button is destroyed in between.
        QTimer::singleShot(0, target, [target] { target->setCheckedToday(true); });
    }
    co_return outcome;
}

// Sample data shared by the undo, note, celebration and edit entries, which vary the colour and
// streak. It is marked as checked today because undoing and adding a note to today's check-in need
// such a goal. Keep remindMinute between startMinute and endMinute, as in 300, 330, 540.
CheckinGoal sampleGoal(qint64 color, int streak)
{
    CheckinGoal goal;
    goal.id = QStringLiteral("gallery");
    goal.title = QStringLiteral("每天 6 点起床晨跑");
    goal.icon = QStringLiteral("🏃");
    goal.colorValue = color;
    goal.streak = streak;
    goal.checkedToday = true;
    goal.startMinute = 300;
    goal.endMinute = 540;
    goal.remindMinute = 330;
    return goal;
}

} // namespace

// The editor's state talks to a service that is not there: saving shows the failure bar.
struct CheckinPage::Editor {
    // Order matters here: members are built from top to bottom, storage binds to prefs and secure,
    // and state binds to api and storage. Destruction runs the other way, so state goes before
    // what it refers to. The SQLite database lives in memory and is gone when the page is
    // destroyed.
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
    InMemorySecureStore secure;
    StorageService storage{*prefs, secure};
    CheckinApi api{QStringLiteral("http://127.0.0.1:9"), [] { return std::optional<QString>(); }};
    CheckinState state{api, storage};
};

CheckinPage::CheckinPage(QWidget* parent) : QWidget(parent), m_editor(std::make_unique<Editor>())
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 8, 96);
    col->setSpacing(22);
    col->addWidget(section(QStringLiteral("打卡按钮"), buildButtons()));
    col->addWidget(section(QStringLiteral("不可打卡时"), buildRowEnds()));
    col->addWidget(section(QStringLiteral("打卡对话框、庆祝与编辑"), buildDialogs()));
    col->addStretch(1);
    // Has to follow buildButtons, which fills the three lists read here.
    freezeButtons();
}

// Defined here because the unique_ptr must see the complete Editor to delete it, and the header
// just declares that type.
CheckinPage::~CheckinPage() = default;

// Lays out a grid with a row for each colour and a column for each state. Row 0 holds the headings
// and column 0 the colour names, so the button for r and c sits at row r * 2 + 1, column c + 1: r
// = 3, c = 5 gives row 7, column 6.
QWidget* CheckinPage::buildButtons()
{
    auto* body = new QWidget();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    // 0 selects the theme colour; the others are ARGB values with full alpha. They exceed the
    // range of a signed 32-bit int, hence qint64.
    const QList<qint64> colors{0, 0xFFF5B502, 0xFF4DABF7, 0xFFF783AC};
    const QStringList heads{QStringLiteral("未打卡（点按成功）"),
                            QStringLiteral("未打卡（点按失败）"),
                            QStringLiteral("填充 25%"),
                            QStringLiteral("填充 55%（放大）"),
                            QStringLiteral("填充 85%"),
                            QStringLiteral("回退晃动中"),
                            QStringLiteral("已打卡")};
    // fills and shakes run parallel to heads and are indexed by the same c. Their entries are read
    // for columns 2 to 5, the frozen ones; a new column needs an entry in both.
    const QList<double> fills{0, 0, 0.25, 0.55, 0.85, 0.3, 1};
    const QList<double> shakes{0, 0, 0, 0, 0, 0.12, 0};
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(caption(heads.at(c), body), 0, c + 1);
    for (int r = 0; r < colors.size(); ++r) {
        // name() leaves the alpha out, so 0xFFF5B502 is labelled #f5b502.
        grid->addWidget(
            caption(colors.at(r) == 0 ? QStringLiteral("主题色") : QColor::fromRgba(QRgb(colors.at(r))).name(), body),
            r * 2 + 1, 0);
        for (int c = 0; c < heads.size(); ++c) {
            CheckinCheckButton::Config config;
            // The last column is the checked state, so a new heading belongs before it.
            config.checked = c == heads.size() - 1;
            config.color = checkinGoalColor(colors.at(r));
            // Column 1 is the one whose check-in fails, as its heading says.
            const bool succeeds = c != 1;
            // The callbacks must be in config before the button exists, so they share a slot that
            // is filled right after construction. It holds a QPointer, which neither keeps the
            // button alive nor dangles once it is deleted.
            auto slot = std::make_shared<QPointer<CheckinCheckButton>>();
            config.onCheck = [slot, succeeds] { return answerLater(slot, succeeds); };
            // The caller's undo, confirmed at once.
            config.onUncheck = [slot] {
                // The slot reads null if the button has been deleted.
                if (*slot)
                    (*slot)->setCheckedToday(false);
            };
            auto* button = new CheckinCheckButton(config, body);
            *slot = button;
            // Keeps the raw value, not the resolved colour, so the theme handler below can resolve
            // it again.
            button->setProperty("galleryColor", colors.at(r));
            grid->addWidget(button, r * 2 + 1, c + 1, Qt::AlignCenter);
            // Columns 2 to 5 are recorded for freezeButtons. The three appends must stay together,
            // since the lists are matched by index.
            if (c >= 2 && c < heads.size() - 1) {
                m_frozen.append(button);
                m_frozenFill.append(fills.at(c));
                m_frozenShake.append(shakes.at(c));
            }
        }
    }
    // A resolved colour belongs to the theme it was computed under, so a theme change has to work
    // it out again from the stored value.
    connect(&ThemeController::instance(), &ThemeController::changed, this, [body] {
        for (CheckinCheckButton* button : body->findChildren<CheckinCheckButton*>())
            button->setColor(checkinGoalColor(button->property("galleryColor").toLongLong()));
    });
    return body;
}

QWidget* CheckinPage::buildRowEnds()
{
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    row->addWidget(new CheckinNotDueLabel(body));
    row->addWidget(new CheckinOpensAtLabel(QStringLiteral("18:30"), body));
    row->addWidget(new CheckinMakeUpButton(body));
    auto* busy = new CheckinMakeUpButton(body);
    busy->setBusy(true);
    row->addWidget(busy);
    // One finished mark and one stopped at 0.6 of its progress.
    auto* mark = new CheckinCheckMark(1, AppSemanticColors::of(currentTheme()).success, 56, body);
    row->addWidget(mark);
    auto* half = new CheckinCheckMark(0.6, AppSemanticColors::of(currentTheme()).success, 56, body);
    row->addWidget(half);
    // Both marks were handed a fixed colour when built, so they have to be given the new one after
    // a theme change.
    connect(&ThemeController::instance(), &ThemeController::changed, this, [mark, half] {
        mark->setColor(AppSemanticColors::of(currentTheme()).success);
        half->setColor(AppSemanticColors::of(currentTheme()).success);
    });
    row->addStretch(1);
    return body;
}

QWidget* CheckinPage::buildDialogs()
{
    auto* body = new QWidget();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // The order decides both the place in the grid and the button style below.
    const QList<std::pair<QString, Dialog>> entries{
        {QStringLiteral("给伙伴鼓励"), Dialog::reactions},   {QStringLiteral("撤销今日打卡"), Dialog::undo},
        {QStringLiteral("今日打卡备注"), Dialog::note},      {QStringLiteral("里程碑庆祝"), Dialog::milestone},
        {QStringLiteral("全部打完"), Dialog::allDone},       {QStringLiteral("新建个人目标"), Dialog::newGoal},
        {QStringLiteral("发起结伴打卡"), Dialog::newCircle}, {QStringLiteral("编辑打卡目标"), Dialog::editGoal},
    };
    for (int i = 0; i < entries.size(); ++i) {
        auto* button = new QPushButton(entries.at(i).first, body);
        // The first five entries are tonal and the three that open the editor are outlined.
        // Inserting an entry moves this boundary.
        button->setProperty("variant", i < 5 ? QStringLiteral("tonal") : QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        // Copied out because entries is gone by the time of a click; the lambda keeps its own
        // value.
        const Dialog dialog = entries.at(i).second;
        connect(button, &QPushButton::clicked, this, [this, dialog] { open(dialog); });
        // Four to a row: entry 5 lands in row 1, column 1.
        grid->addWidget(button, i / 4, i % 4);
    }
    return body;
}

// Can be called repeatedly: it sets the fill again and restarts the shake before stopping it at
// its moment.
void CheckinPage::freezeButtons()
{
    for (qsizetype i = 0; i < m_frozen.size(); ++i) {
        CheckinCheckButton* button = m_frozen.at(i);
        button->fill()->setValue(m_frozenFill.at(i));
        if (m_frozenShake.at(i) > 0) {
            // The shake shows only while it runs: run it and hold it at its moment.
            button->shake()->forward(0);
            // There may be no running animation, in which case the shake is left as it is.
            if (QVariantAnimation* run = button->shake()->animation()) {
                // Pausing keeps the clock from moving on, while setCurrentTime still works. A
                // shake of 0.12 in a 500 ms run stops at 60 ms.
                run->pause();
                run->setCurrentTime(int(m_frozenShake.at(i) * run->duration()));
            }
        }
        button->update();
    }
}

// The coroutine lambdas below capture nothing and get what they need as parameters. Parameters are
// copied into the coroutine frame, whereas captures would die with the temporary lambda at the end
// of the statement, while the dialog is still open. QCoro tasks start at once and go on after the
// returned task is dropped.
void CheckinPage::open(Dialog dialog)
{
    QPointer<CheckinPage> self(this);
    // Passed on as the callback for results; it does nothing once the page is gone.
    const auto report = [self](const QString& text) {
        if (self)
            showInfoBar(self, text);
    };
    switch (dialog) {
    case Dialog::reactions:
        [](QPointer<CheckinPage> page, std::function<void(QString)> done) -> QCoro::Task<> {
            const std::optional<QString> emoji =
                co_await showCheckinReactPicker(page, QStringLiteral("🔥"), QStringLiteral("小林"));
            done(QStringLiteral("选了 ") + emoji.value_or(QStringLiteral("（无）")));
        }(this, report);
        break;
    case Dialog::undo:
        [](QPointer<CheckinPage> page, std::function<void(QString)> done) -> QCoro::Task<> {
            // The temporary goal lives until the whole co_await expression has finished, so it is
            // valid while the dialog is up.
            const bool yes = co_await confirmUncheckToday(page, sampleGoal(0, 3));
            done(yes ? QStringLiteral("已撤销") : QStringLiteral("已取消"));
        }(this, report);
        break;
    case Dialog::note:
        [](QPointer<CheckinPage> page, std::function<void(QString)> done) -> QCoro::Task<> {
            CheckinGoal goal = sampleGoal(0, 3);
            goal.todayNote = QStringLiteral("今天跑了 5 公里，状态不错");
            const std::optional<QString> note = co_await promptTodayNote(page, goal);
            // Tests whether there is a note, not whether it has text: an empty string is still
            // reported as a note.
            done(note ? QStringLiteral("备注：") + *note : QStringLiteral("已取消"));
        }(this, report);
        break;
    case Dialog::milestone:
    case Dialog::allDone: {
        const bool milestone = dialog == Dialog::milestone;
        // Both celebrations take the same path. The streak, 21 or 2, and the colour are what set
        // them apart, since checkinFeedbackFor gets the same other arguments.
        const CheckinGoal goal = sampleGoal(milestone ? 0 : 0xFF4DABF7, milestone ? 21 : 2);
        // The cast below drops the call's result, so nothing here waits for the celebration; its
        // three callbacks just report a text.
        const CheckinFeedback feedback = checkinFeedbackFor(goal, true, 3);
        (void)showCheckinCelebration(
            this, feedback, goal, [report] { report(QStringLiteral("打开今天")); },
            [report] { report(QStringLiteral("生成海报")); }, [report] { report(QStringLiteral("写一句感想")); },
            QStringLiteral("日日行，不怕千万里"));
        break;
    }
    case Dialog::newGoal:
    case Dialog::newCircle:
    case Dialog::editGoal: {
        std::optional<CheckinGoal> existing;
        // Has three states: a new goal passes false, a new circle true, and editing leaves it
        // empty.
        std::optional<bool> forceShared;
        std::optional<CheckinTemplate> fromTemplate;
        // The comma in the second branch keeps both assignments under one condition; a semicolon
        // there would end the branch and break the else that follows.
        if (dialog == Dialog::editGoal)
            existing = sampleGoal(0xFF3BC9DB, 5);
        else if (dialog == Dialog::newCircle)
            forceShared = true, fromTemplate = kCheckinTemplates.value(0);
        else
            forceShared = false;
        // state is passed by reference, so repeated openings work on the one CheckinState held by
        // m_editor.
        [](QPointer<CheckinPage> page, CheckinState& state, std::optional<CheckinGoal> goal, std::optional<bool> shared,
           std::optional<CheckinTemplate> from, std::function<void(QString)> done) -> QCoro::Task<> {
            const std::optional<bool> saved = co_await showCheckinEditorSheet(page, state, goal, shared, from);
            done(saved ? QStringLiteral("已保存") : QStringLiteral("已关闭"));
        }(this, m_editor->state, existing, forceShared, fromTemplate, report);
        break;
    }
    }
}

// burstProgress is a fraction of the burst's duration, from 0 to 1: 0.4 of a 1000 ms burst stops
// at 400 ms. Call it while the celebration is open, otherwise no dialog is found.
void CheckinPage::freezeCelebration(double burstProgress)
{
    // Searches from the top-level window, so dialogs that are not children of this page are found
    // too.
    for (CelebrationDialog* dialog : window()->findChildren<CelebrationDialog*>()) {
        if (dialog->isFinished())
            continue;
        // The entrance controller and its animation may both be null, so both are tested.
        if (AnimationController* enter = dialog->entrance()) {
            // Moving a forward animation to its full duration also stops it, so it needs no pause,
            // unlike the burst.
            if (QVariantAnimation* run = enter->animation())
                run->setCurrentTime(run->duration());
        }
        if (QVariantAnimation* burst = dialog->card()->burst()->animation()) {
            burst->pause();
            burst->setCurrentTime(int(burstProgress * burst->duration()));
        }
    }
}
