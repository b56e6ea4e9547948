#pragma once

#include "models/life_goal.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class AppSheet;
class AppState;
class FieldErrorLine;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class SwitchRow;

// The form of the wish editor sheet: title, category, an optional target age with the days left to it, a
// colour of the palette and a note; for an existing wish also achieve, delete and the way into its plan.
// "钉进人生清单" / "保存修改" saves and closes; closing otherwise drops the form.
class WishEditorForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishEditorForm)
public:
    static constexpr int kMinAge = 1;
    static constexpr int kMaxAge = 120;

    // `below` is the screen that opened the sheet: the flows that close the editor first continue on it.
    WishEditorForm(AppState& state, std::optional<LifeGoal> existing, AppSheet* sheet, QWidget* below,
                   QWidget* parent = nullptr);

    bool _isEdit() const { return m_existing.has_value(); }
    LifeGoalCategory category() const { return m_category; }
    bool targetAgeOn() const { return m_ageOn; }
    int targetAge() const { return m_targetAge; }
    qint64 colorValue() const { return m_colorValue; }
    // The preview under the slider; empty without a birth date.
    QString _agePreview() const;

    QLabel* heading() const { return m_heading; }
    QToolButton* achieveButton() const { return m_achieve; }
    QToolButton* deleteButton() const { return m_delete; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* titleError() const;
    QPushButton* categoryChip(LifeGoalCategory category) const { return m_categoryChips.value(int(category)); }
    SwitchRow* ageRow() const { return m_ageRow; }
    QSlider* ageSlider() const { return m_slider; }
    QLabel* ageValue() const { return m_ageValue; }
    QLabel* agePreviewLabel() const { return m_preview; }
    QAbstractButton* colorDot(int index) const { return m_colorDots.value(index); }
    QPlainTextEdit* noteEdit() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    // Null unless editing a wish that offers planning.
    QPushButton* planButton() const { return m_plan; }

    void setTargetAgeOn(bool on);
    QCoro::Task<void> _save();
    QCoro::Task<void> _toggleAchieved();
    QCoro::Task<void> _delete();
    QCoro::Task<void> _plan();

private:
    QWidget* buildHeader();
    QWidget* buildCategoryRow();
    QWidget* buildAgePart();
    QWidget* buildColorRow();
    void refresh();

    QPointer<AppState> m_state;
    std::optional<LifeGoal> m_existing;
    QPointer<AppSheet> m_sheet;
    QPointer<QWidget> m_below;
    LifeGoalCategory m_category = LifeGoalCategory::experience;
    bool m_ageOn = false;
    int m_targetAge = 30;
    qint64 m_colorValue = 0;
    bool m_saving = false;

    QLabel* m_heading = nullptr;
    QToolButton* m_achieve = nullptr;
    QToolButton* m_delete = nullptr;
    QLineEdit* m_title = nullptr;
    FieldErrorLine* m_error = nullptr;
    QList<QPushButton*> m_categoryChips;
    SwitchRow* m_ageRow = nullptr;
    QWidget* m_agePart = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_ageValue = nullptr;
    QLabel* m_preview = nullptr;
    QList<QAbstractButton*> m_colorDots;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_plan = nullptr;
};

// Opens the editor for a new wish or for `existing`; ends when the sheet closes.
QCoro::Task<void> showLifeGoalEditor(QWidget* context, AppState& state, std::optional<LifeGoal> existing = {});
