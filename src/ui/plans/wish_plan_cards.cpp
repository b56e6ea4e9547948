/*
 * Turns a plan and the snapshot of one day into the header of the plan page, and draws tinted
 * notice boxes. Wording and layout are kept apart: PlanHeaderTexts::of decides which lines apply
 * and leaves the others empty, then the header card makes labels for what is left, from top to
 * bottom. The header reads its inputs only while it is built, so changed data needs a new card. A
 * notice box is filled in two stages: its constructor lays out the icon, the texts and an empty
 * button row, and addButton then appends to that row.
 */
#include "wish_plan_cards.h"

#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/plan_icons.h"
#include "kit/paint/skin_progress_bar.h"
#include "models/record_limits.h"
#include "plans/wish_plan_engine.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Month and day carry no leading zero: 7 March 2025 reads 2025年3月7日.
QString longDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy年M月d日"));
}

// Rounds to the nearest whole number, so 2 of 3 gives 67. Nothing is clamped: a share above 1
// gives more than 100.
int percent(double share)
{
    return int(std::lround(share * 100));
}

// The wish's round badge: its category icon in its colour on a light tint of it.
class WishBadge final : public QWidget {
public:
    WishBadge(QIcon icon, QColor color, QWidget* parent) : QWidget(parent), m_icon(std::move(icon)), m_color(color)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The alpha goes on a copy, so m_color keeps the full colour.
        QColor fill = m_color;
        fill.setAlphaF(0.18F);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        // An inset of 10 on each side leaves the icon a 20 by 20 square in the middle of the 40
        // pixel circle.
        m_icon.paint(&p, rect().adjusted(10, 10, -10, -10));
    }

private:
    QIcon m_icon;
    QColor m_color;
};

} // namespace

PlanHeaderTexts PlanHeaderTexts::of(const WishPlan& plan, const PlanSnapshot& snapshot)
{
    PlanHeaderTexts out;
    const QDate today = snapshot.today;
    const QDate end = plan.endDate();
    // The phase must contain today itself, so a day between two phases leaves the line empty. The
    // index counts from 0: the first of three phases reads 1/3. The title is filled in last,
    // because a later arg() would also replace a marker such as %1 inside it.
    if (today < plan.startDate)
        out.phaseLine = WishPlanEngine::md(plan.startDate) + QStringLiteral(" 开始");
    else if (today > end)
        out.phaseLine = QStringLiteral("计划的日子已经走完");
    else if (snapshot.phase && snapshot.phase->contains(today))
        out.phaseLine = QStringLiteral("第 %1/%2 阶段 · %3")
                            .arg(snapshot.phase->index + 1)
                            .arg(plan.phases.size())
                            .arg(snapshot.phase->title);

    // Both end days count as running. A paused plan gets neither the week line nor the rate line.
    if (plan.status == WishPlanStatus::active && plan.startDate <= today && today <= end) {
        out.weekLine = QStringLiteral("本周 %1/%2").arg(snapshot.weekDone).arg(snapshot.weekDue);
        // A week with nothing due has share 0 instead of a division by zero; 3 done of 4 gives
        // 0.75.
        out.weekShare = snapshot.weekDue > 0 ? double(snapshot.weekDone) / snapshot.weekDue : 0.0;
        // With 9 done of 12 due the line ends in 75%. Without due tasks there is no ratio to show,
        // so the line stays empty.
        if (snapshot.due28 > 0)
            out.rateLine = QStringLiteral("近 4 周做到 %1/%2 次（%3%）")
                               .arg(snapshot.done28)
                               .arg(snapshot.due28)
                               .arg(percent(double(snapshot.done28) / snapshot.due28));
    }

    // A completed plan states its target date without counting days to or from it.
    if (plan.status == WishPlanStatus::completed) {
        out.targetLine = QStringLiteral("目标日期 ") + longDate(plan.targetDate);
    } else {
        // Negative once the target date is past: -3 is shown as 3 days over. On the target date
        // itself the value is 0, which still takes the "days left" wording.
        const qint64 days = today.daysTo(plan.targetDate);
        out.targetLine = days < 0 ? QStringLiteral("目标日期 %1 已经过了 %2 天").arg(longDate(plan.targetDate)).arg(-days)
                                  : QStringLiteral("离目标日期 %1 还有 %2 天").arg(longDate(plan.targetDate)).arg(days);
        // A plan that is no longer open keeps the "passed" wording but is not flagged, so its line
        // is not drawn in the error colour.
        out.targetOverdue = days < 0 && plan.isOpen();
    }

    // A ratio of 0.4 reads 40%. The task counts are joined to the same line only once something
    // has come due; until then the sentence ends after the percentage.
    if (plan.isOpen() && today >= plan.startDate) {
        out.elapsedLine = QStringLiteral("计划已走过 %1%").arg(percent(snapshot.timeRatio));
        if (snapshot.cumDue >= 1)
            out.elapsedLine += QStringLiteral("，到今天该做 %1 件，做了 %2 件").arg(snapshot.cumDue).arg(snapshot.cumDone);
    }
    return out;
}

QString PlanHeaderCard::statusLabel(WishPlanStatus status)
{
    // There is no default branch, so compilers that check enum switches can point out a status
    // added later. A value outside the enum falls through to the empty string.
    switch (status) {
    case WishPlanStatus::active:
        return QStringLiteral("进行中");
    case WishPlanStatus::paused:
        return QStringLiteral("已暂停");
    case WishPlanStatus::completed:
        return QStringLiteral("已完成");
    case WishPlanStatus::abandoned:
        return QStringLiteral("已放弃");
    }
    return {};
}

PlanHeaderCard::PlanHeaderCard(const WishPlan& plan, const std::optional<LifeGoal>& wish,
                               const PlanSnapshot& snapshot, const std::optional<PlanReview>& review,
                               QWidget* parent)
    : QWidget(parent), m_texts(PlanHeaderTexts::of(plan, snapshot))
{
    setObjectName(QStringLiteral("planHeader"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(8);

    // The wish may be absent. Colour, icon and title then each fall back on their own: the theme's
    // primary colour, the route icon and a general title.
    const QColor wishColor = wish ? QColor::fromRgba(wish->color()) : theme.scheme.primary;
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    const QIcon badgeIcon = wish ? PlanIcons::categoryIcon(wish->category, wishColor)
                                 : ItemIcons::icon(ItemIcon::route, wishColor);
    top->addWidget(new WishBadge(badgeIcon, wishColor, card), 0, Qt::AlignTop);
    auto* title = new QLabel(wish ? cutText(wish->title, RecordLimits::kTitleChars) : QStringLiteral("心愿计划"), card);
    title->setObjectName(QStringLiteral("planWishTitle"));
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setWordWrap(true);
    // Caps the wrapped title at two lines plus 4 pixels: a line spacing of 20 gives 44.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    top->addWidget(title, 1);
    auto* status = new AppTag(statusLabel(plan.status), card);
    status->setObjectName(QStringLiteral("planStatusTag"));
    // The other statuses set no colour and keep the tag's own look.
    if (plan.status == WishPlanStatus::active)
        status->setColor(theme.scheme.primary);
    else if (plan.status == WishPlanStatus::completed)
        status->setColor(AppSemanticColors::of(theme).success);
    top->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(top);

    // Appends to the column, so the order of the calls is the order on screen. The label is
    // returned for callers that change its font or colour afterwards.
    const auto addLine = [&](const QString& text, const QString& name, const QString& role) {
        auto* label = new QLabel(text, card);
        label->setObjectName(name);
        label->setWordWrap(true);
        if (!role.isEmpty())
            label->setProperty("textRole", role);
        column->addWidget(label);
        return label;
    };
    if (!m_texts.phaseLine.isEmpty()) {
        QLabel* phase = addLine(m_texts.phaseLine, QStringLiteral("planPhaseLine"), QString());
        phase->setFont(AppTextRoles::bodyStrong(theme.text).font());
    }
    if (!m_texts.weekLine.isEmpty()) {
        auto* week = new QHBoxLayout();
        week->setSpacing(10);
        auto* text = new QLabel(m_texts.weekLine, card);
        text->setObjectName(QStringLiteral("planWeekLine"));
        // Digits of equal width: the count never shifts the bar beside it.
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QStringLiteral("本周 00/00")));
        week->addWidget(text);
        auto* bar = new SkinProgressBar(m_texts.weekShare, card);
        bar->setColor(wishColor);
        bar->setBarHeight(4);
        bar->setPlain(true);
        week->addWidget(bar, 1);
        column->addLayout(week);
        // Nesting this under the week line loses nothing: the rate is filled in only where the
        // week line is too.
        if (!m_texts.rateLine.isEmpty())
            addLine(m_texts.rateLine, QStringLiteral("planRateLine"), QStringLiteral("secondary"));
    }
    // Added without a check for empty text, since every path through PlanHeaderTexts::of sets the
    // target line.
    QLabel* target = addLine(m_texts.targetLine, QStringLiteral("planTargetLine"), QString());
    if (m_texts.targetOverdue)
        target->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    if (!m_texts.elapsedLine.isEmpty())
        addLine(m_texts.elapsedLine, QStringLiteral("planElapsedLine"), QStringLiteral("secondary"));
    // Advice that calls for action is left out of this card; only the headline of the quiet kind
    // appears.
    if (review && !review->advice.callsForAction()) {
        QLabel* advice = addLine(review->advice.headline, QStringLiteral("planAdviceHeadline"), QString());
        advice->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name()));
    }
}

PlanNoticeCard::PlanNoticeCard(const QIcon& icon, const QString& title, const QStringList& body,
                               const std::optional<QColor>& tint, QWidget* parent)
    : QWidget(parent), m_title(title), m_tint(tint)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(20, 20));
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("noticeTitle"));
    titleLabel->setWordWrap(true);
    titleLabel->setFont(AppTextRoles::bodyStrong(currentTheme().text).font());
    texts->addWidget(titleLabel);
    for (const QString& line : body) {
        auto* label = new QLabel(line, this);
        label->setWordWrap(true);
        label->setProperty("textRole", QStringLiteral("bodyMedium"));
        texts->addWidget(label);
    }
    top->addLayout(texts, 1);
    column->addLayout(top);
    m_buttonRow = new QHBoxLayout();
    m_buttonRow->setSpacing(4);
    // The stretch comes first and takes the spare width, which pushes the buttons added later to
    // the right edge.
    m_buttonRow->addStretch(1);
    column->addLayout(m_buttonRow);
}

// Buttons stand from left to right in the order of the calls. The card is their parent and deletes
// them; m_buttons only lists them. The caller connects the returned button, as no click handler is
// set here.
QPushButton* PlanNoticeCard::addButton(const QString& label, bool filled)
{
    auto* button = new QPushButton(label, this);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setProperty("size", QStringLiteral("compact"));
    button->setCursor(Qt::PointingHandCursor);
    m_buttonRow->addWidget(button);
    m_buttons.append(button);
    return button;
}

void PlanNoticeCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    // The theme is read again at each paint, so the fill and corner radius follow the current one.
    // A tint passed in is used with its own alpha; only the default colour is set to half opacity.
    QColor fill = m_tint.value_or(theme.scheme.primaryContainer);
    if (!m_tint)
        fill.setAlphaF(0.5F);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double radius = AppShapes::of(theme).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
