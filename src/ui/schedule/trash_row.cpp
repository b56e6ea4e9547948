/*
 * Builds one row of the trash list, with its own copy of the entry it shows. The row changes
 * nothing itself: the restore button and the menu's delete action only emit signals, and the owner
 * decides what to do, including asking for confirmation. Texts are set once in the constructor, so
 * a changed entry needs a new row; a theme change refreshes the fonts in place.
 */
#include "trash_row.h"

#include "kit/controls/elided_label.h"
#include "kit/icons/trash_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TrashIcon iconOf(TrashKind kind)
{
    switch (kind) {
    case TrashKind::item:
        return TrashIcon::checklist;
    case TrashKind::routine:
        return TrashIcon::repeat;
    case TrashKind::specialDay:
        return TrashIcon::calendarEvent;
    case TrashKind::lifeGoal:
        return TrashIcon::flagOutline;
    case TrashKind::inspiration:
        return TrashIcon::lightBulb;
    }
    // Reached only by a value outside the enumerators above; it keeps every path returning an
    // icon.
    return TrashIcon::checklist;
}

class KindIcon final : public QWidget {
public:
    KindIcon(TrashKind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(24, 24);
        // Lets the mouse through, so a press on the icon reaches the row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is read at each paint, so a repaint after a theme change needs no extra
        // bookkeeping.
        TrashIcons::paint(p, iconOf(m_kind), QRectF(rect()), currentTheme().scheme.onSurfaceVariant);
    }

private:
    TrashKind m_kind;
};

} // namespace

TrashRow::TrashRow(const TrashEntry& entry, const QString& subtitle, QWidget* parent) : QFrame(parent), m_entry(entry)
{
    // The kind is part of the name, so entries of different kinds that share an id still have
    // distinct names.
    setObjectName(QStringLiteral("trash-") + enumName(entry.kind) + u'-' + entry.id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 4, 8);
    row->setSpacing(14);
    m_icon = new KindIcon(entry.kind, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new ElidedLabel(1, this);
    texts->addWidget(m_title);
    // Elided, not word-wrapped: wrapped labels make the page's layout measure every row's text again and again.
    m_subtitle = new ElidedLabel(2, this);
    // The theme's rule colours it: a style sheet per row is costly on a page of many rows.
    m_subtitle->setProperty("textRole", QStringLiteral("secondary"));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_restore = new QPushButton(QStringLiteral("恢复"), this);
    m_restore->setProperty("variant", QStringLiteral("text"));
    m_restore->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_restore);
    // The menu icon takes its colour here once and restyle() leaves it alone. TrashScreen makes
    // new rows on a theme change, and those pick up the new colour.
    const QColor error = currentTheme().scheme.error;
    m_menu = new ItemActionsMenu({{QStringLiteral("彻底删除"), TrashIcons::icon(TrashIcon::deleteForever, error),
                                   [this] { emit purgeRequested(); }, true}},
                                 false, ItemActionsMenu::kDefaultTooltip, this);
    row->addWidget(m_menu);
    connect(m_restore, &QPushButton::clicked, this, &TrashRow::restoreRequested);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TrashRow::restyle);
    // Fonts first: a text set before them would be cut to fit twice.
    restyle();
    m_title->setFullText(entry.title);
    m_subtitle->setFullText(subtitle);
}

QString TrashRow::title() const
{
    // Returns the text as it was set, not the shortened form that may be on screen.
    return m_title->fullText();
}

QString TrashRow::subtitle() const
{
    return m_subtitle->fullText();
}

// Handles the fonts of both labels, for the first time from the constructor and then on each theme
// change.
void TrashRow::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.bodyLarge.font());
    m_subtitle->setFont(theme.text.bodySmall.font());
}
