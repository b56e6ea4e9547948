#pragma once

#include "busy_spinner.h"

#include <QPushButton>
#include <QString>

// A filled button that shows a spinner instead of its label while busy.
class BusyButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)
public:
    explicit BusyButton(const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    BusySpinner* spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_label;
    bool m_busy = false;
    BusySpinner* m_spinner;
};
