/*
 * Builds the wizard's step views for conditions, questions and working, along with the scaffold,
 * heading, chip and header they are made of. The conditions view keeps no choice of its own:
 * clicks leave as signals, and setValues writes the whole state back into the chips and texts. The
 * questions view records each click or keystroke in its answer hashes and then runs refresh, which
 * derives the chips and fields from them. Both constructors end with that same update, so the
 * first display and later ones follow one path. The working view only shows a message over a
 * looping hourglass.
 */
#include "wish_plan_wizard_views.h"

#include "kit/controls/brand_mark.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/wish_editor_icons.h"
#include "models/life_goal.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace WishPlanWizardRules;

namespace {

// The order here is the order of the chips on the page. The constructor makes one chip per entry
// and setValues walks the same list, so each lookup by deadline finds its chip.
constexpr std::array kDeadlines{WizardDeadline::wishAge, WizardDeadline::m3, WizardDeadline::m6,
                                WizardDeadline::y1,      WizardDeadline::y3, WizardDeadline::custom};

// The category icon on a round tint of the wish's colour.
class WishBadgeWishPlanWizardViews final : public QWidget {
public:
    WishBadgeWishPlanWizardViews(WishIcon icon, QColor color, int size, QWidget* parent) : QWidget(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.18));
        p.drawEllipse(QRectF(rect()));
        // The inset is taken from every side: at 48 pixels it is 11.52, which leaves the icon a
        // square of about 25 in the middle of the circle.
        const double inset = width() * 0.24;
        WishIcons::paint(p, m_icon, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_color);
    }

private:
    WishIcon m_icon;
    QColor m_color;
};

// The flow layout belongs to the returned row, so callers add their chips through layout(); chips
// that do not fit the width wrap to the next line.
QWidget* chipRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    return row;
}

QLabel* smallText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("bodySmall"));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Lays out a scrolling column above a foot that stays in place, and hands back the two inner
// layouts for the caller to fill. The view must not have a layout yet, since this one installs its
// own.
WizardScaffold buildWizardScaffold(QWidget* view)
{
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(body);
    // On a wide page the content stops at 640 pixels and sits in the middle: a view 1000 wide
    // leaves 180 on each side. The foot uses the same limit and side margins, so its buttons line
    // up with the column.
    inner->setMaximumWidth(640);
    centre->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(10);
    scroll->setWidget(body);
    // The stretch gives all spare height to the scroll area, so long content scrolls while the
    // foot keeps its own height.
    outer->addWidget(scroll, 1);
    auto* footBox = new QWidget(view);
    auto* footCentre = new QHBoxLayout(footBox);
    footCentre->setContentsMargins(0, 0, 0, 0);
    auto* footInner = new QWidget(footBox);
    footInner->setMaximumWidth(640);
    footCentre->addWidget(footInner);
    auto* foot = new QVBoxLayout(footInner);
    foot->setContentsMargins(20, 8, 20, 16);
    foot->setSpacing(4);
    outer->addWidget(footBox);
    return {column, foot};
}

QLabel* wizardHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("titleMedium"));
    label->setWordWrap(true);
    return label;
}

// A checkable button flips its own mark on a click, before any handler runs. The views therefore
// set the marks again from their data, which is what keeps a group down to a single choice.
QPushButton* wizardChip(const QString& label, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

WishPlanWizardHeader::WishPlanWizardHeader(const LifeGoal& wish, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wishHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 8);
    row->setSpacing(14);
    const QColor color = QColor::fromRgba(wish.color());
    row->addWidget(new WishBadgeWishPlanWizardViews(WishCategoryLook::icon(wish.category), color, 48, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(2, this);
    title->setObjectName(QStringLiteral("wishTitle"));
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    title->setFullText(wish.title);
    texts->addWidget(title);
    // A missing note and an empty one are treated alike: no label is made, so no gap is left under
    // the title.
    if (wish.note && !wish.note->isEmpty()) {
        auto* note = new ElidedLabel(1, this);
        note->setObjectName(QStringLiteral("wishNote"));
        note->setProperty("textRole", QStringLiteral("bodySmall"));
        note->setFullText(*wish.note);
        texts->addWidget(note);
    }
    row->addLayout(texts, 1);
}

// Builds the controls once, mostly without state: the deadline chips, the span line and the
// privacy note start with no text and get it from setValues at the end.
WishPlanConditionsView::WishPlanConditionsView(const LifeGoal& wish, const WizardConditions& values, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardConditions"));
    const WizardScaffold scaffold = buildWizardScaffold(this);
    QVBoxLayout* column = scaffold.column;
    column->addWidget(new WishPlanWizardHeader(wish, this));

    column->addWidget(wizardHeading(QStringLiteral("打算多久做到"), this));
    m_passed = smallText(QStringLiteral("这个愿望的目标年龄已经过了，先选一个期限。"), this);
    m_passed->setObjectName(QStringLiteral("targetPassed"));
    column->addWidget(m_passed);
    QWidget* deadlines = chipRow(this);
    for (WizardDeadline deadline : kDeadlines) {
        QPushButton* chip = wizardChip(QString(), deadlines);
        deadlines->layout()->addWidget(chip);
        m_deadlineChips.insert(int(deadline), chip);
        // The custom chip asks for a date instead of reporting a choice, because that deadline
        // means nothing until a date has been picked.
        connect(chip, &QPushButton::clicked, this, [this, deadline] {
            if (deadline == WizardDeadline::custom)
                emit customDateRequested();
            else
                emit deadlineChosen(deadline);
        });
    }
    column->addWidget(deadlines);
    m_span = new QLabel(this);
    m_span->setObjectName(QStringLiteral("spanLine"));
    m_span->setWordWrap(true);
    column->addWidget(m_span);

    column->addSpacing(8);
    column->addWidget(wizardHeading(QStringLiteral("每周能挤出多少时间"), this));
    QWidget* budgets = chipRow(this);
    for (const BudgetChoice& choice : budgetChoices()) {
        QPushButton* chip = wizardChip(choice.label, budgets);
        budgets->layout()->addWidget(chip);
        // Appended in the order of budgetChoices(), because setValues matches chips to choices by
        // index.
        m_budgetChips.append(chip);
        const int minutes = choice.minutes;
        connect(chip, &QPushButton::clicked, this, [this, minutes] { emit budgetChosen(minutes); });
    }
    column->addWidget(budgets);
    auto* budgetNote =
        smallText(QStringLiteral("计划里每周要做的事加起来不会超过这个数。宁可少一点，做得到才走得远。"), this);
    budgetNote->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(budgetNote);

    column->addSpacing(8);
    column->addWidget(wizardHeading(QStringLiteral("一般什么时候有空"), this));
    QWidget* slotRow = chipRow(this);
    for (const SlotChoice& slot : slotChoices()) {
        QPushButton* chip = wizardChip(slot.label, slotRow);
        // The chip carries the slot's name as a property; slotChip and setValues identify it by
        // that, so the label can change freely.
        chip->setProperty("slot", slot.name);
        slotRow->layout()->addWidget(chip);
        m_slotChips.append(chip);
        const QString name = slot.name;
        connect(chip, &QPushButton::clicked, this, [this, name] { emit slotToggled(name); });
    }
    column->addWidget(slotRow);

    column->addSpacing(8);
    m_privacy = smallText(QString(), this);
    m_privacy->setObjectName(QStringLiteral("privacyNote"));
    m_privacy->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(m_privacy);
    column->addStretch(1);

    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_next->setObjectName(QStringLiteral("wizardNext"));
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setMinimumHeight(44);
    scaffold.foot->addWidget(m_next);
    connect(m_next, &QPushButton::clicked, this, &WishPlanConditionsView::nextPressed);
    // Has to come last: it writes to the chips and labels created above, the privacy note among
    // them.
    setValues(values);
}

// Returns null when no chip carries the name.
QPushButton* WishPlanConditionsView::slotChip(const QString& name) const
{
    for (QPushButton* chip : m_slotChips) {
        if (chip->property("slot").toString() == name)
            return chip;
    }
    return nullptr;
}

// Brings every control in line with the given values and can be called again after each change.
// setChecked does not emit clicked, the only chip signal connected here, so an update never comes
// back as a user choice.
void WishPlanConditionsView::setValues(const WizardConditions& values)
{
    const AppThemeData& theme = currentTheme();
    m_passed->setVisible(values.wishTargetPassed);
    // The colour is read from the current theme on each call, so a changed theme shows after the
    // next update.
    m_passed->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    for (WizardDeadline deadline : kDeadlines) {
        QPushButton* chip = m_deadlineChips.value(int(deadline));
        chip->setText(deadlineLabel(deadline, values.targetAge, values.customDate,
                                    values.deadline == WizardDeadline::custom));
        chip->setChecked(values.deadline == deadline);
        // The chip for the wish's own age is hidden while there is no usable target date, rather
        // than left out, so a later update can bring it back.
        if (deadline == WizardDeadline::wishAge)
            chip->setVisible(values.wishTarget.has_value());
    }
    const QDate target = targetDate(values.deadline, values.today, values.wishTarget, values.customDate);
    m_span->setText(WishPlanWizardRules::spanLine(values.today, target));
    // A budget that equals none of the offered choices leaves all these chips unticked.
    for (qsizetype i = 0; i < m_budgetChips.size(); ++i)
        m_budgetChips.at(i)->setChecked(budgetChoices().at(i).minutes == values.weeklyBudget);
    // Slots are independent of each other: several can be ticked at once, or none.
    for (QPushButton* chip : std::as_const(m_slotChips))
        chip->setChecked(values.freeSlots.contains(chip->property("slot").toString()));
    // Without a provider name the note falls back to a general term, so the sentence still says
    // where the data goes.
    const QString provider = values.provider.isEmpty() ? QStringLiteral("大模型服务") : values.provider;
    m_privacy->setText(QStringLiteral("排计划时，会把这个心愿的标题、分类、备注，你在这里的选择和回答，以及你每周哪些时段已经有"
                                      "安排（只有时段，没有具体内容）发给%1。不会发送生日、其他待办和例行的内容。")
                           .arg(provider));
}

// Builds one block per question: heading, option chips and a free text field. Answers already in
// the two hashes are shown again, the text when the field is made and the chips by the closing
// refresh.
WishPlanQuestionsView::WishPlanQuestionsView(const LifeGoal& wish, const QList<PlanQuestion>& questions,
                                             QHash<QString, QString>& chosen, QHash<QString, QString>& typed,
                                             QWidget* parent)
    : QWidget(parent), m_questions(questions), m_chosen(chosen), m_typed(typed)
{
    setObjectName(QStringLiteral("wizardQuestions"));
    const WizardScaffold scaffold = buildWizardScaffold(this);
    QVBoxLayout* column = scaffold.column;
    column->addWidget(new WishPlanWizardHeader(wish, this));
    auto* intro = new QLabel(QStringLiteral("再问几件排计划要知道的事。不想答的可以空着。"), this);
    intro->setWordWrap(true);
    intro->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(intro);

    for (qsizetype q = 0; q < m_questions.size(); ++q) {
        const PlanQuestion& question = m_questions.at(q);
        column->addSpacing(6);
        column->addWidget(wizardHeading(question.text, this));
        QWidget* options = chipRow(this);
        QList<QPushButton*> chips;
        for (const QString& option : question.options) {
            QPushButton* chip = wizardChip(option, options);
            options->layout()->addWidget(chip);
            chips.append(chip);
            const QString id = question.id;
            // The flag is the chip's new state, so clicking the ticked option again withdraws the
            // answer. Either way the typed text is emptied, since a click on an option replaces
            // it. With B chosen, a click on A stores A, and refresh then unticks B.
            connect(chip, &QPushButton::clicked, this, [this, id, option](bool on) {
                m_typed.insert(id, QString());
                if (on)
                    m_chosen.insert(id, option);
                else
                    m_chosen.remove(id);
                refresh();
            });
        }
        column->addWidget(options);
        // Chips and fields are appended once per question, even for one without options, so that
        // index q means the same question in m_questions, m_chips and m_fields.
        m_chips.append(chips);
        auto* field = new QLineEdit(m_typed.value(question.id), this);
        field->setPlaceholderText(QStringLiteral("都不是？自己写"));
        // The placeholder is the same in every field, so the accessible name carries the question
        // to tell them apart.
        field->setAccessibleName(question.text + QStringLiteral("（自己写）"));
        field->setMaxLength(kAnswerMaxLength);
        tellLengthLimit(field, kAnswerMaxLength);
        m_fields.append(field);
        column->addWidget(field);
        const QString id = question.id;
        // textEdited fires for the user's typing but not for setText, so refresh can write into a
        // field without calling itself again. The chosen option is kept while text is typed, and
        // it shows again once the text is erased.
        connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            m_typed.insert(id, text);
            refresh();
        });
    }
    column->addStretch(1);

    m_generate = new QPushButton(QStringLiteral("排计划"), this);
    m_generate->setObjectName(QStringLiteral("wizardGenerate"));
    m_generate->setCursor(Qt::PointingHandCursor);
    m_generate->setMinimumHeight(44);
    m_skip = new QPushButton(QStringLiteral("跳过这些问题，直接排"), this);
    m_skip->setProperty("variant", QStringLiteral("text"));
    m_skip->setCursor(Qt::PointingHandCursor);
    scaffold.foot->addWidget(m_generate);
    scaffold.foot->addWidget(m_skip);
    // The flag says whether to skip the answers: false sends them along, true plans without them.
    connect(m_generate, &QPushButton::clicked, this, [this] { emit generateRequested(false); });
    connect(m_skip, &QPushButton::clicked, this, [this] { emit generateRequested(true); });
    refresh();
}

// An index out of range in either list gives null instead of failing.
QPushButton* WishPlanQuestionsView::optionChip(int question, int option) const
{
    return m_chips.value(question).value(option);
}

// Derives all chips and fields from the two hashes. Typed text wins over a chosen option: with A
// chosen and "x" typed, no chip is ticked; with the text erased, A is ticked again.
void WishPlanQuestionsView::refresh()
{
    for (qsizetype q = 0; q < m_questions.size(); ++q) {
        const QString& id = m_questions.at(q).id;
        const QString typed = m_typed.value(id);
        // Questions that share an id share one answer, so their fields show the same text.
        QLineEdit* field = m_fields.at(q);
        // Written only when it differs, because setText moves the cursor to the end, which would
        // disturb someone typing in the middle of the text.
        if (field->text() != typed)
            field->setText(typed);
        // The optional keeps "nothing chosen" apart from an option whose text is empty; a plain
        // value() would return an empty string for both.
        const std::optional<QString> chosen =
            m_chosen.contains(id) ? std::optional<QString>(m_chosen.value(id)) : std::nullopt;
        const QStringList& options = m_questions.at(q).options;
        for (qsizetype o = 0; o < options.size(); ++o)
            m_chips.at(q).at(o)->setChecked(typed.isEmpty() && chosen == options.at(o));
    }
}

// Runs the hourglass in an endless loop, or shows a still one when reduced motion is asked for.
WishPlanHourglassLoop::WishPlanHourglassLoop(QWidget* parent) : QWidget(parent), m_mark(new BrandMark(72, this))
{
    setObjectName(QStringLiteral("hourglassLoop"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mark, 0, Qt::AlignCenter);
    if (motion::reduceMotion()) {
        // A fixed half-way position; apply turns it into a progress of 0.47. No animation is
        // created in this case.
        apply(0.5);
        return;
    }
    m_loop = new QVariantAnimation(this);
    m_loop->setStartValue(0.0);
    m_loop->setEndValue(1.0);
    m_loop->setDuration(kPeriodMs);
    // A count of -1 repeats without end; the animation is a child of this widget and stops when
    // the widget is destroyed.
    m_loop->setLoopCount(-1);
    connect(m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    apply(0);
    m_loop->start();
}

bool WishPlanHourglassLoop::isRunning() const
{
    // Also false under reduced motion, where there is no animation to ask.
    return m_loop && m_loop->state() == QAbstractAnimation::Running;
}

void WishPlanHourglassLoop::apply(double value)
{
    // Keeps the raw loop position from 0 to 1; the scaling applies only to what the mark draws, so
    // the end of a round shows 0.94.
    m_value = value;
    // The sand never quite runs out.
    m_mark->setProgress(0.94 * value);
}

WishPlanWorkingView::WishPlanWorkingView(const QString& message, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardWorking"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // With the stretch of 2 at the bottom, a third of the spare height goes above the content and
    // two thirds below: 300 spare pixels split into 100 and 200, so the hourglass sits a little
    // above the middle.
    column->addStretch(1);
    m_hourglass = new WishPlanHourglassLoop(this);
    column->addWidget(m_hourglass, 0, Qt::AlignHCenter);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("workingMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    // The font is read from the theme once, when the view is built.
    m_message->setFont(AppTextRoles::bodyStrong(currentTheme().text).font());
    column->addWidget(m_message);
    auto* stay = new QLabel(QStringLiteral("大约半分钟，先别离开这一页。"), this);
    stay->setAlignment(Qt::AlignCenter);
    stay->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(stay);
    column->addStretch(2);
}
