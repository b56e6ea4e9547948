#pragma once

#include <QWidget>

class AppState;
class MatrixBody;
class QuickAddBar;
class TabTitleBar;

// Tab 1 on wide windows, "四象限决策": the quick-add bar over the matrix. Items added here are unsorted and
// appear in the tray. Without a central state it shows only its title.
class MatrixScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixScreen)
public:
    explicit MatrixScreen(AppState* state = nullptr, QWidget* parent = nullptr);

    TabTitleBar* titleBar() const { return m_bar; }
    QuickAddBar* quickAddBar() const { return m_quickAdd; }
    MatrixBody* body() const { return m_body; }

private:
    TabTitleBar* m_bar = nullptr;
    QuickAddBar* m_quickAdd = nullptr;
    MatrixBody* m_body = nullptr;
};
