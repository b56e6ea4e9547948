#pragma once

#include "models/checkin.h"
#include "models/focus_target.h"
#include "models/item.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class SheetListRow;

// What the picker gave: a target, or none for a focus without one. No choice at all means it was dismissed.
struct FocusTargetChoice {
    std::optional<FocusTarget> target;
    friend bool operator==(const FocusTargetChoice&, const FocusTargetChoice&) = default;
};

struct FocusTargetPickerTexts {
    QString title = QStringLiteral("选一件事来专注");
    QString subtitle = QStringLiteral("计时器会记着它，统计里看得出时间花在了哪；不选也能计时。");
    QString itemsHeader = QStringLiteral("今天的事项");
    QString emptyItemsHint = QStringLiteral("今天还没有待办事项，可以先不指定目标直接开始。");
};

// The picker's content: "不指定目标" and the current target when it is not listed (both only with a current
// target), the items with their quadrant tags, then the goals under "打卡习惯". Each row's choice is the one
// at its index in choices().
class FocusTargetPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusTargetPicker)
public:
    FocusTargetPicker(const std::optional<FocusTarget>& current, const QList<CheckinGoal>& goals,
                      const QList<Item>& items, const FocusTargetPickerTexts& texts,
                      std::function<void(int index)> onChosen, QWidget* parent = nullptr);

    // The choices of the rows, top to bottom.
    static QList<FocusTargetChoice> choices(const std::optional<FocusTarget>& current, const QList<CheckinGoal>& goals,
                                            const QList<Item>& items);
    // The current target is neither among the items (item) nor among the goals (check-in).
    static bool currentIsUnlisted(const FocusTarget& current, const QList<CheckinGoal>& goals,
                                  const QList<Item>& items);
    // "今天已打卡", "今天还没打卡" or "今天不用打卡".
    static QString goalSubtitle(const CheckinGoal& goal);

    QList<SheetListRow*> rows() const { return m_rows; }
    // The headings and hints shown, top to bottom.
    QStringList captions() const;

private:
    void addRow(SheetListRow* row);

    std::function<void(int)> m_onChosen;
    QList<SheetListRow*> m_rows;
    QList<QWidget*> m_captions;
};

// Opens the picker in the editor sheet. A choice when a row was tapped, none when the sheet was dismissed.
QCoro::Task<std::optional<FocusTargetChoice>> showFocusTargetPicker(QWidget* context,
                                                                    std::optional<FocusTarget> current,
                                                                    QList<CheckinGoal> goals, QList<Item> items,
                                                                    FocusTargetPickerTexts texts = {});
