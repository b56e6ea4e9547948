#pragma once

#include "utils/date_time.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class PageBar;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// One inspiration note as a plain full-page editor. It writes only at set moments: "完成", leaving the
// page, the app going inactive and before converting; never while typing. A page without a note creates
// one at its first save with text; a page whose note vanished meanwhile saves into a new note.
class InspirationNoteScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InspirationNoteScreen)
public:
    static constexpr int kMaxLength = 2000;

    // Without an id, a new note.
    InspirationNoteScreen(AppState& state, std::optional<QString> noteId, QWidget* parent = nullptr);
    ~InspirationNoteScreen() override;

    const std::optional<QString>& noteId() const { return m_noteId; }
    // The normalised text differs from the last saved one.
    bool isDirty() const;
    PageBar* bar() const { return m_bar; }
    QPlainTextEdit* editor() const { return m_edit; }
    QLabel* metaLabel() const { return m_meta; }
    QToolButton* convertAction() const { return m_convert; }
    QToolButton* deleteAction() const { return m_delete; }
    QToolButton* doneAction() const { return m_done; }

    // Saves when dirty; a second call while one runs makes the running one save again.
    QCoro::Task<void> _save();
    // Any back action: save, then close.
    void _handleExit();

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // False when the state refused the text (it says why), which then stays unsaved.
    QCoro::Task<bool> saveOnce();
    QCoro::Task<void> _delete();
    QCoro::Task<void> _convertToItem();
    void onTextChanged();
    void refresh();
    void restyle();

    QPointer<AppState> m_state;
    QString m_owner; // the data owner the page was opened for
    std::optional<QString> m_noteId;
    QString m_saved;
    DateTime m_shownTime;
    QString m_previousText; // the editor's text before the last change, to refuse typing past the limit
    bool m_limiting = false;
    bool m_saving = false;
    bool m_saveAgain = false;
    bool m_exitAfterSave = false;
    bool m_closing = false;
    bool m_focusOnShow = false;

    PageBar* m_bar = nullptr;
    QToolButton* m_convert = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_done = nullptr;
    QLabel* m_meta = nullptr;
    QPlainTextEdit* m_edit = nullptr;
};
