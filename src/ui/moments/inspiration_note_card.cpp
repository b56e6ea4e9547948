/*
 * Builds the card for one note and turns clicks into signals that carry the note's id. The
 * constructor fills in the texts once, while restyle() sets what depends on the theme, both at the
 * end of construction and on each theme change. The card changes no data itself: opening,
 * converting and deleting are left to whoever is connected.
 */
#include "inspiration_note_card.h"

#include "kit/controls/app_card.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/life_icons.h"
#include "life/inspiration_texts.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the icon size but no icon: the icons carry theme colours, so restyle() supplies them.
QPushButton* smallTextButton(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

InspirationNoteCard::InspirationNoteCard(const Inspiration& note, QWidget* parent)
    : QWidget(parent), m_id(note.id)
{
    // The id in the object name tells the cards of a list apart.
    setObjectName(QStringLiteral("noteCard:") + note.id);
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(6);
    m_title = new ElidedLabel(1, card);
    m_title->setProperty("textRole", QStringLiteral("titleSmall"));
    // A note keeps its whole text in title; the first line and the remainder are split from it
    // just for display.
    m_title->setFullText(InspirationTexts::firstLine(note.title));
    m_rest = new ElidedLabel(2, card);
    m_rest->setProperty("textRole", QStringLiteral("secondary"));
    m_rest->setFullText(InspirationTexts::rest(note.title));
    // Hidden when the note has a single line, so the layout leaves no empty space above the button
    // row.
    m_rest->setVisible(!m_rest->fullText().isEmpty());
    column->addWidget(m_title);
    column->addWidget(m_rest);

    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    // Converted to local time first, as the label shows hours and minutes with no hint of a zone.
    m_time = new QLabel(note.createdAt.toLocal().toQDateTime().toString(QStringLiteral("HH:mm")), card);
    m_time->setProperty("textRole", QStringLiteral("secondary"));
    m_convert = smallTextButton(QStringLiteral("转为待办"), card);
    m_delete = smallTextButton(QStringLiteral("删除"), card);
    row->addWidget(m_time);
    row->addStretch(1);
    row->addWidget(m_convert);
    row->addWidget(m_delete);
    column->addLayout(row);

    // The handlers send the stored m_id, so they don't depend on the note passed to the
    // constructor still existing.
    connect(m_convert, &QPushButton::clicked, this, [this] { emit convertRequested(m_id); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_id); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InspirationNoteCard::restyle);
    // Has to come after all labels and buttons exist, because restyle() uses them without
    // checking.
    restyle();
}

void InspirationNoteCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release inside the card, so pressing and then dragging off cancels the click. Clicks
    // on the two buttons are accepted by the buttons and don't open the note.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested(m_id);
    QWidget::mouseReleaseEvent(event);
}

void InspirationNoteCard::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.titleSmall.font());
    m_rest->setFont(theme.text.bodyMedium.font());
    m_convert->setIcon(LifeIcons::icon(LifeIcon::addTask, theme.scheme.primary));
    m_delete->setIcon(LifeIcons::icon(LifeIcon::trash, theme.scheme.onSurfaceVariant));
    // name() yields #RRGGBB, a form style sheets accept. The muted colour matches the trash icon
    // and sets this button apart from the convert button, whose icon uses the primary colour.
    m_delete->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
}
