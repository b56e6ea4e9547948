/*
 * Asks a question with buttons made from a list and turns the click into a string or no value.
 * Each click handler either closes the overlay with its answer or dismisses it, and the coroutine
 * at the end waits for that outcome. While m_dismissible is off, the mouse and key overrides hold
 * back the other ways out, but the buttons keep working.
 */
#include "choice_dialog.h"

#include "kit/controls/shown_text.h"
#include "overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChoiceDialog::ChoiceDialog(QWidget* context, const QString& title, const QString& message,
                           const QList<DialogChoice>& choices)
    : ModalOverlay(context, 0.54)
{
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    auto* titleLabel = new QLabel(cutText(title, kShownMessageChars), panel());
    titleLabel->setProperty("textRole", QStringLiteral("titleLarge"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto* content = new QLabel(cutText(message, kShownMessageChars), panel());
    content->setProperty("textRole", QStringLiteral("secondary"));
    content->setWordWrap(true);
    column->addWidget(content);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    for (const DialogChoice& choice : choices) {
        auto* button = new QPushButton(choice.label, panel());
        button->setProperty("variant", choice.variant);
        button->setProperty("size", QStringLiteral("compact"));
        row->addWidget(button);
        m_buttons.append(button);
        // A copy for the handler, which runs long after the caller's list may be gone.
        const QString answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            if (answer.isEmpty())
                dismiss();
            else
                closeWith(answer);
        });
    }
    column->addLayout(row);
    showOverlay();
}

QPushButton* ChoiceDialog::button(const QString& label) const
{
    // With duplicate labels the first button wins; an unknown label gives null.
    for (QPushButton* button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

QRect ChoiceDialog::panelGeometry() const
{
    // An overlay 1000 wide gives 440, 400 gives 320, and 300 gives the minimum of 240. The width
    // comes first because the wrapped labels' height depends on it.
    const int width = std::min(440, std::max(240, this->width() - 80));
    const int height = panel()->layout()->heightForWidth(width);
    return centeredPanel(width, height);
}

QRect ChoiceDialog::panelStartGeometry() const
{
    return panelGeometry().translated(0, 24);
}

void ChoiceDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_dismissible)
        ModalOverlay::mousePressEvent(event);
    else
        event->accept();
}

void ChoiceDialog::keyPressEvent(QKeyEvent* event)
{
    // Only the two closing keys are held back; other keys still reach the base class.
    if (!m_dismissible && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)) {
        event->accept();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>> showChoiceDialog(QWidget* context, const QString& title, const QString& message,
                                                     const QList<DialogChoice>& choices)
{
    auto* dialog = new ChoiceDialog(context, title, message, choices);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // A button with an empty answer dismisses, so it ends here just as the barrier does.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
