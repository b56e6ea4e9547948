/*
 * Builds one row for an archived goal: a painted badge, the title over a line of facts, and at the
 * right either a restore button or a note. The tile keeps its own copy of the goal and restores
 * nothing itself; a click just sends that copy out with restoreRequested. Fonts are read once in
 * the constructor, so a tile follows a theme change by being built anew.
 */
#include "checkin_archived_tile.h"

#include "checkins/checkin_check_mark.h"
#include "kit/controls/app_card.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/calendar_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A 42 px rounded square tinted with the goal colour, holding its emoji or a flag outline.
class ArchivedBadge final : public QWidget {
public:
    ArchivedBadge(QString icon, QColor color, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_color(color)
    {
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        // Just the background is thinned to 12 percent; m_color itself stays as given for the flag
        // below.
        tint.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), 12, 12);
        if (m_icon.isEmpty()) {
            // A 22 px icon with 10 px on each side fills the 42 px badge exactly.
            CalendarIcons::paint(p, CalendarIcon::flagOutline, QRectF(10, 10, 22, 22), m_color);
            return;
        }
        QFont font = currentTheme().text.titleLarge.font();
        // A pixel size replaces the theme's own, so the emoji keeps its proportion to the fixed
        // badge.
        font.setPixelSize(22);
        p.setFont(font);
        p.setPen(currentTheme().scheme.onSurface);
        p.drawText(rect(), Qt::AlignCenter, m_icon);
    }

private:
    QString m_icon;
    QColor m_color;
};

} // namespace

// The partner count is added for shared goals alone. The date is the first ten characters of
// updatedAt, so "2025-03-01T08:00:00" gives "2025-03-01"; a missing or shorter text leaves that
// part out, and its separator with it.
QString CheckinArchivedTile::subtitleOf(const CheckinGoal& goal)
{
    QStringList parts{goal.freqText()};
    if (goal.shared)
        parts << QStringLiteral("%1 人结伴").arg(goal.memberCount);
    if (goal.updatedAt && goal.updatedAt->size() >= 10)
        parts << QStringLiteral("归档于 ") + goal.updatedAt->left(10);
    return parts.join(QStringLiteral(" · "));
}

CheckinArchivedTile::CheckinArchivedTile(const CheckinGoal& goal, QWidget* parent) : QWidget(parent), m_goal(goal)
{
    // The goal's id in the object name lets a single tile be found among its siblings.
    setObjectName(QStringLiteral("archivedGoal:") + goal.id);
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(12);
    row->addWidget(new ArchivedBadge(goal.icon.value_or(QString()), checkinGoalColor(goal.colorValue), card));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(1, card);
    title->setFont(theme.text.titleSmall.font());
    title->setFullText(goal.title);
    texts->addWidget(title);
    m_subtitle = new QLabel(subtitleOf(goal), card);
    m_subtitle->setFont(theme.text.bodySmall.font());
    m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    // Exactly one of m_restore and m_memberNote is created here and the other stays null, which
    // callers of the getters must check. A role other than "owner" gets the note.
    if (goal.role == u"owner") {
        m_restore = new QPushButton(QStringLiteral("恢复"), card);
        m_restore->setProperty("variant", QStringLiteral("tonal"));
        m_restore->setCursor(Qt::PointingHandCursor);
        m_restore->setProperty("size", QStringLiteral("compact"));
        // Sends the stored copy, because the constructor's reference may no longer be valid when
        // the click comes.
        connect(m_restore, &QPushButton::clicked, this, [this] { emit restoreRequested(m_goal); });
        row->addWidget(m_restore);
    } else {
        m_memberNote = new QLabel(QStringLiteral("发起人已归档"), card);
        m_memberNote->setFont(theme.text.labelSmall.font());
        m_memberNote->setProperty("textRole", QStringLiteral("secondary"));
        row->addWidget(m_memberNote);
    }
}

QString CheckinArchivedTile::subtitle() const
{
    return m_subtitle->text();
}
