#pragma once

#include "kit/sheets/app_sheet.h"

#include <QTime>

class WheelColumn;
class QPushButton;

// The content of the time sheet: "取消", the title and "确定" over an hour wheel (0..23) and a minute
// wheel (0..59).
class WheelTimePicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelTimePicker)
public:
    WheelTimePicker(AppSheet& sheet, QTime initial, const QString& title);

    QTime selection() const { return m_selection; }
    WheelColumn* hourWheel() const { return m_hours; }
    WheelColumn* minuteWheel() const { return m_minutes; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTime m_selection;
    WheelColumn* m_hours = nullptr;
    WheelColumn* m_minutes = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    QWidget* m_wheelBox = nullptr;
};

// The picked time of day, or none when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showWheelTimePicker(QWidget* context, QTime initial, const QString& title);
