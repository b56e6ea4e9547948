#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppSheet;
class AppState;
class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;

// The life settings in the editor sheet: birth date, expected lifespan (chips and slider in step), the
// days-left preview, the card quote leading to the quote library, and "关闭生命值" / "点亮生命值". Only
// "点亮生命值" stores the lifespan.
class LifeSettingsForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeSettingsForm)
public:
    static constexpr std::array<int, 4> kSpanChoices{73, 78, 85, 100};
    static constexpr int kMinYears = 50;
    static constexpr int kMaxYears = 120;

    LifeSettingsForm(AppState& state, AppSheet* sheet, QWidget* parent = nullptr);

    const std::optional<QDate>& birthDate() const { return m_birth; }
    int years() const { return m_years; }
    // Whole days from today to the birth date plus the years, never below 0; 0 without a birth date.
    qint64 _previewDaysLeft() const;

    QAbstractButton* birthRow() const { return m_birthRow; }
    QLabel* birthLabel() const { return m_birthLabel; }
    QPushButton* spanChip(int index) const { return m_chips.at(index); }
    QSlider* slider() const { return m_slider; }
    QLabel* yearsLabel() const { return m_yearsLabel; }
    QLabel* previewLabel() const { return m_preview; }
    QAbstractButton* quoteCard() const { return m_quoteCard; }
    QLabel* quoteLabel() const { return m_quote; }
    QLabel* quoteCountLabel() const { return m_quoteCount; }
    QPushButton* switchOffButton() const { return m_off; }
    QPushButton* saveButton() const { return m_save; }

    void setYears(int years);
    QCoro::Task<void> _pickBirth();
    void _save();

private:
    void refresh();
    void refreshQuote();

    QPointer<AppState> m_state;
    QPointer<AppSheet> m_sheet;
    std::optional<QDate> m_birth;
    int m_years = 78;

    QAbstractButton* m_birthRow = nullptr;
    QLabel* m_birthLabel = nullptr;
    QList<QPushButton*> m_chips;
    QSlider* m_slider = nullptr;
    QLabel* m_yearsLabel = nullptr;
    QLabel* m_preview = nullptr;
    QAbstractButton* m_quoteCard = nullptr;
    QLabel* m_quote = nullptr;
    QLabel* m_quoteCount = nullptr;
    QPushButton* m_off = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the sheet. True after saving, false after switching the card off, none otherwise.
QCoro::Task<std::optional<bool>> showLifeSettingsSheet(QWidget* context, AppState& state);
