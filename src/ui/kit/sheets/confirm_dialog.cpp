/*
 * Asks a yes or no question and reduces every outcome to a bool. Both buttons close the overlay
 * with an explicit value, while a dismissal leaves none, and the coroutine at the end counts that
 * as false too.
 */
#include "confirm_dialog.h"

#include "kit/controls/shown_text.h"
#include "overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DangerConfirmDialog::DangerConfirmDialog(QWidget* context, const QString& message, const QString& title,
                                         const QString& confirmLabel)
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
    content->setProperty("textRole", QStringLiteral("bodyMedium"));
    content->setProperty("textRole", QStringLiteral("secondary"));
    content->setWordWrap(true);
    column->addWidget(content);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The stretch takes the spare width and pushes both buttons to the right.
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), panel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_confirm = new QPushButton(confirmLabel, panel());
    m_confirm->setProperty("variant", QStringLiteral("danger"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    // Cancelling gives a real false, unlike a dismissal, which gives no value at all.
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeWith(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { closeWith(true); });
    showOverlay();
}

QRect DangerConfirmDialog::panelGeometry() const
{
    // An overlay 1000 wide gives 400, 360 gives 280, and 250 gives the minimum of 200. The height
    // is then asked for that width, since both labels wrap.
    const int width = std::min(400, std::max(200, this->width() - 80));
    const int height = panel()->layout()->heightForWidth(width);
    return centeredPanel(width, height);
}

QRect DangerConfirmDialog::panelStartGeometry() const
{
    // Same size as the final place but 24 px lower, so the panel has a short way up to its centred
    // position.
    return panelGeometry().translated(0, 24);
}

QCoro::Task<bool> showDangerConfirmDialog(QWidget* context, const QString& message, const QString& title,
                                          const QString& confirmLabel)
{
    auto* dialog = new DangerConfirmDialog(context, message, title, confirmLabel);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // The optional is tested first because a dismissed dialog has no value to read; only a stored
    // true gives true.
    co_return result && result->toBool();
}
