/*
 * Builds a modal form inside the overlay's panel: a title, a column for the owner's content and a
 * row of buttons. The constructor only lays these out, and nothing shows until the owner has
 * filled them and calls open(). The size comes from panelGeometry(), which the base class asks
 * again when the window resizes or the panel's content changes.
 */
#include "form_dialog.h"

#include "kit/controls/shown_text.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FormDialog::FormDialog(QWidget* context, const QString& title) : ModalOverlay(context, 0.54)
{
    paintPanelAsDialog();
    followPanelContent();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    auto* titleLabel = new QLabel(cutText(title, kShownMessageChars), panel());
    titleLabel->setProperty("textRole", QStringLiteral("titleLarge"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    m_content = new QVBoxLayout();
    m_content->setSpacing(10);
    column->addLayout(m_content);
    m_buttonRow = new QHBoxLayout();
    m_buttonRow->setSpacing(8);
    // The leading stretch takes the spare width, so buttons added later gather at the right edge.
    m_buttonRow->addStretch(1);
    column->addLayout(m_buttonRow);
}

QPushButton* FormDialog::addButton(const QString& label, const QString& variant)
{
    auto* button = new QPushButton(label, panel());
    button->setProperty("variant", variant);
    button->setProperty("size", QStringLiteral("compact"));
    button->setCursor(Qt::PointingHandCursor);
    m_buttonRow->addWidget(button);
    m_buttons.append(button);
    return button;
}

void FormDialog::open()
{
    showOverlay();
}

QRect FormDialog::panelGeometry() const
{
    // The width stays between 240 and 440: a window 400 wide gives 320, one 600 wide gives 440.
    const int width = std::min(440, std::max(240, this->width() - 80));
    const QLayout* layout = panel()->layout();
    // The word-wrapped title makes the height depend on the width, so the plain size hint could be
    // wrong for the width chosen above.
    const int wanted = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    const int height = std::min(this->height() - 32, wanted);
    return centeredPanel(width, height);
}

QRect FormDialog::panelStartGeometry() const
{
    return panelGeometry().translated(0, 24);
}
