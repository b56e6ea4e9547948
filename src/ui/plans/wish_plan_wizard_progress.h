#pragma once

#include "kit/sheets/modal_overlay.h"
#include "services/wish_plan_replies.h"

#include <QCoroTask>

// The small "稍等…" dialog over the whole window while planning asks the service whether it is open;
// neither a tap outside nor Esc closes it.
class WishPlanProgressDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanProgressDialog)
public:
    explicit WishPlanProgressDialog(QWidget* context);

protected:
    QRect panelGeometry() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Waits for the call under the progress dialog and gives its result or rethrows its failure; the dialog
// closes in both cases.
QCoro::Task<PlanAiStatus> _withProgress(QWidget* context, QCoro::Task<PlanAiStatus> call);
