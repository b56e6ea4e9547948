/*
 * Asks for the text of one quote in a modal panel and hands the answer to an awaiting caller. Each
 * change of the field goes through onTextChanged, which holds the length limit and enables the
 * save button. That button and the Enter key share answerSave, deletion answers with its own
 * result, and cancelling gives no result at all. The constructor shows the overlay itself, so the
 * caller has only to create the dialog and await it.
 */
#include "quote_edit_dialog.h"

#include "kit/controls/length_limit.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QuoteEditDialog::QuoteEditDialog(QWidget* context, const QString& text, bool isNew, bool canDelete)
    : ModalOverlay(context, 0.54), m_title(isNew ? QStringLiteral("新增寄语") : QStringLiteral("编辑寄语"))
{
    paintPanelAsDialog();
    followPanelContent();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* title = new QLabel(m_title, panel());
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(title);
    m_field = new QPlainTextEdit(panel());
    m_field->setObjectName(QStringLiteral("quoteField"));
    m_field->setAccessibleName(QStringLiteral("寄语"));
    m_field->setPlaceholderText(QStringLiteral("写一句想每天提醒自己的话"));
    // The limit counts UTF-16 units. A longer stored text is cut here without a hint, as the
    // change signal is not connected yet.
    m_field->setPlainText(text.left(kMaxLength));
    m_field->moveCursor(QTextCursor::End);
    m_field->setTabChangesFocus(true);
    // Two lines of text plus 34 px for the frame and margins: a line spacing of 20 gives a height
    // of 74.
    m_field->setFixedHeight(2 * m_field->fontMetrics().lineSpacing() + 34);
    m_field->installEventFilter(this);
    m_previous = m_field->toPlainText();
    column->addWidget(m_field);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // Without this offer m_delete stays null, and deleteButton() returns null.
    if (canDelete) {
        m_delete = new QPushButton(QStringLiteral("删除"), panel());
        m_delete->setProperty("variant", QStringLiteral("text"));
        m_delete->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
        buttons->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, [this] {
            closeWith(QVariant::fromValue(QuoteEditResult{Answer::remove, QString()}));
        });
    }
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), panel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_save = new QPushButton(QStringLiteral("保存"), panel());
    m_save->setProperty("size", QStringLiteral("compact"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    connect(m_save, &QPushButton::clicked, this, &QuoteEditDialog::answerSave);
    connect(m_field, &QPlainTextEdit::textChanged, this, &QuoteEditDialog::onTextChanged);
    // The text was set before the connection, so the save button gets its first state by this
    // call.
    onTextChanged();
    showOverlay();
}

void QuoteEditDialog::onTextChanged()
{
    // setPlainText below emits textChanged before it returns; the flag keeps that nested call from
    // running the limit again.
    if (m_limiting)
        return;
    const QString text = m_field->toPlainText();
    if (text.size() > kMaxLength) {
        // Typing cannot pass the limit: a full field refuses, a paste keeps what fits.
        m_limiting = true;
        // At 40 characters one more key makes 41, and the previous 40 come back. At 38 a paste of
        // 5 makes 43, and the first 40 of the whole text stay, so after a paste in the middle the
        // old end is what drops off.
        m_field->setPlainText(m_previous.size() >= kMaxLength ? m_previous : text.left(kMaxLength));
        m_field->moveCursor(QTextCursor::End);
        m_limiting = false;
        showLengthLimit(m_field, kMaxLength);
    }
    // Read from the field again, since the limit may have replaced the text taken above.
    m_previous = m_field->toPlainText();
    m_save->setEnabled(!m_previous.trimmed().isEmpty());
}

void QuoteEditDialog::answerSave()
{
    const QString text = m_field->toPlainText().trimmed();
    // Enter gets here even while the save button is disabled, so blank text has to be refused here
    // too.
    if (text.isEmpty())
        return;
    closeWith(QVariant::fromValue(QuoteEditResult{Answer::save, text}));
}

void QuoteEditDialog::showEvent(QShowEvent* event)
{
    ModalOverlay::showEvent(event);
    // Focus is set in the next turn of the event loop, once showing is done. With the field as
    // context the call is dropped if the field goes first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

QRect QuoteEditDialog::panelGeometry() const
{
    // A dialog 360 wide gives a panel of 296, one of 1000 stops at 420, and one of 280 stays at
    // 240 rather than 216.
    const int width = std::min(420, std::max(240, this->width() - 64));
    const int height = panel()->layout()->sizeHint().height();
    return centeredPanel(width, height);
}

bool QuoteEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            answerSave();
            // Consumed, so the field never inserts a line break for Enter; modifiers are not
            // looked at, so Shift+Enter saves as well.
            return true;
        }
    }
    return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<std::optional<QuoteEditResult>> showQuoteEditDialog(QWidget* context, QString text, bool isNew,
                                                                bool canDelete)
{
    auto* dialog = new QuoteEditDialog(context, text, isNew, canDelete);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // Both a close without a value and a value of another type count as no answer. The dialog
    // pointer is not used after the await, as the dialog may be gone by then.
    if (!result || !result->canConvert<QuoteEditResult>())
        co_return std::nullopt;
    co_return result->value<QuoteEditResult>();
}
