/*
 * Asks for a text in a modal overlay and returns it with the answer of the pressed button. The
 * constructor builds the panel with exactly one of the two fields, and text() reads whichever
 * exists. A button either dismisses the overlay or closes it with a list of answer and text, which
 * showTextEntryDialog() awaits and unpacks.
 */
#include "text_entry_dialog.h"

#include "kit/controls/shown_text.h"
#include "overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TextEntryDialog::TextEntryDialog(QWidget* context, const Options& options) : ModalOverlay(context, 0.54)
{
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    auto* title = new QLabel(cutText(options.title, kShownMessageChars), panel());
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    title->setWordWrap(true);
    column->addWidget(title);
    if (!options.message.isEmpty()) {
        auto* message = new QLabel(cutText(options.message, kShownMessageChars), panel());
        message->setProperty("textRole", QStringLiteral("secondary"));
        message->setWordWrap(true);
        column->addWidget(message);
    }
    // Zero and negative counts also give the single-line field.
    if (options.lines <= 1) {
        m_line = new QLineEdit(options.text, panel());
        m_line->setPlaceholderText(options.hint);
        m_line->setAccessibleName(options.title);
        column->addWidget(m_line);
    } else {
        m_area = new QPlainTextEdit(panel());
        m_area->setPlainText(options.text);
        m_area->setPlaceholderText(options.hint);
        // Tab moves on to the buttons instead of typing a tab character into the text.
        m_area->setTabChangesFocus(true);
        // The height covers the lines plus 24 px for frame and padding: 4 lines at a spacing of 18
        // give 96 px.
        m_area->setFixedHeight(options.lines * m_area->fontMetrics().lineSpacing() + 24);
        column->addWidget(m_area);
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    for (const DialogChoice& choice : options.choices) {
        auto* button = new QPushButton(choice.label, panel());
        button->setProperty("variant", choice.variant);
        button->setProperty("size", QStringLiteral("compact"));
        row->addWidget(button);
        m_buttons.append(button);
        // Copied for the lambda, because choice refers to an element of the caller's options,
        // which may be gone when the button is clicked.
        const QString answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            if (answer.isEmpty())
                dismiss();
            else
                closeWith(QVariant::fromValue(QStringList{answer, text()}));
        });
    }
    column->addLayout(row);
    // Comes last, when the panel has all its content to be measured by panelGeometry().
    showOverlay();
}

QString TextEntryDialog::text() const
{
    return m_line ? m_line->text() : m_area->toPlainText();
}

// Returns the first button with exactly this label, or null when there is none.
QPushButton* TextEntryDialog::button(const QString& label) const
{
    for (QPushButton* button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

void TextEntryDialog::showEvent(QShowEvent* event)
{
    ModalOverlay::showEvent(event);
    QWidget* field = m_line ? static_cast<QWidget*>(m_line) : m_area;
    // The focus is set from the event loop, once the show event has been handled. With the field
    // as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

QRect TextEntryDialog::panelGeometry() const
{
    // Leaves 80 px of the overlay's width free, within 240 to 480: an overlay 1000 wide gives 480,
    // 400 gives 320 and 300 gives 240.
    const int width = std::min(480, std::max(240, this->width() - 80));
    // The title and message wrap, so the height must be asked for at the chosen width.
    const int height = panel()->layout()->heightForWidth(width);
    return centeredPanel(width, height);
}

QRect TextEntryDialog::panelStartGeometry() const
{
    // Starts 24 px below the final place, at the same size.
    return panelGeometry().translated(0, 24);
}

QCoro::Task<std::optional<TextEntryAnswer>> showTextEntryDialog(QWidget* context, TextEntryDialog::Options options)
{
    auto* dialog = new TextEntryDialog(context, options);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    const QStringList parts = result->toStringList();
    // The buttons send exactly two entries, answer first; a result of any other shape counts as no
    // answer.
    if (parts.size() != 2)
        co_return std::nullopt;
    co_return TextEntryAnswer{parts.at(0), parts.at(1)};
}
