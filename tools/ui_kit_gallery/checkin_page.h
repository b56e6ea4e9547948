#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class CheckinCheckButton;
class CheckinState;

// The check-in controls in the current pack: the check button in its states (frozen mid-fill, mid-shake
// and live), the row's other ends, and buttons for every check-in dialog, the celebration and the editor.
class CheckinPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinPage)
public:
    explicit CheckinPage(QWidget* parent = nullptr);
    ~CheckinPage() override;

    // Puts the frozen buttons at their fill and shake moments again (a theme change repaints them).
    void freezeButtons();

    enum class Dialog { reactions, undo, note, milestone, allDone, newGoal, newCircle, editGoal };
    void open(Dialog dialog);
    // Stops the celebration's entrance at its end and its burst part-way, for a picture.
    void freezeCelebration(double burstProgress);

private:
    QWidget* buildButtons();
    QWidget* buildRowEnds();
    QWidget* buildDialogs();

    struct Editor;
    std::unique_ptr<Editor> m_editor;
    QList<CheckinCheckButton*> m_frozen;
    QList<double> m_frozenFill;
    QList<double> m_frozenShake;
};
