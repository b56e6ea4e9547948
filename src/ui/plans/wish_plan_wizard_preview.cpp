/*
 * Lays out the last wizard step from a pending plan: notices, the tag row, the weekly load line,
 * one block per phase with its task cards, and the two closing buttons. The view is filled once in
 * its constructor and never changes the plan. Clicks leave as signals that carry a draft index or
 * a phase index, and the receiver is expected to change the plan and build a new view. A card
 * knows nothing of its place in the draft; phaseBlock ties its signals to an index. Those indexes
 * hold only as long as the task list stays as it was when the view was built.
 */
#include "wish_plan_wizard_preview.h"

#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/wish_editor_icons.h"
#include "plans/wish_plan_engine.h"
#include "plans/wish_plan_wizard_rules.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/when_text.h"
#include "wish_plan_wizard_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace WishPlanWizardRules;

namespace {

// Without a role the textRole property is not set at all, so the label keeps the look of a plain
// QLabel.
QLabel* wrapped(const QString& text, QWidget* parent, const QString& role = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("textRole", role);
    return label;
}

// QColor::name() gives the #rrggbb form, so opaque red becomes "color: #ff0000;" and any alpha is
// dropped.
QString colored(const QColor& color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

// A task due in another year says which, like the phase dates above it: 「12月16日前」 a year on reads as yesterday.
QString taskDetail(const PlanDraftTask& task, QDate today)
{
    // Routines and tasks without a date take their timing text from the engine. This return is
    // also what allows the line below to dereference task.date.
    if (task.kind == PlanTaskKind::routine || !task.date)
        return WishPlanEngine::draftSpec(task);
    return monthDay(*task.date, today) + (task.milestone ? QStringLiteral("前（里程碑）") : QString());
}

} // namespace

// Keeps only the title from the task; everything else is turned into child widgets here, so a
// changed task needs a new card. The icon colours are fixed here too, while paintEvent reads the
// theme again on every paint.
WishPlanTaskCard::WishPlanTaskCard(const PlanDraftTask& task, QDate today, QWidget* parent)
    : QWidget(parent), m_title(task.title), m_remove(new QToolButton(this))
{
    setObjectName(QStringLiteral("planTaskCard"));
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 6, 10);
    row->setSpacing(12);
    QIcon icon;
    // The kind is tested before the milestone flag, so a routine that is also marked as a
    // milestone still gets the repeat icon.
    if (task.kind == PlanTaskKind::routine)
        icon = WishIcons::icon(WishIcon::repeatCalendar, theme.scheme.primary);
    else if (task.milestone)
        icon = ItemIcons::icon(ItemIcon::flag, theme.scheme.tertiary);
    else
        icon = WishIcons::icon(WishIcon::checkBox, theme.scheme.onSurfaceVariant);
    row->addWidget(new IconBox(icon, 22, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(2, this);
    title->setObjectName(QStringLiteral("taskTitle"));
    title->setFullText(task.title);
    auto* detail = new QLabel(taskDetail(task, today), this);
    detail->setObjectName(QStringLiteral("taskDetail"));
    detail->setProperty("textRole", QStringLiteral("secondary"));
    detail->setWordWrap(true);
    // Mouse events over the two labels go straight to the card, so a click on the text counts as a
    // tap on the card. The cast is needed because a braced list must have elements of one type.
    for (QLabel* label : {static_cast<QLabel*>(title), detail})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    m_remove->setObjectName(QStringLiteral("removeTask"));
    m_remove->setToolTip(QStringLiteral("不要这一条"));
    m_remove->setAccessibleName(QStringLiteral("不要这一条"));
    m_remove->setAutoRaise(true);
    m_remove->setIconSize(QSize(18, 18));
    m_remove->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurfaceVariant));
    m_remove->setCursor(Qt::PointingHandCursor);
    // The button keeps its mouse events, unlike the labels: a click on it is accepted there and
    // raises removeRequested without also raising tapped.
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    connect(m_remove, &QToolButton::clicked, this, &WishPlanTaskCard::removeRequested);
}

void WishPlanTaskCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // The rect() test therefore lets the user cancel a tap by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    // The card must still exist here after the slots of tapped() have run. The wizard page meets
    // this by retiring old views with deleteLater instead of deleting them.
    QWidget::mouseReleaseEvent(event);
}

void WishPlanTaskCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.scheme.surfaceContainerLow);
    const double radius = AppShapes::of(theme).sm;
    // The half pixel inset keeps the antialiased edge inside the widget: a card of 200 by 60 is
    // filled over 199 by 59, starting at 0.5, 0.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Reads the pending plan only while it runs and keeps no reference to it, so the caller may change
// or drop the plan afterwards. With adopting set, the same page is built with both closing buttons
// disabled.
WishPlanPreviewView::WishPlanPreviewView(const LifeGoal& wish, const PendingPlan& pending, QDate today, bool adopting,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardPreview"));
    const AppThemeData& theme = currentTheme();
    const QColor warning = AppSemanticColors::of(theme).warning;
    const WizardScaffold scaffold = buildWizardScaffold(this);
    QVBoxLayout* column = scaffold.column;
    column->addWidget(new WishPlanWizardHeader(wish, this));
    const PlanDraft& draft = pending.draft;
    const QDate end = draftEnd(draft);

    // Zero days shows no notice. The wizard stores a freshly generated plan with zero, so the
    // notice can only come from a plan whose value was set elsewhere.
    if (pending.shiftedDays > 0) {
        QLabel* shift = wrapped(shiftNotice(pending.shiftedDays, end), this);
        shift->setObjectName(QStringLiteral("shiftNotice"));
        shift->setStyleSheet(colored(warning));
        column->addWidget(shift);
    }
    auto* tagRow = new QHBoxLayout;
    tagRow->setSpacing(10);
    auto* tag = new AppTag(QStringLiteral("AI 生成，仅供参考"), this);
    tag->setColor(theme.scheme.primary);
    tag->setIcon(ItemIcons::icon(ItemIcon::sparkle, theme.scheme.primary));
    tagRow->addWidget(tag);
    auto* endLabel = new QLabel(QStringLiteral("到 ") + WishPlanWizardRules::fullDate(end), this);
    endLabel->setObjectName(QStringLiteral("draftEnd"));
    endLabel->setProperty("textRole", QStringLiteral("secondary"));
    tagRow->addWidget(endLabel);
    tagRow->addStretch(1);
    column->addLayout(tagRow);
    if (!draft.summary.isEmpty())
        column->addWidget(wrapped(draft.summary, this));

    const PeakLine peak = peakLine(draft, pending.weeklyBudgetMinutes);
    auto* peakRow = new QLabel(this);
    peakRow->setObjectName(QStringLiteral("peakLine"));
    peakRow->setWordWrap(true);
    // Rich text is needed to colour the tail alone when the peak is over. Both parts are therefore
    // escaped, or a "<" or "&" in them would be read as markup.
    peakRow->setTextFormat(Qt::RichText);
    const QString tail = peak.over ? QStringLiteral("<span style=\"color:%1\">%2</span>")
                                         .arg(warning.name(), peak.tail.toHtmlEscaped())
                                   : peak.tail.toHtmlEscaped();
    peakRow->setText(peak.head.toHtmlEscaped() + tail);
    // text() of this label returns the markup, so the unescaped line is kept beside it for texts()
    // to read.
    peakRow->setProperty("plainText", QString(peak.head + peak.tail));
    column->addWidget(peakRow);
    const QString longSpan = longSpanLine(draft);
    if (!longSpan.isEmpty()) {
        QLabel* span = wrapped(longSpan, this, QStringLiteral("secondary"));
        span->setObjectName(QStringLiteral("longSpan"));
        column->addWidget(span);
    }
    column->addWidget(wrapped(QStringLiteral("每一条都可以点开改，也可以删掉、再加。"), this, QStringLiteral("secondary")));

    // Sorts a copy, which leaves the draft's own order alone. Phases with equal indexes keep the
    // order they have in the draft.
    QList<PlanPhase> phases = draft.phases;
    std::stable_sort(phases.begin(), phases.end(),
                     [](const PlanPhase& a, const PlanPhase& b) { return a.index < b.index; });
    for (const PlanPhase& phase : std::as_const(phases))
        column->addWidget(phaseBlock(pending, phase, today));
    column->addStretch(1);

    m_adopt = new QPushButton(QStringLiteral("加入日程"), this);
    m_adopt->setObjectName(QStringLiteral("wizardAdopt"));
    m_adopt->setCursor(Qt::PointingHandCursor);
    m_adopt->setMinimumHeight(44);
    m_later = new QPushButton(QStringLiteral("先不加"), this);
    m_later->setProperty("variant", QStringLiteral("text"));
    m_later->setCursor(Qt::PointingHandCursor);
    // While an adoption runs neither button can be pressed. They come back when the page builds a
    // new view with adopting false.
    m_adopt->setEnabled(!adopting);
    m_later->setEnabled(!adopting);
    scaffold.foot->addWidget(m_adopt);
    scaffold.foot->addWidget(m_later);
    connect(m_adopt, &QPushButton::clicked, this, &WishPlanPreviewView::adoptRequested);
    connect(m_later, &QPushButton::clicked, this, &WishPlanPreviewView::laterRequested);
}

// Besides returning the block, this appends to m_cards, m_cardTasks and m_addButtons. Entry i of
// m_cardTasks belongs to card i, so the two lists must grow together. The cards follow phase order
// first and draft order only within a phase: tasks of phases 1, 0, 1 give the card indexes 1, 0,
// 2.
QWidget* WishPlanPreviewView::phaseBlock(const PendingPlan& pending, const PlanPhase& phase, QDate today)
{
    const AppThemeData& theme = currentTheme();
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("phaseBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    // Phase indexes start at 0, so index 0 is shown as 1. The title is filled in last, so a
    // percent marker inside it is not taken for a placeholder.
    QLabel* title = wizardHeading(QStringLiteral("第 %1 阶段 · %2").arg(phase.index + 1).arg(phase.title), block);
    head->addWidget(title, 1);
    // A plan may run for years: a date outside this year says which year.
    auto* dates = new QLabel(monthDay(phase.start, today) + QStringLiteral("—") + monthDay(phase.end, today), block);
    dates->setObjectName(QStringLiteral("phaseDates"));
    dates->setProperty("textRole", QStringLiteral("secondary"));
    head->addWidget(dates, 0, Qt::AlignTop);
    column->addLayout(head);
    if (!phase.goal.isEmpty())
        column->addWidget(wrapped(phase.goal, block, QStringLiteral("bodyMedium")));
    // The comparison is strict: a phase that starts today gets no notice.
    if (phase.start > today) {
        column->addWidget(wrapped(QStringLiteral("到 %1 才开始，在那之前不会出现在今日页").arg(monthDay(phase.start, today)),
                                  block, QStringLiteral("secondary")));
    }
    const QList<PlanDraftTask>& tasks = pending.draft.tasks;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        // Skipped tasks still count in i, so the index stays the position in the whole draft and
        // not in this phase. A task whose phase matches no block gets no card.
        if (tasks.at(i).phase != phase.index)
            continue;
        auto* card = new WishPlanTaskCard(tasks.at(i), today, block);
        // Captured by value, because i moves on while the slots run long after the loop.
        const int index = int(i);
        connect(card, &WishPlanTaskCard::tapped, this, [this, index] { emit editRequested(index); });
        connect(card, &WishPlanTaskCard::removeRequested, this, [this, index] { emit removeRequested(index); });
        column->addWidget(card);
        m_cards.append(card);
        m_cardTasks.append(index);
    }
    auto* add = new QPushButton(QStringLiteral("加一件事"), block);
    add->setProperty("variant", QStringLiteral("text"));
    add->setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.primary));
    add->setCursor(Qt::PointingHandCursor);
    // Copied because phase refers to an element of a list that is local to the constructor and is
    // gone by the time the button is clicked.
    const int phaseIndex = phase.index;
    connect(add, &QPushButton::clicked, this, [this, phaseIndex] { emit addRequested(phaseIndex); });
    column->addWidget(add, 0, Qt::AlignLeft);
    m_addButtons.append({phaseIndex, add});
    return block;
}

// Gives the first button recorded for the phase index, or null when no phase with that index was
// laid out.
QPushButton* WishPlanPreviewView::addButton(int phaseIndex) const
{
    for (const auto& [index, button] : m_addButtons) {
        if (index == phaseIndex)
            return button;
    }
    return nullptr;
}

// Searches all descendants, so labels in the header and inside the cards are included, while the
// captions of push buttons are not, as those are no QLabel.
QStringList WishPlanPreviewView::texts() const
{
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>()) {
        // The order of the tests matters: the plainText property wins over markup, and an elided
        // label is asked for its full text before text() is considered. Empty texts are left out
        // only in the last case.
        const QVariant plain = label->property("plainText");
        if (plain.isValid())
            out.append(plain.toString());
        else if (auto* elided = qobject_cast<ElidedLabel*>(label))
            out.append(elided->fullText());
        else if (!label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}
