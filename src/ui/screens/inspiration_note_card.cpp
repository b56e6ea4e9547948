/*
 * Draws one note as a card with a shortened first line, up to two lines of the remaining text, its
 * time and two buttons. The full strings are kept apart from the labels, so each resize or theme
 * change can cut them afresh to the current width and font. Clicks leave the card as signals
 * carrying the note's id; the card changes no data itself.
 */
#include "inspiration_note_card.h"

#include "theme/theme_controller.h"
#include "utils/inspiration_texts.h"
#include "widgets/app_card.h"
#include "widgets/life_icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The text cut to at most `lines` lines of the width, the last one ending in "…" when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int lines)
{
    const QFontMetrics metrics(font);
    QString rest = text;
    QString out;
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        // The last permitted line takes all that is left and lets Qt shorten it. With room for
        // three characters and two lines, "abcdef" becomes "abc" and "def", while a longer text
        // ends in an ellipsis.
        if (line == lines - 1) {
            out += metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        qsizetype fit = rest.size();
        // Drops one character at a time until the piece fits, so breaks can fall inside a word. At
        // least one character is kept, which makes every pass advance even when the width is too
        // small for any.
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
            --fit;
        out += rest.left(fit);
        rest = rest.mid(fit);
        if (!rest.isEmpty())
            out += u'\n';
    }
    return out;
}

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
    : QWidget(parent), m_id(note.id), m_firstLine(InspirationTexts::firstLine(note.title)),
      m_restText(InspirationTexts::rest(note.title))
{
    setObjectName(QStringLiteral("noteCard:") + note.id);
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(6);
    m_title = new QLabel(card);
    m_title->setProperty("textRole", QStringLiteral("titleSmall"));
    m_rest = new QLabel(card);
    m_rest->setProperty("textRole", QStringLiteral("secondary"));
    // Decided once, as the text never changes after construction; elide() skips this label when
    // there is nothing to show.
    m_rest->setVisible(!m_restText.isEmpty());
    column->addWidget(m_title);
    column->addWidget(m_rest);

    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    m_time = new QLabel(note.createdAt.toLocal().toQDateTime().toString(QStringLiteral("HH:mm")), card);
    m_time->setProperty("textRole", QStringLiteral("secondary"));
    m_convert = smallTextButton(QStringLiteral("转为待办"), card);
    m_delete = smallTextButton(QStringLiteral("删除"), card);
    row->addWidget(m_time);
    row->addStretch(1);
    row->addWidget(m_convert);
    row->addWidget(m_delete);
    column->addLayout(row);

    connect(m_convert, &QPushButton::clicked, this, [this] { emit convertRequested(m_id); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_id); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InspirationNoteCard::restyle);
    // Needed here because the title and rest labels have no text, and the buttons no icons, until
    // this first call.
    restyle();
}

void InspirationNoteCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and released outside doesn't open the note.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested(m_id);
    QWidget::mouseReleaseEvent(event);
}

void InspirationNoteCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

void InspirationNoteCard::elide()
{
    // Measured from the full first line, not the label's present text, so widening the card brings
    // hidden words back. The floor of 40 keeps a usable width before the layout has sized the
    // label.
    const int width = std::max(40, m_title->width());
    m_title->setText(QFontMetrics(m_title->font()).elidedText(m_firstLine, Qt::ElideRight, width));
    if (!m_restText.isEmpty())
        m_rest->setText(elidedLines(m_restText, m_rest->font(), std::max(40, m_rest->width()), 2));
}

void InspirationNoteCard::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.titleSmall.font());
    m_rest->setFont(theme.text.bodyMedium.font());
    m_convert->setIcon(LifeIcons::icon(LifeIcon::addTask, theme.scheme.primary));
    m_delete->setIcon(LifeIcons::icon(LifeIcon::trash, theme.scheme.onSurfaceVariant));
    m_delete->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    // Must follow the font changes above, since the cut depends on the new font's metrics.
    elide();
}
