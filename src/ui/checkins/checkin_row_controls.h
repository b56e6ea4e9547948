#pragma once

// The check-in area: the controls every check-in page shares (check buttons and marks, celebrations,
// habit strips, posters, dialogs). Its pages live in tab/, detail/ and create/.

#include <QPushButton>
#include <QWidget>

class QLabel;

// What a goal row shows in place of the check button on days it cannot be checked.

// "今日无需": the goal is not due today.
class CheckinNotDueLabel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinNotDueLabel)
public:
    explicit CheckinNotDueLabel(QWidget* parent = nullptr);
    QString text() const;

private:
    void restyle();
    QLabel* m_label;
};

// A clock above "<start> 后可打": the goal's window has not opened yet.
class CheckinOpensAtLabel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinOpensAtLabel)
public:
    explicit CheckinOpensAtLabel(const QString& startText, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    QLabel* m_label;
};

// The compact tonal make-up button of a goal whose window has passed: "补打", or "补打中" and disabled
// while its check-in runs.
class CheckinMakeUpButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMakeUpButton)
public:
    explicit CheckinMakeUpButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    bool m_busy = false;
};
