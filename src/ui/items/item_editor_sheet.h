#pragma once

#include "models/item.h"
#include "state/item_draft.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class AppSheet;
class AppState;
class GrowingTextEdit;
class PickerTile;
class PlanSourceLine;
class QLabel;
class QLineEdit;
class QPushButton;
class QuadrantChips;
class ReminderPresetChips;
class SegmentedChoice;
class TagEditor;
enum class QuickDay;

// The item editor sheet's body: the whole item as a draft that reaches the central state only when the
// user presses the button. An existing item is edited ("编辑事项"); otherwise a new item is made, as a child
// of parentId when one is given ("添加子事项"), else top-level ("新建事项").
class ItemEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemEditor)
public:
    static inline const QString kEmptyTitleError = QStringLiteral("请输入事项标题");
    static inline const QString kPastReminderWarning = QStringLiteral("设置的提醒时间已经过了，这条提醒不会触发");

    ItemEditor(AppState& state, AppSheet& sheet, std::optional<Item> existing, std::optional<QString> parentId,
               QWidget* messenger);

    bool isEdit() const { return m_existing.has_value(); }
    const ItemDraft& draft() const { return m_draft; }
    QString heading() const;
    QLineEdit* titleField() const { return m_title; }
    QString titleError() const;
    GrowingTextEdit* noteField() const { return m_note; }
    PickerTile* deadlineTile() const { return m_deadlineTile; }
    PickerTile* reminderTile() const { return m_reminderTile; }
    PickerTile* scheduleTile() const { return m_scheduleTile; }
    QPushButton* deadlineChip(QuickDay day) const;
    QPushButton* scheduleChip(QuickDay day) const;
    ReminderPresetChips* presetChips() const { return m_presets; }
    bool presetHintShown() const;
    SegmentedChoice* statusControl() const { return m_status; }
    QuadrantChips* quadrantChips() const { return m_quadrants; }
    TagEditor* tagEditor() const { return m_tags; }
    PlanSourceLine* sourceLine() const { return m_source; }
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<void> save();
    QCoro::Task<void> pickDeadline();
    QCoro::Task<void> pickReminder();
    QCoro::Task<void> pickSchedule();

private:
    void build();
    QWidget* buildTimes();
    QWidget* buildDayChips(bool deadline);
    void refresh();
    void readAllTags();
    void addTag(const QString& text);

    QPointer<AppState> m_state;
    QPointer<AppSheet> m_sheet;
    QPointer<QWidget> m_messenger;
    std::optional<Item> m_existing;
    std::optional<QString> m_parentId;
    ItemDraft m_draft;
    QStringList m_allTags;
    bool m_saving = false;

    QLabel* m_heading = nullptr;
    PlanSourceLine* m_source = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    GrowingTextEdit* m_note = nullptr;
    PickerTile* m_deadlineTile = nullptr;
    PickerTile* m_reminderTile = nullptr;
    PickerTile* m_scheduleTile = nullptr;
    QList<QPushButton*> m_deadlineChips;
    QList<QPushButton*> m_scheduleChips;
    ReminderPresetChips* m_presets = nullptr;
    QLabel* m_presetHint = nullptr;
    SegmentedChoice* m_status = nullptr;
    QuadrantChips* m_quadrants = nullptr;
    TagEditor* m_tags = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the editor sheet over the calling screen's window; completes when it closes. A past absolute
// reminder is warned about on that window after a save.
QCoro::Task<void> showItemEditor(QWidget* context, AppState& state, std::optional<Item> existing = std::nullopt,
                                 std::optional<QString> parentId = std::nullopt);
