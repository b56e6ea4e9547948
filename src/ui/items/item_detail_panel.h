#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppState;
class GrowingTextEdit;
class ItemDetailChildren;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QuadrantChips;
class ReminderPresetChips;
class SegmentedChoice;
class TagEditor;
class TimeRowTile;

// The wide shell's side panel for one item. Every change is written at once; each write takes the item as
// stored at that moment and changes only its own fields. The title and note follow the item until the user
// changes them here; what the user changed is committed on Enter (title), on focus loss, and when the panel
// closes or is replaced. A title or note longer than the fields take (held from before the limits) shows its
// beginning and stays stored whole until the user edits it.
class ItemDetailPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDetailPanel)
public:
    static constexpr int kTagSuggestionCount = 6;
    static inline const QString kAnchorWarning = QStringLiteral("相对提醒的锚点时间已清掉，这条提醒目前不会响");

    ItemDetailPanel(AppState& state, QString itemId, QWidget* parent = nullptr);
    ~ItemDetailPanel() override;

    const QString& itemId() const { return m_id; }
    bool showsItem() const;
    GrowingTextEdit* titleField() const { return m_title; }
    GrowingTextEdit* noteField() const { return m_note; }
    QPushButton* parentLink() const { return m_parentLink; }
    SegmentedChoice* statusControl() const { return m_status; }
    QuadrantChips* quadrantChips() const { return m_quadrants; }
    TimeRowTile* scheduleTile() const { return m_scheduleTile; }
    TimeRowTile* deadlineTile() const { return m_deadlineTile; }
    TimeRowTile* reminderTile() const { return m_reminderTile; }
    ReminderPresetChips* presetChips() const { return m_presets; }
    bool anchorWarningShown() const;
    TagEditor* tagEditor() const { return m_tags; }
    ItemDetailChildren* children() const { return m_children; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* closeButton() const { return m_close; }

    void commitTitle();
    void commitNote();
    QCoro::Task<void> pickSchedule();
    QCoro::Task<void> pickDeadline();
    QCoro::Task<void> pickReminder();
    QCoro::Task<void> deleteItem();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildTimes(QWidget* parent);
    void refresh();
    void write(const ItemChanges& changes);
    // Writes a text the user typed; when the item's list refuses it (the state says why), the field keeps it,
    // counted as not taken.
    QCoro::Task<void> writeText(ItemChanges changes, bool title, QString before);
    void addTag(const QString& text);
    void removeTag(const QString& tag);
    void applyPreset(int index);

    // What a text field last took from the item, and how the field read right after: the user changed the
    // field once it reads otherwise.
    struct TakenText {
        QString stored;
        QString shown;
    };
    // Shows the stored text in a field the user has not changed, as far as the field takes (`bound`).
    static void follow(GrowingTextEdit* field, TakenText& taken, const QString& stored, int bound);

    QPointer<AppState> m_state;
    QString m_id;
    bool m_closing = false;

    QScrollArea* m_scroll = nullptr;
    QPushButton* m_parentLink = nullptr;
    std::optional<QString> m_parentId;
    GrowingTextEdit* m_title = nullptr;
    SegmentedChoice* m_status = nullptr;
    QuadrantChips* m_quadrants = nullptr;
    TimeRowTile* m_scheduleTile = nullptr;
    TimeRowTile* m_deadlineTile = nullptr;
    TimeRowTile* m_reminderTile = nullptr;
    ReminderPresetChips* m_presets = nullptr;
    QLabel* m_anchorWarning = nullptr;
    TagEditor* m_tags = nullptr;
    GrowingTextEdit* m_note = nullptr;
    TakenText m_titleTaken;
    TakenText m_noteTaken;
    ItemDetailChildren* m_children = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_close = nullptr;
};
