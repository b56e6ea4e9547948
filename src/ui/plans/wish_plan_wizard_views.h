#pragma once

#include "plans/wish_plan_wizard_rules.h"
#include "services/wish_plan_replies.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class BrandMark;
class LifeGoal;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

// The wish on top of the wizard's views: its category icon on a circle in its colour, the title and the note.
class WishPlanWizardHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanWizardHeader)
public:
    WishPlanWizardHeader(const LifeGoal& wish, QWidget* parent = nullptr);
};

// What the conditions view shows; the page owns the values.
struct WizardConditions {
    QDate today;
    WizardDeadline deadline = WizardDeadline::m3;
    std::optional<QDate> customDate;
    int weeklyBudget = 120;
    QSet<QString> freeSlots;
    std::optional<QDate> wishTarget; // usable target only
    bool wishTargetPassed = false;
    std::optional<int> targetAge;
    QString provider;
};

// The first step: deadline chips with the span line, the weekly budget, the free slots, the privacy note and
// "下一步".
class WishPlanConditionsView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanConditionsView)
public:
    WishPlanConditionsView(const LifeGoal& wish, const WizardConditions& values, QWidget* parent = nullptr);

    void setValues(const WizardConditions& values);

    QPushButton* deadlineChip(WizardDeadline deadline) const { return m_deadlineChips.value(int(deadline)); }
    QPushButton* budgetChip(int index) const { return m_budgetChips.value(index); }
    QPushButton* slotChip(const QString& name) const;
    QLabel* passedWarning() const { return m_passed; }
    QLabel* spanLine() const { return m_span; }
    QLabel* privacyNote() const { return m_privacy; }
    QPushButton* nextButton() const { return m_next; }

signals:
    void deadlineChosen(WizardDeadline deadline);
    void customDateRequested();
    void budgetChosen(int minutes);
    void slotToggled(const QString& name);
    void nextPressed();

private:
    QHash<int, QPushButton*> m_deadlineChips;
    QList<QPushButton*> m_budgetChips;
    QList<QPushButton*> m_slotChips;
    QLabel* m_passed = nullptr;
    QLabel* m_span = nullptr;
    QLabel* m_privacy = nullptr;
    QPushButton* m_next = nullptr;
};

// The second step: each question with its option chips and a field of one's own. The chosen and typed
// answers live in the page (by question id) and are changed here.
class WishPlanQuestionsView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanQuestionsView)
public:
    static constexpr int kAnswerMaxLength = 100;

    WishPlanQuestionsView(const LifeGoal& wish, const QList<PlanQuestion>& questions,
                          QHash<QString, QString>& chosen, QHash<QString, QString>& typed, QWidget* parent = nullptr);

    // The chip of option `option` of question `question` (both by position).
    QPushButton* optionChip(int question, int option) const;
    QLineEdit* answerField(int question) const { return m_fields.value(question); }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* skipButton() const { return m_skip; }

signals:
    void generateRequested(bool skipAnswers);

private:
    void refresh();

    QList<PlanQuestion> m_questions;
    QHash<QString, QString>& m_chosen;
    QHash<QString, QString>& m_typed;
    QList<QList<QPushButton*>> m_chips;
    QList<QLineEdit*> m_fields;
    QPushButton* m_generate = nullptr;
    QPushButton* m_skip = nullptr;
};

// The brand mark whose sand runs for 3 s and starts over, never quite running out; standing at half
// when motion is reduced.
class WishPlanHourglassLoop final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanHourglassLoop)
public:
    static constexpr int kPeriodMs = 3000;

    explicit WishPlanHourglassLoop(QWidget* parent = nullptr);

    double value() const { return m_value; }
    BrandMark* mark() const { return m_mark; }
    bool isRunning() const;

private:
    void apply(double value);

    BrandMark* m_mark;
    QVariantAnimation* m_loop = nullptr;
    double m_value = 0;
};

// The working step: the hourglass, what is being done and the request to stay.
class WishPlanWorkingView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanWorkingView)
public:
    WishPlanWorkingView(const QString& message, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    WishPlanHourglassLoop* hourglass() const { return m_hourglass; }

private:
    QLabel* m_message;
    WishPlanHourglassLoop* m_hourglass;
};

// A column that scrolls above a fixed foot; the wizard's views are built on it.
struct WizardScaffold {
    QVBoxLayout* column = nullptr; // inside the scrolling part
    QVBoxLayout* foot = nullptr;
};
WizardScaffold buildWizardScaffold(QWidget* view);
QLabel* wizardHeading(const QString& text, QWidget* parent);
QPushButton* wizardChip(const QString& label, QWidget* parent);
