#pragma once

#include <QWidget>

class QLabel;

// The program's window while a step of its start waits on something outside it (the system keyring, a busy
// disk): its name and what it waits for, so that the program never waits unseen and a later launch has a window
// to bring forward. Closing it does not end the start.
class StartWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartWindow)

public:
    explicit StartWindow(QWidget* parent = nullptr);
    ~StartWindow() override;

    void setWaitingFor(const QString& text);
    QString waitingFor() const;

private:
    QLabel* m_waitingFor;
};
