#pragma once

#include "models/shared_list.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class AppSheet;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// What the task editor closes with.
struct SharedTaskDraft {
    QString title;
    std::optional<QString> note;
    std::optional<QString> dueDay; // yyyy-MM-dd
    std::optional<QString> assigneeId;
};

// The form of a new or existing shared task: title, note, due day and assignee among the list's members.
// Its button closes the sheet with the draft once the title is not blank.
class SharedTaskEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedTaskEditor)
public:
    SharedTaskEditor(AppSheet& sheet, const SharedList& list, const std::optional<QString>& myUserId,
                     const std::optional<SharedTask>& task, const QString& initialTitle);

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* noteField() const { return m_note; }
    QPushButton* dueChip() const { return m_dueChip; }
    QToolButton* clearDueButton() const { return m_clearDue; }
    // "不指派" first, then one per member in list order.
    const QList<QPushButton*>& assigneeChips() const { return m_assigneeChips; }
    QPushButton* saveButton() const { return m_save; }
    std::optional<QDate> dueDay() const { return m_due; }
    void setDueDay(std::optional<QDate> day);
    const std::optional<QString>& assigneeId() const { return m_assignee; }
    void save();
    QCoro::Task<void> pickDueDay();

private:
    void showDue();

    AppSheet& m_sheet;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_dueChip = nullptr;
    QToolButton* m_clearDue = nullptr;
    QList<QPushButton*> m_assigneeChips;
    QPushButton* m_save = nullptr;
    std::optional<QDate> m_due;
    std::optional<QString> m_assignee;
};

// Opens the editor in the shared editor sheet; the draft, or none when closed otherwise.
QCoro::Task<std::optional<SharedTaskDraft>> editSharedTask(QWidget* context, SharedList list,
                                                           std::optional<QString> myUserId,
                                                           std::optional<SharedTask> task, QString initialTitle);
