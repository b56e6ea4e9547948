/*
 * Supplies the small input controls used by item forms: captions, quadrant chips, reminder preset
 * chips and a text box that fits its height to its text. The two chip groups do not decide their
 * own selection: a tap restores the old look and emits chosen, and the owner answers with
 * setCurrent() or setState(). Chips are found by position, so their creation order is part of the
 * contract. The text box recomputes its height after each text change and each resize.
 */
#include "item_form_controls.h"

#include "items/quadrant_info.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>

#include "kit/controls/flow_layout.h"
#include "state/item_draft.h"

namespace {

// The 10 px dot sits in the middle of a transparent 20 px square. At the 14 px icon size used by
// the chips it shrinks to about 7 px, with the rest serving as a margin.
QIcon dotIcon(const QColor& color)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(5, 5, 10, 10));
    return QIcon(pm);
}

// A checkable button toggles itself on each click before clicked is emitted. That is why both chip
// groups have to undo the toggle in their handlers.
QPushButton* makeChipItemFormControls(const QString& text, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

} // namespace

QLabel* makeCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    caption->setProperty("textRole", QStringLiteral("secondary"));
    caption->setFont(currentTheme().text.labelLarge.font());
    return caption;
}

QuadrantChips::QuadrantChips(QWidget* parent) : QWidget(parent)
{
    auto* flow = new FlowLayout(this);
    // The order must match the numeric values of Quadrant, because setCurrent() and chip() use
    // int(quadrant) as the position in m_chips.
    for (Quadrant quadrant : {Quadrant::importantUrgent, Quadrant::importantNotUrgent, Quadrant::notImportantUrgent,
                              Quadrant::notImportantNotUrgent, Quadrant::unsorted}) {
        QPushButton* chip = makeChipItemFormControls(label(quadrant), this);
        chip->setIcon(dotIcon(dotColor(quadrant)));
        chip->setIconSize(QSize(14, 14));
        flow->addWidget(chip);
        m_chips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, quadrant] {
            // The owner sets the selection; until then the chips show the current one.
            setCurrent(m_current);
            emit chosen(quadrant);
        });
    }
    setCurrent(Quadrant::unsorted);
}

QString QuadrantChips::label(Quadrant quadrant)
{
    return QuadrantInfo::shortLabel(quadrant);
}

// The last two quadrants share one grey. A value outside the enum ends in the invalid colour at
// the bottom. The search page's openIconColor() holds the same colour values, so a change here
// needs one there too.
QColor QuadrantChips::dotColor(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QColor::fromRgba(0xFFE5484D);
    case Quadrant::importantNotUrgent:
        return QColor::fromRgba(0xFF3E63DD);
    case Quadrant::notImportantUrgent:
        return QColor::fromRgba(0xFFF5A623);
    case Quadrant::notImportantNotUrgent:
    case Quadrant::unsorted:
        return QColor::fromRgba(0xFF8B8D98);
    }
    return {};
}

// Checks the matching chip and unchecks the rest. setChecked() does not emit clicked, so an owner
// can call this from its chosen handler without causing a loop.
void QuadrantChips::setCurrent(Quadrant quadrant)
{
    m_current = quadrant;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(i == int(quadrant));
}

QPushButton* QuadrantChips::chip(Quadrant quadrant) const
{
    return m_chips.value(int(quadrant));
}

ReminderPresetChips::ReminderPresetChips(QWidget* parent) : QWidget(parent)
{
    auto* flow = new FlowLayout(this);
    const QList<ReminderPreset>& presets = reminderPresets();
    for (int i = 0; i < presets.size(); ++i) {
        QPushButton* chip = makeChipItemFormControls(presets.at(i).label, this);
        flow->addWidget(chip);
        m_chips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, i, chip] {
            // A tap never deselects by itself; the owner shows the choice.
            chip->setChecked(!chip->isChecked());
            emit chosen(i);
        });
    }
}

// An index without a chip is ignored, because value() then returns null.
void ReminderPresetChips::setState(int index, bool enabled, bool selected)
{
    if (QPushButton* chip = m_chips.value(index)) {
        chip->setEnabled(enabled);
        chip->setChecked(selected);
    }
}

// minLines must not exceed maxLines, as fitHeight() passes both to std::clamp. The vertical policy
// is Fixed because the widget sets its own height, and Tab moves the focus on instead of entering
// a tab character.
GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, bool submitOnEnter, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines), m_submitOnEnter(submitOnEnter)
{
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

// Covers the main Enter key and the one on the keypad. Shift+Enter goes on to the base class, so a
// line break can still be typed when Enter submits.
void GrowingTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_submitOnEnter && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusLost();
}

// A new width can wrap the text differently and so change the number of lines.
void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void GrowingTextEdit::fitHeight()
{
    // Applies pending style settings first, so the font and margins measured below are the final
    // ones.
    ensurePolished();
    // The plain-text layout counts its size in lines, wrapped ones included; frame and style padding are
    // the margins around its viewport.
    const int lines = std::clamp(int(std::ceil(document()->size().height())), m_minLines, m_maxLines);
    const QMargins frame = contentsMargins();
    const QMargins inner = viewportMargins();
    const int around = frame.top() + frame.bottom() + inner.top() + inner.bottom();
    // For example, 2 lines with a spacing of 18, a document margin of 4 and 2 px around give 36 +
    // 8 + 2 = 46.
    const int height = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + around;
    // The bar is allowed only past the limit: with a maximum of 2, three lines are clamped to a
    // height of two and the rest is scrolled.
    setVerticalScrollBarPolicy(document()->size().height() > m_maxLines ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    // Setting the height causes another resizeEvent(), which calls this method again. Skipping an
    // unchanged height ends that cycle.
    if (height != this->height())
        setFixedHeight(height);
}
