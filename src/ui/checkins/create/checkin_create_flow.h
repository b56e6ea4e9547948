#pragma once

// Creating, editing and joining a check-in: the choice of kind, the editor sheet and the join flow.

#include "config/checkin_templates.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

class CheckinState;
class QWidget;

// The check-in screen's ways to a new goal: the chooser behind "新建", the circle templates, and the goal
// editor for a personal goal or a circle. Lives as a child of its screen; every step after a sheet goes on
// only while the screen is still shown.
class CheckinCreateFlow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCreateFlow)
public:
    CheckinCreateFlow(QWidget* screen, CheckinState* checkin);

    // A host may get its check-in state after the flow was made.
    void setCheckinState(CheckinState* checkin);

    QCoro::Task<void> _showCreateChooser();
    QCoro::Task<void> _showCircleTemplateChooser();
    QCoro::Task<void> _createPersonal();
    QCoro::Task<void> _createCircle(std::optional<CheckinTemplate> fromTemplate = std::nullopt);

private:
    bool shown() const;

    QPointer<QWidget> m_screen;
    QPointer<CheckinState> m_checkin;
};
