/*
 * Builds a small window with a fixed heading and one wrapped line of text that the caller replaces
 * through setWaitingFor().
 */
#include "start_window.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

StartWindow::StartWindow(QWidget* parent) : QWidget(parent), m_waitingFor(new QLabel(this))
{
    setWindowTitle(QApplication::applicationName().isEmpty() ? QStringLiteral("Plindo")
                                                             : QApplication::applicationName());
    // Closing this window as the last one would otherwise let Qt quit the application while the
    // start is under way.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* title = new QLabel(QStringLiteral("正在启动"), this);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    title->setFont(large);
    m_waitingFor->setWordWrap(true);
    m_waitingFor->setAccessibleName(QStringLiteral("正在等待"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_waitingFor);
    // The stretch takes the spare height, so both labels stay together at the top.
    layout->addStretch();
    resize(420, 180);
}

StartWindow::~StartWindow() = default;

void StartWindow::setWaitingFor(const QString& text)
{
    m_waitingFor->setText(text);
}

QString StartWindow::waitingFor() const
{
    return m_waitingFor->text();
}
