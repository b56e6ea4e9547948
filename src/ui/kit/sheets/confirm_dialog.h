#pragma once

#include "modal_overlay.h"

#include <QCoroTask>

class QPushButton;

// The danger confirm dialog: title, message, "取消" and a red confirm button. Closing by the barrier or
// Esc counts as "no".
class DangerConfirmDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DangerConfirmDialog)
public:
    DangerConfirmDialog(QWidget* context, const QString& message, const QString& title, const QString& confirmLabel);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;

private:
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

// True only when the user pressed the confirm button.
QCoro::Task<bool> showDangerConfirmDialog(QWidget* context, const QString& message, const QString& title,
                                          const QString& confirmLabel = QStringLiteral("删除"));
