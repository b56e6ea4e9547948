#pragma once

#include "kit/sheets/modal_overlay.h"

#include <QCoroTask>
#include <optional>

struct CheckinGoal;
class QLabel;
class QLineEdit;
class QPushButton;

// True only when the user confirms undoing today's check-in of the goal; the message warns that after the
// goal's window only a make-up check-in is possible, or otherwise that a later day cannot make it up.
QCoro::Task<bool> confirmUncheckToday(QWidget* context, CheckinGoal goal);

// The message of that confirmation for the goal as it stands now.
QString uncheckTodayMessage(const CheckinGoal& goal);

// The dialog of today's note: one field of at most 100 characters with its counter, "取消" and "保存".
class TodayNoteDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayNoteDialog)
public:
    static constexpr int kMaxLength = 100;

    TodayNoteDialog(QWidget* context, const QString& note);

    QLineEdit* field() const { return m_field; }
    QLabel* counter() const { return m_counter; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

protected:
    QRect panelGeometry() const override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// The note with its outer blanks removed (possibly empty), or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> promptTodayNote(QWidget* context, CheckinGoal goal);
