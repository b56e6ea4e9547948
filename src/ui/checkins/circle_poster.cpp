/*
 * Builds the poster that compares the members of a shared goal over one month and shows it in a
 * dialog. The show function settles the date, and the dialog hands a new card to its frame. The
 * card works out the month, lets the ranking choose and order the members, and makes one row for
 * each result, with a bar of the month's days. Colours and date handling match the personal
 * poster, and the content is fixed once the card is built.
 */
#include "circle_poster.h"

#include "checkin_poster.h"
#include "checkins/checkin_poster_data.h"
#include "kit/sheets/overlay_result.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The invite code on a light rounded box across the card.
class InviteBox final : public QWidget {
public:
    // The box has no size of its own: its height comes from the text and the margins, and the text
    // lies as a child over the painted background.
    explicit InviteBox(const QString& code)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        auto* text = new PosterText(QStringLiteral("邀请码 ") + code, posterStyle(15, 800, 1.4, 2), Qt::white);
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(posterWhite(0.16));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// A negative count is raised to 0, for which the bar stays blank but keeps its height of 6.
PosterDayBar::PosterDayBar(int days, QSet<int> marked, QWidget* parent)
    : QWidget(parent), m_days(std::max(0, days)), m_marked(std::move(marked))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosterDayBar::paintEvent(QPaintEvent*)
{
    // Also guards the division by the day count below.
    if (m_days == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double gap = 1.5;
    // The gaps are taken off first, so the segments fill the width exactly: at 296 wide, 30 days
    // leave 296 - 43.5 = 252.5, about 8.4 each. The values stay fractional, as rounding each one
    // would add up to a visible error by the end of the bar.
    const double segment = (width() - gap * (m_days - 1)) / m_days;
    for (int day = 1; day <= m_days; ++day) {
        p.setBrush(m_marked.contains(day) ? posterWhite() : posterWhite(0.2));
        p.drawRoundedRect(QRectF((day - 1) * (segment + gap), 0, segment, height()), 2, 2);
    }
}

// The row keeps its own copy of the member, which must be set before the body runs because the
// figures text is read from it.
MemberRow::MemberRow(int rank, const CheckinMember& member, int daysInMonth, QWidget* parent)
    : QWidget(parent), m_rank(rank), m_member(member)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    auto* rankText = new PosterText(QString::number(rank), posterStyle(13, 800), Qt::white);
    // A fixed width lets the names start at the same place whatever the rank's digits.
    rankText->setFixedWidth(18);
    line->addWidget(rankText);
    // The stretch gives the name all the space left between the rank and the figures.
    line->addWidget(new PosterText(member.name, posterStyle(13, 600), Qt::white), 1);
    auto* figures = new PosterText(figuresText(), posterStyle(11), posterWhite(0.7));
    figures->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(figures, 0, Qt::AlignVCenter);
    column->addLayout(line);
    m_bar = new PosterDayBar(daysInMonth, posterMarkedDays(member.monthDays));
    column->addWidget(m_bar);
}

QString MemberRow::figuresText() const
{
    // A member without a streak is shown with 0. The month's figure is the length of the day list:
    // a streak of 5 and 12 listed days give "连续 5 · 本月 12".
    return QStringLiteral("连续 %1 · 本月 %2").arg(m_member.streak.value_or(0)).arg(m_member.monthDays.size());
}

CirclePosterCard::CirclePosterCard(const CheckinGoal& goal, const QList<CheckinMember>& members, const QString& month,
                                   QDate today, QWidget* parent)
    : PosterCardSurface(340, QMargins(22, 24, 22, 18), checkinPosterColors(goal.colorValue).goal,
                        checkinPosterColors(goal.colorValue).shade, parent)
{
    // Supplies the year and month of the heading and the number of segments in each bar, so all
    // rows share one scale.
    const PosterMonth shown = posterMonthOf(month, today);
    QVBoxLayout* c = column();
    c->addWidget(posterBrandLine(QStringLiteral("结伴打卡")));
    c->addSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    // No icon at all stands for the circle; an icon that is an empty text shows nothing.
    const QString icon = goal.icon.value_or(QStringLiteral("👥"));
    if (!icon.isEmpty()) {
        auto* iconText = new PosterText(icon, posterStyle(26, 400, 1.25), Qt::white);
        iconText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        head->addWidget(iconText, 0, Qt::AlignVCenter);
    }
    head->addWidget(new PosterText(goal.title, posterStyle(18, 800, 1.3), Qt::white, 2), 1, Qt::AlignVCenter);
    c->addLayout(head);
    c->addSpacing(16);

    auto* figure = new QHBoxLayout();
    figure->setSpacing(8);
    auto* streak = new PosterText(QString::number(goal.circleStreak), posterStyle(52, 900, 1.0), Qt::white);
    streak->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    figure->addWidget(streak, 0, Qt::AlignBottom);
    auto* unit = new QWidget();
    auto* unitColumn = new QVBoxLayout(unit);
    unitColumn->setContentsMargins(0, 0, 0, 7);
    unitColumn->addWidget(new PosterText(QStringLiteral("天全员连续"), posterStyle(14, 600), Qt::white));
    // The stretch pushes the member count to the right edge of the card.
    figure->addWidget(unit, 1, Qt::AlignBottom);
    // This is the goal's own count, not the number of rows below, so it can exceed them when the
    // ranking leaves members out.
    auto* count = new PosterText(QStringLiteral("%1 人").arg(goal.memberCount), posterStyle(13), posterWhite(0.7));
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* countBox = new QWidget();
    auto* countColumn = new QVBoxLayout(countBox);
    // The same lift as the unit's, so that both small texts stand level beside the large number.
    countColumn->setContentsMargins(0, 0, 0, 7);
    countColumn->addWidget(count);
    figure->addWidget(countBox, 0, Qt::AlignBottom);
    c->addLayout(figure);
    c->addSpacing(14);
    c->addWidget(new PosterRule(posterWhite(0.38)));
    c->addSpacing(12);
    c->addWidget(new PosterText(QStringLiteral("%1 年 %2 月 · 成员对比").arg(shown.year).arg(shown.month),
                                posterStyle(13, 600), Qt::white));
    c->addSpacing(10);

    const QList<CheckinMember> ranked = circlePosterRanking(members);
    for (int i = 0; i < ranked.size(); ++i) {
        // The rank is the position in the ranked list, so members with equal figures still get
        // different numbers.
        auto* row = new MemberRow(i + 1, ranked[i], shown.daysInMonth);
        m_rows << row;
        c->addWidget(row);
        // The gap follows the last row too: with an invite code 8 + 6 = 14 lie above its box, and
        // without one 8 + 16 = 24 lie above the footer.
        c->addSpacing(8);
    }
    // Tests only whether a code is present; without one the box's pointer stays null, as its
    // getter promises.
    if (goal.inviteCode) {
        c->addSpacing(6);
        m_invite = new InviteBox(*goal.inviteCode);
        c->addWidget(m_invite);
    }
    c->addSpacing(16);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    footer->addWidget(new PosterText(QStringLiteral("一起坚持，更有力量"), posterStyle(11), posterWhite(0.7)), 1);
    auto* date = new PosterText(today.toString(QStringLiteral("yyyy-MM-dd")), posterStyle(11), posterWhite(0.7));
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    footer->addWidget(date);
    c->addLayout(footer);
    // Has to follow the last item, since the rows and the invite box make the column's length
    // vary.
    finishLayout();
}

CirclePosterDialog::CirclePosterDialog(QWidget* context, const CheckinGoal& goal, const QList<CheckinMember>& members,
                                       const QString& month, QDate today)
    : PosterDialogFrame(context, new CirclePosterCard(goal, members, month, today), QStringLiteral("结伴打卡海报"),
                        SaveKind::checkinPoster)
{
}

// The goal and members are copied into the coroutine, so the caller's lists may change while the
// dialog is open.
QCoro::Task<void> showCirclePosterDialog(QWidget* context, CheckinGoal goal, QList<CheckinMember> members,
                                         QString month, QDate today)
{
    if (!today.isValid())
        today = clockNow().date();
    auto* dialog = new CirclePosterDialog(context, goal, members, month, today);
    co_await overlayResult(dialog);
}
