/*
 * Keeps a small spinner dialog over the window while a status call is awaited, swallowing mouse
 * presses and keys so that the user cannot dismiss it, then passes on the call's result or
 * exception.
 */
#include "wish_plan_wizard_progress.h"

#include "app/app_navigator.h"
#include "kit/controls/busy_spinner.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <exception>

WishPlanProgressDialog::WishPlanProgressDialog(QWidget* context) : ModalOverlay(context, 0.4)
{
    setObjectName(QStringLiteral("wishPlanProgress"));
    paintPanelAsDialog();
    auto* row = new QHBoxLayout(panel());
    row->setContentsMargins(24, 20, 28, 20);
    row->setSpacing(16);
    row->addWidget(new BusySpinner(22, panel()));
    auto* label = new QLabel(QStringLiteral("稍等…"), panel());
    row->addWidget(label);
    showOverlay();
}

QRect WishPlanProgressDialog::panelGeometry() const
{
    // Small hints are raised to 160 by 64; in an overlay of 800 by 600 that panel sits at 320,
    // 268.
    const QSize size = panel()->layout()->sizeHint().expandedTo(QSize(160, 64));
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void WishPlanProgressDialog::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void WishPlanProgressDialog::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

QCoro::Task<PlanAiStatus> _withProgress(QWidget* context, QCoro::Task<PlanAiStatus> call)
{
    QWidget* host = appNavigatorKey().context() ? appNavigatorKey().context() : context;
    // The dialog may be destroyed with its host while the call is pending, which the QPointer
    // makes visible below.
    QPointer<WishPlanProgressDialog> dialog = new WishPlanProgressDialog(host);
    std::exception_ptr failure;
    PlanAiStatus status;
    try {
        status = co_await std::move(call);
    } catch (...) {
        // Held back so that the dialog is dismissed before the exception travels on.
        failure = std::current_exception();
    }
    if (dialog)
        dialog->dismiss();
    if (failure)
        std::rethrow_exception(failure);
    co_return status;
}
