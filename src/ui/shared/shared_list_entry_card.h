#pragma once

#include <QFrame>
#include <QPointer>

class ElidedLabel;
class SharedListState;

// The To-do tab's row that leads to the shared lists: "共享清单", a dot while something is unseen and a
// one-line summary. Without a shared-list state it shows nothing and takes no space.
class SharedListEntryCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListEntryCard)
public:
    // Without a state, the one of the running root.
    explicit SharedListEntryCard(SharedListState* state = nullptr, QWidget* parent = nullptr);

    // "2 张清单 · 未完成 3 · 指派给我 1", or the invitation without lists.
    QString summary() const;
    bool showsUnseenDot() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    QPointer<SharedListState> m_state;
    QWidget* m_dot = nullptr;
    ElidedLabel* m_summary = nullptr;
};
