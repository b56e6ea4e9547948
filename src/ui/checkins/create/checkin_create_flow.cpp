/*
 * Leads from the choice of kind to the goal editor; each step is a coroutine that opens a sheet,
 * waits for its result and starts the next. "personal" goes straight to the editor, "circle"
 * passes through the templates first. Screen and check-in state are held weakly, and a dismissed
 * sheet ends the chain.
 */
#include "checkin_create_flow.h"

#include "checkin_create_sheets.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "kit/sheets/app_sheet.h"
#include "state/checkin_state.h"

CheckinCreateFlow::CheckinCreateFlow(QWidget* screen, CheckinState* checkin)
    : QObject(screen), m_screen(screen), m_checkin(checkin)
{
}

void CheckinCreateFlow::setCheckinState(CheckinState* checkin)
{
    m_checkin = checkin;
}

bool CheckinCreateFlow::shown() const
{
    // Asks the top-level window, so a screen hidden inside a visible window still counts as shown.
    return m_screen && m_screen->window()->isVisible();
}

QCoro::Task<void> CheckinCreateFlow::_showCreateChooser()
{
    QPointer<CheckinCreateFlow> self(this);
    if (!shown())
        co_return;
    const AppSheet::Builder build = [](AppSheet& sheet) {
        auto* chooser = new CheckinCreateChooser;
        QObject::connect(chooser, &CheckinCreateChooser::chosen, &sheet,
                         [&sheet](const QString& choice) { sheet.closeWith(choice); });
        return chooser;
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(m_screen, build);
    // The flow may be destroyed while the sheet is open, so self is tested first: shown() reads a
    // member.
    if (!self || !result || !shown())
        co_return;
    if (result->toString() == u"personal")
        co_await _createPersonal();
    else
        co_await _showCircleTemplateChooser();
}

QCoro::Task<void> CheckinCreateFlow::_showCircleTemplateChooser()
{
    QPointer<CheckinCreateFlow> self(this);
    if (!shown())
        co_return;
    const AppSheet::Builder build = [](AppSheet& sheet) {
        auto* chooser = new CheckinTemplateChooser;
        QObject::connect(chooser, &CheckinTemplateChooser::chosen, &sheet,
                         [&sheet](const QString& choice) { sheet.closeWith(choice); });
        return chooser;
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(m_screen, build);
    if (!self || !result || !shown())
        co_return;
    const QString choice = result->toString();
    std::optional<CheckinTemplate> preset;
    for (const CheckinTemplate& row : kCheckinTemplates) {
        if (row.id == choice)
            preset = row;
    }
    // "custom" goes on without a preset, which opens a blank circle; any other id that matches no
    // template stops here.
    if (!preset && choice != u"custom")
        co_return;
    co_await _createCircle(preset);
}

QCoro::Task<void> CheckinCreateFlow::_createCircle(std::optional<CheckinTemplate> fromTemplate)
{
    if (!shown() || !m_checkin)
        co_return;
    // Named: g++ 12 destroys temporaries made inside a co_await expression twice.
    const std::optional<CheckinGoal> newGoal;
    // A set value fixes the kind, so the editor offers no sharing switch; _createPersonal() passes
    // false for the same reason.
    const std::optional<bool> shared = true;
    co_await showCheckinEditorSheet(m_screen, *m_checkin, newGoal, shared, fromTemplate);
}

QCoro::Task<void> CheckinCreateFlow::_createPersonal()
{
    if (!shown() || !m_checkin)
        co_return;
    const std::optional<CheckinGoal> newGoal;
    const std::optional<bool> shared = false;
    const std::optional<CheckinTemplate> noTemplate;
    co_await showCheckinEditorSheet(m_screen, *m_checkin, newGoal, shared, noTemplate);
}
