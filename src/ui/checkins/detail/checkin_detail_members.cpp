/*
 * Lists the members of a goal, each as a tile with avatar, name, figures, today's state, an
 * optional note, a strip of the month and a row for reactions. CheckinMembersCard works out what
 * the viewer may do and hands it to each CheckinMemberTile in a context, from which the tile
 * decides which buttons to create. Tiles emit signals without arguments, and the card sends them
 * on with the member or user id attached. All widgets are built in the constructors, so changed
 * member data needs a new card.
 */
#include "checkin_detail_members.h"

#include "checkin_detail_parts.h"
#include "checkin_detail_texts.h"
#include "checkins/tab/checkin_tab_texts.h"
#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/shown_text.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// At least one day is assumed, because paintEvent divides by m_days.
MonthHeatStrip::MonthHeatStrip(const QStringList& monthDays, int daysInMonth, QColor color, QWidget* parent)
    : QWidget(parent), m_days(std::max(1, daysInMonth)), m_marked(checkinDayNumbers(monthDays, true)),
      m_color(std::move(color))
{
    setObjectName(QStringLiteral("monthHeatStrip"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Draws one bar per day over the full width, in the goal's colour if the day is marked and faint
// if not. At 300 pixels and 30 days, the 29 gaps take 43.5 and each bar is 8.55 wide; day 2 starts
// at 10.05 and day 30 ends exactly at 300.
void MonthHeatStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor faint = currentTheme().scheme.surfaceContainerHighest;
    faint.setAlphaF(0.7f);
    const double gap = 1.5;
    const double bar = (width() - gap * (m_days - 1)) / m_days;
    for (int day = 1; day <= m_days; ++day) {
        p.setBrush(m_marked.contains(day) ? m_color : faint);
        p.drawRoundedRect(QRectF((day - 1) * (bar + gap), 0, bar, height()), 1.5, 1.5);
    }
}

namespace {

// Setting the variant before the button is first shown is enough here, since the style reads it
// when it polishes the widget; a later change would need a repolish.
QPushButton* compactButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(currentTheme().text.labelMedium.font());
    button->setMinimumHeight(28);
    return button;
}

} // namespace

// The member is copied into m_member, so the tile doesn't depend on the caller's list. Whether it
// is the viewer's own tile, whether the member has checked in and whether today is scheduled
// together decide what the last row holds.
CheckinMemberTile::CheckinMemberTile(const CheckinMember& member, const CheckinMemberTileContext& context,
                                     QWidget* parent)
    : QWidget(parent), m_member(member)
{
    setObjectName(QStringLiteral("memberTile:") + member.userId);
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    const AppSemanticColors semantic = AppSemanticColors::of(theme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    const QString name = member.name.isEmpty() ? QStringLiteral("友") : member.name;
    m_avatar = new UserAvatar(AvatarPerson{name, member.avatar, member.avatarUrl}, 18, this);
    if (context.own)
        m_avatar->setBackground(theme.scheme.primaryContainer);
    top->addWidget(m_avatar, 0, Qt::AlignTop);

    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    QFont nameFont = theme.text.titleSmall.font();
    nameFont.setWeight(QFont::DemiBold);
    auto* nameLabel = new ElidedLabel(1, this);
    nameLabel->setFont(nameFont);
    const QString nameText = member.name + (context.own ? QStringLiteral("（我）") : QString());
    nameLabel->setFullText(nameText);
    // As wide as the name when there is room; cut with an ellipsis when there is not.
    nameLabel->setMaximumWidth(shownWidth(QFontMetrics(nameFont), nameText, kWidestShownLine) + 4);
    paintDetailLabel(nameLabel, theme.scheme.onSurface);
    m_name = nameLabel;
    nameRow->addWidget(nameLabel, 1);
    if (member.role == QStringLiteral("owner")) {
        auto* tag = new AppTag(QStringLiteral("发起人"), this);
        tag->setColor(theme.scheme.primary);
        m_ownerTag = tag;
        nameRow->addWidget(tag);
    }
    nameRow->addStretch(1);
    words->addLayout(nameRow);
    m_figures = detailLabel(checkinMemberFigures(member), theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant,
                            this);
    words->addWidget(m_figures);
    top->addLayout(words, 1);

    QFont todayFont = theme.text.labelMedium.font();
    if (member.checkedToday)
        todayFont.setWeight(QFont::Bold);
    m_today = detailLabel(checkinMemberTodayText(member), todayFont,
                          member.checkedToday ? semantic.success : theme.scheme.outline, this);
    m_today->setObjectName(QStringLiteral("memberToday"));
    top->addWidget(m_today, 0, Qt::AlignTop);
    auto* calendarMark = new QLabel(this);
    calendarMark->setPixmap(CalendarIcons::icon(CalendarIcon::today, theme.scheme.onSurfaceVariant).pixmap(16, 16));
    calendarMark->setToolTip(QStringLiteral("点按查看打卡月历"));
    top->addWidget(calendarMark, 0, Qt::AlignTop);
    column->addLayout(top);

    const QString note = member.todayNote.value_or(QString());
    // A missing note and an empty one both leave the line out, so no empty quotation marks appear.
    if (!note.isEmpty()) {
        m_note = detailLabel(QStringLiteral("“") + note + QStringLiteral("”"), theme.text.bodySmall.font(),
                             theme.scheme.onSurfaceVariant, this);
        m_note->setObjectName(QStringLiteral("memberNote"));
        m_note->setWordWrap(true);
        column->addWidget(m_note);
    }

    m_strip = new MonthHeatStrip(member.monthDays, context.daysInMonth, context.goalColor, this);
    column->addWidget(m_strip);

    // The viewer's own tile offers no buttons, so without reactions the row would be blank and
    // isn't built. Another member's tile gets the row even with no reactions, as the buttons live
    // in it.
    if (context.own && member.reactionCounts.isEmpty())
        return;
    m_reactionRow = new QWidget(this);
    m_reactionRow->setObjectName(QStringLiteral("reactionRow"));
    auto* row = new QHBoxLayout(m_reactionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_reactions = detailLabel(checkinReactionsText(member.reactionCounts), theme.text.bodyMedium.font(), QColor(),
                              m_reactionRow);
    m_reactions->setObjectName(QStringLiteral("reactions"));
    row->addWidget(m_reactions);
    row->addStretch(1);
    // A member who has checked in can be reacted to, and one who hasn't can be nudged, but just on
    // a scheduled day. On an unscheduled day without a check-in neither button appears. The two
    // never show together.
    if (!context.own) {
        if (member.checkedToday) {
            // Shows the viewer's present reaction as the button text, or the default word if there
            // is none yet.
            m_react = compactButton(member.myReaction.value_or(QStringLiteral("鼓励")), m_reactionRow);
            m_react->setObjectName(QStringLiteral("reactButton"));
            connect(m_react, &QPushButton::clicked, this, &CheckinMemberTile::reactRequested);
            row->addWidget(m_react);
        } else if (context.scheduledToday) {
            m_nudge = compactButton(QStringLiteral("催一下"), m_reactionRow);
            m_nudge->setObjectName(QStringLiteral("nudgeButton"));
            connect(m_nudge, &QPushButton::clicked, this, &CheckinMemberTile::nudgeRequested);
            row->addWidget(m_nudge);
        }
        // Being inside the branch for other members, this never offers owners a way to remove
        // themselves.
        if (context.viewerIsOwner) {
            ItemAction kick{QStringLiteral("移出圈子"), ItemIcons::icon(ItemIcon::deleteOutline, theme.scheme.error),
                            [this] { emit kickRequested(); }, true};
            m_menu = new ItemActionsMenu({kick}, true, QStringLiteral("更多"), m_reactionRow);
            m_menu->setObjectName(QStringLiteral("checkin-member-menu-") + member.userId);
            row->addWidget(m_menu);
        }
    }
    column->addWidget(m_reactionRow);
}

// A tap counts on release and inside the tile, so dragging out before letting go cancels it. The
// react and nudge buttons handle their own left clicks, so pressing them doesn't also emit tapped.
void CheckinMemberTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// Keeps the order of the given list. An empty list gives just the heading with a count of 0.
CheckinMembersCard::CheckinMembersCard(const QList<CheckinMember>& members, const QString& myUserId,
                                       const CheckinGoal& goal, int daysInMonth, QColor goalColor, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinMembersCard"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(detailCard(this, &column, 4));
    QFont headingFont = theme.text.titleSmall.font();
    headingFont.setWeight(QFont::Bold);
    m_heading = detailLabel(QStringLiteral("伙伴 · ") + QString::number(members.size()) + QStringLiteral(" 人"),
                            headingFont, theme.scheme.onSurface, this);
    m_heading->setObjectName(QStringLiteral("membersHeading"));
    column->addWidget(m_heading);
    // The role counts for shared goals alone, so a personal goal never leads to the remove menu.
    const bool viewerIsOwner = goal.shared && goal.role == QStringLiteral("owner");
    for (int i = 0; i < members.size(); ++i) {
        const CheckinMember& member = members.at(i);
        // Lines go between tiles and not around them: three members give two lines.
        if (i > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            column->addWidget(line);
        }
        CheckinMemberTileContext context;
        // An empty myUserId means the viewer is unknown. Without this test it would match a member
        // whose id is empty as well.
        context.own = !myUserId.isEmpty() && member.userId == myUserId;
        context.viewerIsOwner = viewerIsOwner;
        context.scheduledToday = goal.scheduledToday;
        context.daysInMonth = daysInMonth;
        context.goalColor = goalColor;
        auto* tile = new CheckinMemberTile(member, context, this);
        // The handlers run long after this constructor, when the list behind the reference may be
        // gone, so they capture copies. A tap passes just the id, while the other three pass the
        // member as it was when the card was built.
        const QString userId = member.userId;
        connect(tile, &CheckinMemberTile::tapped, this, [this, userId] { emit memberTapped(userId); });
        connect(tile, &CheckinMemberTile::reactRequested, this, [this, member] { emit reactRequested(member); });
        connect(tile, &CheckinMemberTile::nudgeRequested, this, [this, member] { emit nudgeRequested(member); });
        connect(tile, &CheckinMemberTile::kickRequested, this, [this, member] { emit kickRequested(member); });
        column->addWidget(tile);
        m_tiles.append(tile);
    }
}
