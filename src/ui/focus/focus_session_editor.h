#pragma once

#include "focus/focus_session_draft.h"
#include "models/focus_session.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <optional>

class AppSheet;
class AppState;
class QLabel;
class QLineEdit;
class QPushButton;
class IconBox;
class QToolButton;

// The sheet that records a focus period by hand (no session given) or corrects a recorded one: its target,
// its start on a logical day and its length. It writes only through the central state's focus operations.
class FocusSessionEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusSessionEditor)
public:
    static constexpr std::array kPresetMinutes{15, 25, 30, 45, 60, 90, 120};

    FocusSessionEditor(AppState& state, AppSheet* sheet, std::optional<QDate> day,
                       std::optional<FocusSession> existing, QWidget* parent = nullptr);

    bool isNew() const { return !m_existing; }
    const FocusSessionDraft& draft() const { return m_draft; }
    bool saving() const { return m_saving; }
    bool inFuture() const;

    QLabel* heading() const { return m_heading; }
    QLabel* explanation() const { return m_explanation; }
    QPushButton* targetRow() const { return m_targetRow; }
    QLabel* targetText() const { return m_targetText; }
    QPushButton* dateRow() const { return m_dateRow; }
    QLabel* dateText() const { return m_dateText; }
    QPushButton* startRow() const { return m_startRow; }
    QLabel* startText() const { return m_startText; }
    QToolButton* minusButton() const { return m_minus; }
    QToolButton* plusButton() const { return m_plus; }
    QLineEdit* minutesField() const { return m_minutesField; }
    const QList<QPushButton*>& presetChips() const { return m_chips; }
    QLabel* statusLine() const { return m_status; }
    // Shown only while another session overlaps.
    QLabel* overlapWarning() const { return m_overlap; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    // Clamps to 1..720; with syncField the minutes field is rewritten to the value.
    void _setMinutes(int value, bool syncField = true);
    QCoro::Task<void> _pickDate();
    QCoro::Task<void> _pickTime();
    QCoro::Task<void> _pickTarget();
    QCoro::Task<void> _save();

private:
    using IconMaker = std::function<QIcon(const QColor&)>;
    QPushButton* buildRow(IconMaker icon, const QString& title, QLabel** value);
    QWidget* rowHead(IconMaker icon, const QString& title, QWidget* parent);
    QWidget* buildLengthRow();
    QWidget* buildChips();
    bool sheetOpen() const;
    void refresh();

    QPointer<AppState> m_state;
    QPointer<AppSheet> m_sheet;
    std::optional<FocusSession> m_existing;
    FocusSessionDraft m_draft;
    bool m_saving = false;

    QList<std::pair<IconBox*, IconMaker>> m_icons;
    QLabel* m_heading = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_targetRow = nullptr;
    QLabel* m_targetText = nullptr;
    QPushButton* m_dateRow = nullptr;
    QLabel* m_dateText = nullptr;
    QPushButton* m_startRow = nullptr;
    QLabel* m_startText = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_plus = nullptr;
    QLineEdit* m_minutesField = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_status = nullptr;
    QLabel* m_overlap = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the editor over `context`: `existing` is edited (and `day` ignored), else a record is added, on
// `day` when given. Completes when the sheet closes.
QCoro::Task<void> showFocusSessionEditor(QWidget* context, AppState& state, std::optional<QDate> day = std::nullopt,
                                         std::optional<FocusSession> existing = std::nullopt);

// Deletes the session and offers "撤销" for 10 s, which brings the record back as it was.
QCoro::Task<void> deleteFocusSessionWithUndo(QWidget* context, AppState& state, FocusSession session);
