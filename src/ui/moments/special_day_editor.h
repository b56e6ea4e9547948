#pragma once

#include "models/special_day.h"

#include <QCoroTask>
#include <QDate>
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
class SwitchRow;

// What a day is made of, in the editor sheet: its kind, title, relation (birthdays only), date and how far it
// is, whether the year is known and it comes back each year, when to be reminded, colour and note. Saving
// closes the sheet once the day is kept; when its list has no room, the sheet stays with what was typed.
class SpecialDayEditorForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpecialDayEditorForm)
public:
    static const QStringList& relations();
    static const std::array<int, 5>& reminderChoices();
    static const std::array<qint64, 6>& colorChoices();

    SpecialDayEditorForm(AppState& state, const std::optional<SpecialDay>& existing,
                         std::optional<SpecialDayKind> initialKind, AppSheet* sheet, QWidget* parent = nullptr);

    SpecialDayKind kind() const { return m_kind; }
    QDate date() const { return m_date; }
    bool yearKnown() const { return m_yearKnown; }
    bool repeatYearly() const { return m_repeatYearly; }
    const QList<int>& reminders() const { return m_reminds; }
    const std::optional<qint64>& color() const { return m_color; }
    const std::optional<QString>& relation() const { return m_relation; }

    QLabel* heading() const { return m_heading; }
    QPushButton* kindButton(SpecialDayKind kind) const { return m_kindButtons.at(int(kind)); }
    QLabel* titleCaption() const { return m_titleCaption; }
    QLineEdit* titleEdit() const { return m_title; }
    QLabel* errorLabel() const;
    QPushButton* relationChip(int index) const { return m_relationChips.at(index); }
    QAbstractButton* dateCard() const { return m_dateCard; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QLabel* dateCaption() const { return m_dateCaption; }
    SwitchRow* yearRow() const { return m_yearRow; }
    SwitchRow* repeatRow() const { return m_repeatRow; }
    QPushButton* reminderChip(int index) const { return m_reminderChips.at(index); }
    QAbstractButton* colorDot(int index) const { return m_colorDots.at(index); }
    QPlainTextEdit* noteEdit() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }

    void _onKindChanged(SpecialDayKind kind);
    QCoro::Task<void> _pickDate();
    QCoro::Task<void> _save();

private:
    QWidget* buildKindRow();
    QWidget* buildDateCard();
    QWidget* buildReminderRow();
    QWidget* buildColorRow();
    void refresh();
    SpecialDay transientDay() const;

    QPointer<AppState> m_state;
    std::optional<SpecialDay> m_existing;
    QPointer<AppSheet> m_sheet;
    SpecialDayKind m_kind = SpecialDayKind::birthday;
    std::optional<QString> m_relation;
    QDate m_date;
    bool m_datePicked = false;
    bool m_saving = false;
    bool m_yearKnown = true;
    bool m_repeatYearly = true;
    QList<int> m_reminds{0};
    std::optional<qint64> m_color;

    QLabel* m_heading = nullptr;
    QList<QPushButton*> m_kindButtons;
    QLabel* m_titleCaption = nullptr;
    QLineEdit* m_title = nullptr;
    FieldErrorLine* m_error = nullptr;
    QWidget* m_relationRow = nullptr;
    QList<QPushButton*> m_relationChips;
    QAbstractButton* m_dateCard = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_dateCaption = nullptr;
    SwitchRow* m_yearRow = nullptr;
    SwitchRow* m_repeatRow = nullptr;
    QList<QPushButton*> m_reminderChips;
    QList<QAbstractButton*> m_colorDots;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the editor sheet for a new day (of the initial kind, else a birthday) or for an existing one. Ends
// when the sheet closes.
QCoro::Task<void> showSpecialDayEditor(QWidget* context, AppState& state, std::optional<SpecialDay> existing = {},
                                       std::optional<SpecialDayKind> initialKind = {});
