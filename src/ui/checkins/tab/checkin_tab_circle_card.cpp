/*
 * Shows a goal shared by several members as a card: head line, avatars, recent check-ins, received
 * reactions and the check-in control. CheckinCircleCard::display() stores the goal and its context
 * and passes parts on; avatars and recent lines are made again only when member data changed, and
 * the control rebuilds itself only when its key changed. Taps go out through the callbacks in
 * CheckinCardActions, each tested before the call. Many colours are taken while widgets are built,
 * so restyle() makes those widgets again after a theme change.
 */
#include "checkin_tab_circle_card.h"

#include "checkin_tab_banners.h"
#include "checkin_tab_icons.h"
#include "checkin_tab_span_label.h"
#include "checkin_tab_texts.h"
#include "checkins/checkin_check_mark.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/shown_text.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/focus_icons.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor successColor()
{
    return AppSemanticColors::of(currentTheme()).success;
}

// The avatars' wrapping row. Its height follows its width through its size hint rather than height-for-width,
// so a list of circles is not measured again card by card whenever one card moves.
class AvatarRow final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return {120, m_height}; }
    QSize minimumSizeHint() const override { return {40, m_height}; }
    // Before its first layout the row is taken as wide enough for one line.
    void refit()
    {
        // A widget never resized still reports a default width, and wrapping to that would give a
        // height the row does not need. max() keeps a zero width from reaching the layout.
        const int width = testAttribute(Qt::WA_Resized) || isVisible() ? std::max(1, this->width()) : 100'000;
        const int height = layout() ? layout()->heightForWidth(width) : 0;
        // updateGeometry() makes the parent lay out again, which can resize this row and call
        // refit() once more; stopping at an unchanged height ends that round.
        if (height == m_height)
            return;
        m_height = height;
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        refit();
    }

private:
    int m_height = 32;
};

// takeAt() hands the item over, so it is deleted here. The widget goes through deleteLater(), so
// one whose own click handler led to this call can still finish running.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// The look is fixed here from checkedToday: a tinted, undimmed avatar for a member who is done, a
// dimmed one otherwise. A change needs a new widget, which is what rebuildMembers() makes.
CheckinMemberAvatar::CheckinMemberAvatar(const CheckinMember& member, QWidget* parent)
    : QAbstractButton(parent), m_member(member)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    m_avatar = new UserAvatar(AvatarPerson{checkinMemberName(member), member.avatar, member.avatarUrl}, kRadius, this);
    // Lets the press fall through the child to this button, or clicked would not fire over the
    // picture.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setGeometry(2, 2, 32, 32);
    if (member.checkedToday)
        m_avatar->setBackground(withAlpha(successColor(), 0.18));
    m_avatar->setDimmed(!member.checkedToday);
}

void CheckinMemberAvatar::paintEvent(QPaintEvent*)
{
    if (!m_member.checkedToday)
        return;
    // The avatar is a child and draws first; the badge goes on a raised child-free layer below the corner.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(22, 22, 13, 13);
    p.setPen(QPen(currentTheme().scheme.surface, 1.5));
    p.setBrush(successColor());
    p.drawEllipse(badge);
    QPen tick(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    QPainterPath path;
    path.moveTo(badge.left() + 3.4, badge.center().y() + 0.2);
    path.lineTo(badge.left() + 5.6, badge.center().y() + 2.4);
    path.lineTo(badge.right() - 3.2, badge.top() + 4.2);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The text is set once from the member. Only a partner's line gets the hand cursor and the
// reaction button; the user's own stops at the return and stays plain text.
CheckinRecentLine::CheckinRecentLine(const CheckinMember& member, bool partner, std::function<void()> react,
                                     QWidget* parent)
    : QWidget(parent), m_partner(partner), m_react(std::move(react))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text = new ElidedLabel(2, this);
    m_text->setFullText(checkinRecentLine(member));
    m_text->setFont(currentTheme().text.bodySmall.font());
    setCheckinTextColor(m_text, currentTheme().scheme.onSurfaceVariant);
    row->addWidget(m_text, 1);
    if (!partner)
        return;
    setCursor(Qt::PointingHandCursor);
    auto* icon = new QToolButton(this);
    icon->setAutoRaise(true);
    icon->setFixedSize(28, 28);
    icon->setIconSize(QSize(18, 18));
    const bool reacted = member.myReaction.has_value();
    icon->setObjectName(reacted ? QStringLiteral("reacted") : QStringLiteral("addReaction"));
    icon->setIcon(reacted ? CheckinTabIcons::icon(CheckinTabIcon::emoji, currentTheme().scheme.primary)
                          : CheckinTabIcons::icon(CheckinTabIcon::addReaction, currentTheme().scheme.outline));
    icon->setToolTip(QStringLiteral("送鼓励"));
    icon->setAccessibleName(QStringLiteral("送鼓励"));
    connect(icon, &QToolButton::clicked, this, [this] {
        if (m_react)
            m_react();
    });
    row->addWidget(icon);
}

QString CheckinRecentLine::text() const
{
    return m_text->fullText();
}

// Accepting a partner's press is what makes Qt deliver the release to this line, and it keeps the
// card from taking the same click as its own.
void CheckinRecentLine::mousePressEvent(QMouseEvent* event)
{
    // The user's own line passes the press on to the card.
    if (m_partner)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

// Acts on release, and only with the left button and the pointer still inside, so a press can be
// called off by dragging away. The user's own line hands the release on, matching its press.
void CheckinRecentLine::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_partner) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_react)
        m_react();
}

CheckinCircleAction::CheckinCircleAction(const QString& goalId, CheckinCardActions actions, QWidget* parent)
    : QWidget(parent), m_goalId(goalId), m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

bool CheckinCircleAction::isSwitching() const
{
    return m_switch && m_switch->state() == QAbstractAnimation::Running;
}

// Shows the control for the goal's present state, building it again only if its key changed. A
// goal already checked counts as checked even while busy, since checkedToday is asked first. Only
// a change of state fades; a new note or window text under the same state is swapped at once, as
// is the first display.
void CheckinCircleAction::display(const CheckinGoal& goal, bool busy)
{
    const QString state = goal.checkedToday ? QStringLiteral("checked")
                          : busy            ? QStringLiteral("checking")
                                            : QStringLiteral("idle");
    // Lists what rebuild() takes from the goal, so an equal key lets the present buttons stay with
    // their focus and pressed state. Anything new that rebuild() shows has to be added, or its
    // change would go unnoticed.
    const QString key = state + u'|' + checkinCheckedLabel(goal) + u'|' + goal.todayNote.value_or(QString()) + u'|' +
                        QString::number(int(goal.windowState())) + u'|' + goal.windowStartText().value_or(QString());
    if (key == m_key && m_content)
        return;
    m_key = key;
    const bool animate = m_content && state != m_state && !motion::reduceMotion() && isVisible();
    // The old picture has to be taken before rebuild(), which deletes m_content.
    if (animate)
        m_old = m_content->grab();
    m_state = state;
    rebuild(goal, busy);
    if (!animate)
        return;
    if (m_switch)
        m_switch->stop();
    // Hides the live content while the switch runs; the finished handler takes the effect off,
    // without which the buttons would stay invisible.
    auto* hidden = new QGraphicsOpacityEffect(m_content);
    hidden->setOpacity(0);
    m_content->setGraphicsEffect(hidden);
    auto* run = new QVariantAnimation(this);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(kSwitchMs);
    run->setEasingCurve(QEasingCurve::OutCubic);
    connect(run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(run, &QVariantAnimation::finished, this, [this] {
        if (m_content)
            m_content->setGraphicsEffect(nullptr);
        m_old = QPixmap();
        update();
    });
    m_switch = run;
    run->start(QAbstractAnimation::DeleteWhenStopped);
}

// An empty key matches none that display() builds, which forces a rebuild with the current theme's
// colours. With the state unchanged there is no fade.
void CheckinCircleAction::redraw(const CheckinGoal& goal, bool busy)
{
    m_key.clear();
    display(goal, busy);
}

// While checking, the button has no text of its own and the words sit in a child label, so the
// accessible name stands in.
QString CheckinCircleAction::text() const
{
    if (!m_main)
        return {};
    return m_main->text().isEmpty() ? m_main->accessibleName() : m_main->text();
}

// Replaces the whole content with controls for one case, tried in this order: checked, busy,
// window passed, window not yet open, and open. Each earlier case returns, so the first match
// wins: a busy goal whose window has passed shows the spinner, not the late button.
void CheckinCircleAction::rebuild(const CheckinGoal& goal, bool busy)
{
    // An animation stopped before its end does not emit finished, so its clean-up does not run;
    // the opacity effect goes with m_content, which owns it.
    if (m_switch)
        m_switch->stop();
    delete m_content;
    m_main = nullptr;
    m_note = nullptr;
    m_content = new QWidget(this);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    layout()->addWidget(m_content);
    const AppThemeData& theme = currentTheme();
    m_main = new QPushButton(m_content);
    m_main->setObjectName(QStringLiteral("checkin-check-") + m_goalId);
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setIconSize(QSize(18, 18));
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_main, 1);
    const auto toggle = [this] {
        if (m_actions.toggle)
            (void)m_actions.toggle(m_goalId);
    };
    if (goal.checkedToday) {
        m_main->setProperty("variant", QStringLiteral("outlined"));
        m_main->setIcon(CalendarIcons::icon(CalendarIcon::checkCircle, successColor()));
        m_main->setText(checkinCheckedLabel(goal));
        connect(m_main, &QPushButton::clicked, this, toggle);
        // Offered only when a callback exists. A missing note and an empty one are treated alike,
        // so both give 写备注.
        if (m_actions.editNote) {
            const bool hasNote = !goal.todayNote.value_or(QString()).isEmpty();
            m_note = new QPushButton(hasNote ? QStringLiteral("改备注") : QStringLiteral("写备注"), m_content);
            m_note->setProperty("variant", QStringLiteral("outlined"));
            m_note->setCursor(Qt::PointingHandCursor);
            connect(m_note, &QPushButton::clicked, this, [this] {
                if (m_actions.editNote)
                    m_actions.editNote(m_goalId);
            });
            row->addWidget(m_note);
        }
        return;
    }
    if (busy) {
        // Disabled, and connected to nothing, so a second click cannot send the toggle again while
        // the first is under way.
        m_main->setEnabled(false);
        m_main->setAccessibleName(QStringLiteral("打卡中…"));
        auto* inside = new QHBoxLayout(m_main);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(8);
        inside->addStretch(1);
        auto* spinner = new BusySpinner(16, m_main);
        spinner->setObjectName(QStringLiteral("checkingSpinner"));
        inside->addWidget(spinner);
        auto* label = new QLabel(QStringLiteral("打卡中…"), m_main);
        label->setObjectName(QStringLiteral("checkingLabel"));
        setCheckinTextColor(label, withAlpha(theme.scheme.onSurface, 0.38));
        inside->addWidget(label);
        inside->addStretch(1);
        m_main->setMinimumHeight(m_main->sizeHint().height());
        return;
    }
    const CheckinWindowState window = goal.windowState();
    // A passed window still allows the check-in, marked as late; the click runs the same toggle as
    // an open one.
    if (window == CheckinWindowState::passed) {
        m_main->setProperty("variant", QStringLiteral("tonal"));
        m_main->setIcon(CheckinTabIcons::icon(CheckinTabIcon::history, theme.scheme.onSecondaryContainer));
        m_main->setText(QStringLiteral("补打 · 今日时段已过"));
        connect(m_main, &QPushButton::clicked, this, toggle);
        return;
    }
    // Too early: nothing is connected and the button is off. With a start text of 08:00 it reads
    // 08:00 后可打卡.
    if (window == CheckinWindowState::notYet) {
        m_main->setIcon(CalendarIcons::icon(CalendarIcon::clock, withAlpha(theme.scheme.onSurface, 0.38)));
        m_main->setText(goal.windowStartText().value_or(QString()) + QStringLiteral(" 后可打卡"));
        m_main->setEnabled(false);
        return;
    }
    m_main->setIcon(FocusIcons::icon(FocusIcon::task, theme.scheme.onPrimary));
    m_main->setText(QStringLiteral("现在打卡"));
    connect(m_main, &QPushButton::clicked, this, toggle);
}

void CheckinCircleAction::paintEvent(QPaintEvent*)
{
    if (!isSwitching() || !m_content)
        return;
    const double t = m_switch->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_old.isNull()) {
        p.setOpacity(1 - t);
        p.drawPixmap(QPointF(0, 0), m_old);
    }
    const QPixmap next = m_content->grab();
    // Grows from 0.96 to 1, so t = 0.5 gives 0.98. A painter scales about its origin, so the moves
    // to the centre and back keep the middle in place.
    const double scale = 0.96 + 0.04 * t;
    const QPointF centre = QRectF(m_content->geometry()).center();
    p.setOpacity(t);
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(m_content->pos(), next);
}

CheckinCircleCard::CheckinCircleCard(const QString& goalId, CheckinCardActions actions, QWidget* parent)
    : QWidget(parent), m_goalId(goalId), m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    m_icon = new CheckinGoalIcon(this);
    head->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = new ElidedLabel(1, this);
    titleRow->addWidget(m_title, 1);
    m_tag = new AppTag(QStringLiteral("结伴"), this);
    titleRow->addWidget(m_tag);
    titleRow->addStretch(0);
    texts->addLayout(titleRow);
    m_subtitle = new CheckinSpanLabel(1, this);
    texts->addWidget(m_subtitle);
    head->addLayout(texts, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("circleCount"));
    head->addWidget(m_count, 0, Qt::AlignTop);
    column->addLayout(head);

    m_avatarBox = new AvatarRow(this);
    m_avatarFlow = new FlowLayout(m_avatarBox, 8, 8);
    m_avatarFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_avatarBox);

    m_recentBox = new QWidget(this);
    auto* recent = new QVBoxLayout(m_recentBox);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(2);
    column->addWidget(m_recentBox);

    m_received = new QLabel(this);
    m_received->setObjectName(QStringLiteral("received"));
    column->addWidget(m_received);
    m_allDone = new QLabel(QStringLiteral("今天全员到齐 🎉"), this);
    m_allDone->setObjectName(QStringLiteral("allDone"));
    column->addWidget(m_allDone);
    // Takes m_actions, because the actions parameter has been moved from by now.
    m_action = new CheckinCircleAction(goalId, m_actions, this);
    column->addWidget(m_action);
    restyle();
}

void CheckinCircleCard::display(const CheckinGoal& goal, const CheckinCardContext& context)
{
    // Compared before m_goal and m_context are overwritten, or the test would see the new values
    // on both sides. The user id counts too, as it decides which members are partners.
    const bool membersChanged = !m_membersShown || goal.members != m_goal.members ||
                                goal.memberCount != m_goal.memberCount ||
                                goal.scheduledToday != m_goal.scheduledToday || context.userId != m_context.userId;
    m_goal = goal;
    m_context = context;
    m_icon->set(goal.icon.value_or(QString()), checkinGoalColor(goal.colorValue), CheckinGoalIcon::Fallback::group);
    m_title->setFullText(goal.title);
    // The title has stretch 1 and would take all free width; capping it at its text width plus 4
    // keeps the tag right behind it.
    m_title->setMaximumWidth(shownWidth(QFontMetrics(m_title->font()), goal.title, kWidestShownLine) + 4);
    m_subtitle->setSpans(checkinCircleSubtitle(goal, context.daysStyle));
    const std::optional<QString> count = checkinCircleCount(goal);
    m_count->setText(count.value_or(QString()));
    m_count->setVisible(count.has_value());
    styleCount();
    if (membersChanged)
        rebuildMembers();
    const QString received = checkinReceivedLine(goal, context.userId);
    m_received->setText(received);
    m_received->setVisible(!received.isEmpty());
    const bool allDone = goal.allMembersDoneToday();
    m_allDone->setVisible(allDone);
    // No control once everyone is done or on a day without schedule. Until then it stays, also for
    // a user who has already checked in while others have not.
    m_action->setVisible(!allDone && goal.scheduledToday);
    if (!allDone && goal.scheduledToday)
        m_action->display(goal, context.busy);
}

// Makes the avatars, the +N badge and the recent lines anew from m_goal and m_context, so both
// must be stored first. restyle() uses it too, as these widgets take their colours when built.
void CheckinCircleCard::rebuildMembers()
{
    m_membersShown = true;
    m_avatarFlow->clear();
    m_avatars.clear();
    m_more = nullptr;
    const QList<CheckinMember>& members = m_goal.members;
    m_avatarBox->setVisible(!members.isEmpty());
    for (int i = 0; i < members.size() && i < kShownAvatars; ++i) {
        auto* avatar = new CheckinMemberAvatar(members[i], m_avatarBox);
        avatar->setToolTip(cutText(checkinMemberTooltip(m_goal, members[i], m_context.userId), kShownMessageChars));
        avatar->setAccessibleName(avatar->toolTip());
        // A copy, because the click comes later, when m_goal may hold another member list.
        const CheckinMember member = members[i];
        connect(avatar, &QAbstractButton::clicked, this, [this, member] { _onMemberTap(member); });
        m_avatarFlow->addWidget(avatar);
        m_avatars.append(avatar);
    }
    if (members.size() > kShownAvatars) {
        m_more = new QLabel(QStringLiteral("+%1").arg(members.size() - kShownAvatars), m_avatarBox);
        m_more->setObjectName(QStringLiteral("moreMembers"));
        m_more->setFixedSize(32, 32);
        m_more->setAlignment(Qt::AlignCenter);
        const AppThemeData& theme = currentTheme();
        m_more->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px; color: %2;")
                                  .arg(theme.scheme.surfaceContainerHighest.name(QColor::HexArgb),
                                       theme.scheme.onSurfaceVariant.name(QColor::HexArgb)));
        m_avatarFlow->addWidget(m_more);
    }
    // The constructor made this box as an AvatarRow, so the cast holds. New avatars do not by
    // themselves resize the row, so its height has to be worked out here as well as in
    // resizeEvent().
    static_cast<AvatarRow*>(m_avatarBox)->refit();

    clearLayout(m_recentBox->layout());
    m_recent.clear();
    for (const CheckinMember& member : m_goal.recentCheckins()) {
        const bool partner = member.userId != m_context.userId;
        std::function<void()> react;
        if (partner) {
            react = [this, member] {
                if (m_actions.react)
                    m_actions.react(m_goalId, member);
            };
        }
        auto* line = new CheckinRecentLine(member, partner, std::move(react), m_recentBox);
        m_recentBox->layout()->addWidget(line);
        m_recent.append(line);
    }
    m_recentBox->setVisible(!m_recent.isEmpty());
}

// A partner who has checked in gets a reaction, one who has not gets a nudge if the goal is due
// today; the user's own avatar, or an unchecked partner on an off day, opens the goal. The returns
// hold even without a callback, so a missing react or nudge does not fall through to open.
void CheckinCircleCard::_onMemberTap(const CheckinMember& member)
{
    const bool partner = member.userId != m_context.userId;
    if (partner && member.checkedToday) {
        if (m_actions.react)
            m_actions.react(m_goalId, member);
        return;
    }
    if (partner && m_goal.scheduledToday) {
        if (m_actions.nudge)
            m_actions.nudge(m_goalId, member);
        return;
    }
    if (m_actions.open)
        m_actions.open(m_goalId);
}

void CheckinCircleCard::styleCount()
{
    const AppThemeData& theme = currentTheme();
    setCheckinTextColor(m_count, m_goal.allMembersDoneToday() ? successColor() : theme.scheme.primary);
}

void CheckinCircleCard::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.titleSmall.font());
    setCheckinTextColor(m_title, theme.scheme.onSurface);
    m_tag->setColor(theme.scheme.primary);
    m_subtitle->setTextFont(theme.text.bodySmall.font());
    m_subtitle->setTextColor(theme.scheme.onSurfaceVariant);
    m_count->setFont(theme.text.labelLarge.font());
    styleCount();
    m_received->setFont(theme.text.bodySmall.font());
    setCheckinTextColor(m_received, theme.scheme.primary);
    m_allDone->setFont(theme.text.titleSmall.font());
    setCheckinTextColor(m_allDone, successColor());
    m_icon->set(m_goal.icon.value_or(QString()), checkinGoalColor(m_goal.colorValue), CheckinGoalIcon::Fallback::group);
    // False during the constructor's call, when there is no goal yet to build members from.
    if (m_membersShown)
        rebuildMembers();
    // Icons are drawn in the theme's colours: draw the control again.
    if (!m_action->state().isEmpty())
        m_action->redraw(m_goal, m_context.busy);
}

QString CheckinCircleCard::title() const
{
    return m_title->fullText();
}

QString CheckinCircleCard::subtitle() const
{
    return m_subtitle->text();
}

QString CheckinCircleCard::countText() const
{
    // isVisibleTo() asks whether the label itself is hidden within the card; isVisible() would
    // also be false while the card is not shown.
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

QString CheckinCircleCard::moreBadgeText() const
{
    return m_more ? m_more->text() : QString();
}

QString CheckinCircleCard::receivedText() const
{
    return m_received->isVisibleTo(this) ? m_received->text() : QString();
}

QString CheckinCircleCard::allDoneText() const
{
    return m_allDone->isVisibleTo(this) ? m_allDone->text() : QString();
}
