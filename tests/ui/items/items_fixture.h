#pragma once

#include "../../core/state/app_state_fixture.h"
#include "../kit/fake_ui_timers.h"
#include "fakes/wait_outcome.h"
#include "kit/controls/wheel_column.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/modal_overlay.h"
#include "theme/motion.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

// The item flows as a screen sees them: the central state (clock at Monday 10 March 2025, 09:00, no
// samples), a shown window standing for the calling screen, and bar timers that move only when told.
struct ItemsFixture : AppStateFixture {
    FakeUiTimers timers;
    std::unique_ptr<QWidget> window;
    QWidget* screen = nullptr;

    explicit ItemsFixture(QSize size = QSize(1000, 800))
    {
        motion::setReduceMotion(true);
        loadWithoutSamples();
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new QWidget(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~ItemsFixture() { window.reset(); }

    // Lets queued calls and deferred deletes run.
    static void settle()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    FeedbackBar* bar() const { return FeedbackHost::of(window.get())->currentBar(); }
    QString barText() const { return bar() ? bar()->messageText() : QString(); }

    // The newest open overlay of a kind (finished ones are on their way out).
    template <class T> T* overlay() const
    {
        const QList<T*> all = window->findChildren<T*>();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (!(*it)->isFinished())
                return *it;
        }
        return nullptr;
    }

    // Clicks the button with that text inside the widget.
    static bool click(QWidget* within, const QString& text)
    {
        if (!within)
            return false;
        for (QPushButton* button : within->findChildren<QPushButton*>()) {
            if (button->text() == text && button->isVisible()) {
                button->click();
                return true;
            }
        }
        return false;
    }

    // Enough items that the next save is encoded on the worker, so an operation really waits.
    void fillForSlowSaves()
    {
        QList<Item>& items = AppStateTestAccess::items(*state);
        for (int i = 0; i < 220; ++i)
            items.append(Item(QStringLiteral("bulk-%1").arg(i), QStringLiteral("旧事 %1").arg(i), clock.now(), clock.now()));
        for (Item& bulk : items)
            bulk.status = ItemStatus::done;
    }

    // Answers the open date dialog: picks the date and confirms, or cancels without one.
    bool answerDate(std::optional<QDate> date)
    {
        settle();
        auto* dialog = overlay<DatePickerDialog>();
        if (!dialog)
            return false;
        if (date)
            dialog->pick(*date);
        else
            dialog->dismiss();
        settle();
        return true;
    }
    // Answers the open time sheet the same way.
    bool answerTime(std::optional<QTime> time)
    {
        settle();
        auto* picker = window->findChild<WheelTimePicker*>();
        if (!picker)
            return false;
        if (!time) {
            picker->cancelButton()->click();
        } else {
            picker->hourWheel()->setValue(time->hour());
            picker->minuteWheel()->setValue(time->minute());
            picker->confirmButton()->click();
        }
        settle();
        return true;
    }

    // A live plan of a wish, with one item task, the plan's container and one routine.
    struct PlanSetup {
        QString planId;
        QString wishId;
        Item task;
        Item project;
    };
    PlanSetup addPlan(const QString& wishTitle = QStringLiteral("学会游泳"))
    {
        const LifeGoal wish = await(state->addLifeGoal(LifeGoalCategory::health, wishTitle));
        WishPlan plan(QStringLiteral("plan-1"), wish.id, clockNow());
        plan.phases.append(PlanPhase{0, QStringLiteral("入门"), QString(), QDate(2025, 3, 1), QDate(2025, 4, 30)});
        AppStateTestAccess::wishPlans(*state).append(plan);
        ItemChanges link;
        link.planLink = PlanLink(plan.id, wish.id, 0, QStringLiteral("_project"));
        await(state->updateItem(add(wishTitle).copyWith(link)));
        const Item project = state->items().first();
        NewItemFields taskFields;
        taskFields.parentId = project.id;
        taskFields.scheduledAt = at(3, 12, 19, 0);
        link.planLink = PlanLink(plan.id, wish.id, 0, QStringLiteral("t1"));
        const Item task = add(QStringLiteral("第一次下水"), taskFields);
        await(state->updateItem(task.copyWith(link)));
        Routine routine(QStringLiteral("routine-1"), QStringLiteral("游泳练习"), RecurrenceType::daily, {}, 19, 0,
                        clockNow());
        routine.planLink = PlanLink(plan.id, wish.id, 0, QStringLiteral("r1"));
        routine.enabled = true;
        await(state->addRoutine(routine));
        return PlanSetup{plan.id, wish.id, item(task.id), item(project.id)};
    }
};
