#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppSheet;
class AppState;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
struct BreakdownResult;

// The AI breakdown sheet's content: the waiting view while the suggestions are on their way, the error
// view when that failed, then the suggestions, each with a tick box (all ticked), and "采纳所选为子事项",
// which closes the sheet with the ticked titles in order.
class BreakdownSheetView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BreakdownSheetView)
public:
    BreakdownSheetView(AppSheet& sheet, Item item, bool hasKey);

    void showResult(const BreakdownResult& result);
    void showError();

    bool isWaiting() const;
    bool isShowingError() const;
    QString waitingText() const;
    // "AI 生成" or "本地模板"; empty before the result.
    QString sourceChipText() const;
    QList<QCheckBox*> boxes() const { return m_boxes; }
    QPushButton* adoptButton() const { return m_adopt; }
    QStringList chosenTitles() const;

private:
    void refreshAdopt();

    QPointer<AppSheet> m_sheet;
    Item m_item;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_waiting = nullptr;
    QLabel* m_waitingText = nullptr;
    QWidget* m_error = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_sourceChip = nullptr;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_adopt = nullptr;
};

// The whole flow from the row menu: asks the central state for suggestions (the request runs while the
// sheet is open), shows the sheet, adds the chosen titles as children and then calls `expand` while the
// calling screen is still there. A result arriving after the sheet closed is not used.
QCoro::Task<void> runAiBreakdown(QWidget* context, AppState& state, Item item, std::function<void()> expand);
