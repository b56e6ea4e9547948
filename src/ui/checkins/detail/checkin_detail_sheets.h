#pragma once

#include "kit/sheets/modal_overlay.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <optional>

struct CheckinDayRecord;
class QLabel;
class QPushButton;

// The sheets and the dialog of the goal detail page.

// One day offered in the make-up sheet.
struct CheckinMakeupRow {
    QDate day;
    bool done = false;
    bool scheduled = false;
};

// "补打卡": a row per day with its state and a "补打" button; the chosen day, or none when dismissed.
QCoro::Task<std::optional<QDate>> showCheckinMakeupSheet(QWidget* context, QList<CheckinMakeupRow> rows);

enum class CheckinShareKind { personal, circle };
// The two posters of a circle; none when dismissed.
QCoro::Task<std::optional<CheckinShareKind>> showCheckinShareChooser(QWidget* context);

// The record of one member's day: "M 月 d 日", the line with its time and the note, and "关闭".
class CheckinDayRecordDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDayRecordDialog)
public:
    CheckinDayRecordDialog(QWidget* context, QDate day, const QString& subject,
                           const std::optional<CheckinDayRecord>& record);

    QLabel* titleLabel() const { return m_title; }
    QLabel* lineLabel() const { return m_line; }
    // Null without a note.
    QLabel* noteLabel() const { return m_note; }
    QPushButton* closeButton() const { return m_close; }

protected:
    QRect panelGeometry() const override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_line = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_close = nullptr;
};

QCoro::Task<void> showCheckinDayRecord(QWidget* context, QDate day, QString subject,
                                       std::optional<CheckinDayRecord> record);
