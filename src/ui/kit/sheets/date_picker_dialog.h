#pragma once

#include "modal_overlay.h"

#include <QCoroTask>
#include <QDate>
#include <optional>

class QCalendarWidget;
class QPushButton;

// The date picker: a help line, a month calendar limited to [first, last] and "取消" / "确定".
class DatePickerDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerDialog)
public:
    DatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last, const QString& helpText);

    QCalendarWidget* calendar() const { return m_calendar; }
    QString helpText() const;
    // Chooses the date (kept within the limits) and closes, as "确定" would.
    void pick(QDate date);

protected:
    QRect panelGeometry() const override;

private:
    QString m_help;
    QCalendarWidget* m_calendar = nullptr;
};

// The picked date, or none when cancelled.
QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                                    QString helpText);
