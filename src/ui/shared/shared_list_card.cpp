/*
 * Builds the card that stands for one shared list, with its title, counts, member avatars and a
 * mark for new content. The card is a snapshot: the constructor lays everything out from the list
 * it is given and keeps no link to it, so changed data calls for a new card. Painting reads the
 * theme afresh for the background, while the fonts and the chevron keep the theme of construction.
 * A left click released inside the card sends out the stored list id.
 */
#include "shared_list_card.h"

#include "kit/controls/shown_text.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double kAvatarRadiusSharedListCard = 14;
constexpr int kOverlap = 10;

class UnseenDot final : public QWidget {
public:
    explicit UnseenDot(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("unseenDot"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is read at paint time, so a repaint after a theme change is enough to
        // recolour the dot.
        p.setBrush(currentTheme().scheme.error);
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

QWidget* newUnseenDot(QWidget* parent)
{
    return new UnseenDot(parent);
}

SharedAvatarStack::SharedAvatarStack(const QList<SharedMember>& members, QWidget* parent) : QWidget(parent)
{
    m_count = std::min<int>(kShown, int(members.size()));
    const int side = int(kAvatarRadiusSharedListCard * 2);
    for (int i = 0; i < m_count; ++i) {
        const SharedMember& member = members.at(i);
        auto* avatar = new UserAvatar(AvatarPerson{member.name, member.avatar, member.avatarUrl}, kAvatarRadiusSharedListCard, this);
        avatar->setGeometry(i * (side - kOverlap), 0, side, side);
    }
    // With side 28 each further avatar adds 28 - 10 = 18, so three take 28 + 2 * 18 = 64. Zero
    // members need their own case, as the formula would still leave a width of 10.
    setFixedSize(m_count == 0 ? 0 : side + (m_count - 1) * (side - kOverlap), side);
}

QString SharedListCard::summaryOf(const SharedList& list)
{
    QStringList parts{QString::number(list.members.size()) + QStringLiteral(" 人")};
    // Zero open tasks read as all done, which includes a list that holds no tasks at all.
    parts.append(list.openCount == 0 ? QStringLiteral("都做完了")
                                     : QStringLiteral("未完成 ") + QString::number(list.openCount));
    if (list.mineOpenCount > 0)
        parts.append(QStringLiteral("指派给我 ") + QString::number(list.mineOpenCount));
    return parts.join(QStringLiteral(" · "));
}

SharedListCard::SharedListCard(const SharedList& list, QWidget* parent) : QFrame(parent), m_listId(list.id)
{
    setObjectName(QStringLiteral("sharedListCard:") + list.id);
    setCursor(Qt::PointingHandCursor);
    // Qt repaints a widget with this attribute when the pointer enters or leaves, which paintEvent
    // needs for its underMouse() colour.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(list.title);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    // The label may hold a shortened title, so title() answers from this copy.
    m_fullTitle = list.title;
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("cardTitle"));
    // The font has to be set before the title is cut, because the cut measures with this label's
    // metrics.
    title->setFont(theme.text.titleMedium.font());
    title->setText(elidedLine(title->fontMetrics(), list.title, 420));
    title->setToolTip(cutText(list.title, kShownMessageChars));
    m_title = title;
    titleRow->addWidget(title, 0);
    if (list.unseen) {
        m_dot = newUnseenDot(this);
        titleRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_summary = new QLabel(summaryOf(list), this);
    m_summary->setObjectName(QStringLiteral("cardSummary"));
    m_summary->setProperty("textRole", QStringLiteral("secondary"));
    m_summary->setFont(theme.text.bodySmall.font());
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    row->addWidget(new SharedAvatarStack(list.members, this));
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.outline).pixmap(20, 20));
    row->addWidget(chevron);
}

QString SharedListCard::title() const
{
    return m_fullTitle;
}

QString SharedListCard::summary() const
{
    return m_summary->text();
}

bool SharedListCard::showsUnseenDot() const
{
    return m_dot != nullptr;
}

void SharedListCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(theme.scheme.outline, 0.35), 1));
    p.setBrush(underMouse() ? theme.scheme.surfaceContainer : theme.scheme.surfaceContainerLow);
    // The half-pixel inset keeps the 1 wide outline wholly inside the widget instead of clipping
    // half of it at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void SharedListCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the card cancels the tap, so a press can still be dragged off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(m_listId);
}
