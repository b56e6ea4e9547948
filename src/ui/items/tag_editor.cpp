/*
 * Edits a list of tags without owning it: chips, typed text and suggestions only emit requests,
 * and the owner sends the new list back through setTags(). Additions from the input, the optional
 * button and the suggestions all pass through request(), which applies the limit per item. The
 * input is not emptied here after a request.
 */
#include "tag_editor.h"

#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/app_feedback.h"
#include "models/record_limits.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Only the visible text is cut to the limit; m_tag and the spoken name keep the full tag, so a
// removal names the exact stored value.
RemovableTag::RemovableTag(const QString& tag, QWidget* parent)
    : AppTag(cutText(tag, RecordLimits::kTagChars), parent), m_tag(tag)
{
    setTrailingIcon(ItemIcons::icon(ItemIcon::close));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("移除标签"));
    setAccessibleName(tag);
}

// The whole chip acts as the remove control, not just its close icon. Releasing outside it
// cancels.
void RemovableTag::mouseReleaseEvent(QMouseEvent* event)
{
    AppTag::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit removeRequested(m_tag);
}

TagEditor::TagEditor(const QString& hint, bool addButton, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_tagBox = new QWidget(this);
    m_tagFlow = new FlowLayout(m_tagBox, 6, 6);
    // Hidden while empty, so the column spends no spacing on it.
    m_tagBox->hide();
    column->addWidget(m_tagBox);

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    m_input = new QLineEdit(this);
    m_input->setMaxLength(RecordLimits::kTagChars);
    tellLengthLimit(m_input, RecordLimits::kTagChars);
    m_input->setPlaceholderText(hint);
    m_input->setAccessibleName(QStringLiteral("标签"));
    addLeadingIcon(m_input, ItemIcon::label, QStringLiteral("输入标签"));
    row->addWidget(m_input, 1);
    if (addButton) {
        m_add = new QToolButton(this);
        m_add->setToolTip(QStringLiteral("添加标签"));
        m_add->setAccessibleName(QStringLiteral("添加标签"));
        m_add->setIcon(ItemIcons::icon(ItemIcon::add, currentTheme().scheme.primary));
        m_add->setIconSize(QSize(20, 20));
        m_add->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_add);
        connect(m_add, &QToolButton::clicked, this, [this] { request(m_input->text()); });
        connect(&ThemeController::instance(), &ThemeController::changed, m_add,
                [add = m_add] { add->setIcon(ItemIcons::icon(ItemIcon::add, currentTheme().scheme.primary)); });
    }
    column->addLayout(row);
    connect(m_input, &QLineEdit::returnPressed, this, [this] { request(m_input->text()); });

    m_suggestionBox = new QWidget(this);
    m_suggestionFlow = new FlowLayout(m_suggestionBox, 6, 6);
    m_suggestionBox->hide();
    column->addWidget(m_suggestionBox);
}

// An unchanged list keeps its chips. The comparison includes the order, so a, b followed by b, a
// rebuilds them. A first call with an empty list returns early, which fits the box hidden in the
// constructor.
void TagEditor::setTags(const QStringList& tags)
{
    if (tags == m_tags)
        return;
    m_tags = tags;
    m_tagFlow->clear();
    for (const QString& tag : tags) {
        auto* chip = new RemovableTag(tag, m_tagBox);
        m_tagFlow->addWidget(chip);
        connect(chip, &RemovableTag::removeRequested, this, &TagEditor::removeRequested);
    }
    m_tagBox->setVisible(!tags.isEmpty());
}

void TagEditor::setSuggestions(const QStringList& suggestions)
{
    if (suggestions == m_suggestions)
        return;
    m_suggestions = suggestions;
    m_suggestionFlow->clear();
    for (const QString& tag : suggestions) {
        auto* chip = new QPushButton(QStringLiteral("+ ") + tag, m_suggestionBox);
        chip->setProperty("variant", QStringLiteral("chip"));
        // Keeps the bare tag, as the chip's text carries a "+ " prefix.
        chip->setProperty("tag", tag);
        chip->setCursor(Qt::PointingHandCursor);
        m_suggestionFlow->addWidget(chip);
        // Captures the tag by value, because the loop's reference does not outlast this call.
        connect(chip, &QPushButton::clicked, this, [this, tag] { request(tag); });
    }
    m_suggestionBox->setVisible(!suggestions.isEmpty());
}

// At the limit, a tag the item already has still goes through, since it would not add to the
// count; anything else gets the message. The comparison trims the text but the signal carries it
// as typed, so receivers must expect outer spaces, blanks and duplicates.
void TagEditor::request(const QString& text)
{
    if (m_tags.size() >= RecordLimits::kTagsPerItem && !m_tags.contains(text.trimmed())) {
        showInfoBar(window(), QStringLiteral("每项最多 %1 个标签").arg(RecordLimits::kTagsPerItem));
        return;
    }
    emit addRequested(text);
}

QList<QPushButton*> TagEditor::suggestionChips() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_suggestionFlow->count(); ++i) {
        if (auto* chip = qobject_cast<QPushButton*>(m_suggestionFlow->itemAt(i)->widget()))
            out.append(chip);
    }
    return out;
}

// Compares the full tag, case included, and not the possibly shortened chip text; null if no chip
// matches.
RemovableTag* TagEditor::chipFor(const QString& tag) const
{
    for (int i = 0; i < m_tagFlow->count(); ++i) {
        auto* chip = qobject_cast<RemovableTag*>(m_tagFlow->itemAt(i)->widget());
        if (chip && chip->tag() == tag)
            return chip;
    }
    return nullptr;
}
