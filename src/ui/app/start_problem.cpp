#include "start_problem.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

namespace {

// True when the button of the accept role closed the box.
bool showStartProblem(const QString& text, const QString& acceptText, const QString& rejectText, QWidget* parent)
{
    qCritical().noquote() << text;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("无法启动"), text, QMessageBox::NoButton, parent);
    // The box may be the only window: closing it must not end the application under a start that goes on.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    QPushButton* accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    if (!rejectText.isEmpty())
        box.setEscapeButton(box.addButton(rejectText, QMessageBox::RejectRole));
    box.setDefaultButton(accept);
    box.exec();
    return box.clickedButton() == accept;
}

} // namespace

namespace StartProblem {

bool askToRetry(const QString& text, QWidget* parent)
{
    return showStartProblem(text, QStringLiteral("重试"), QStringLiteral("退出"), parent);
}

void tell(const QString& text, QWidget* parent)
{
    showStartProblem(text, QStringLiteral("知道了"), QString(), parent);
}

} // namespace StartProblem
