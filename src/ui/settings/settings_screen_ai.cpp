/*
 * Lets the user edit the stored AI configuration in a dialog and saves the answer through the app
 * state. The page, the window and the state can each go away during a wait, so guarded pointers
 * are tested again after it.
 */
#include "kit/pages/app_feedback.h"
#include "models/ai_config.h"
#include "settings/ai_config_dialog.h"
#include "settings_screen.h"
#include "state/app_state.h"

QCoro::Task<void> SettingsScreen::_configAi()
{
    const QPointer<QWidget> messenger = window();
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const QPointer<SettingsScreen> self(this);
    const AiConfig stored = co_await state->loadedAiConfig();
    if (!self || !state || !messenger)
        co_return;
    const std::optional<AiConfigAnswer> answer = co_await showAiConfigDialog(this, stored);
    // From here only the state matters: the answer is still stored if the page closed.
    if (!answer || !state)
        co_return;
    // An answer other than save stores this default-constructed configuration in place of the old
    // one.
    AiConfig chosen;
    if (answer->answer == AiConfigDialog::Answer::save) {
        // A refused address stores nothing, the key typed beside it neither.
        if (!AiConfig::isAcceptableBaseUrl(answer->fields.baseUrl)) {
            if (messenger)
                showErrorBar(messenger, QStringLiteral("API 地址必须以 https:// 开头，这次没有保存"));
            co_return;
        }
        chosen =
            AiConfig{answer->fields.baseUrl.trimmed(), answer->fields.apiKey.trimmed(), answer->fields.model.trimmed()};
    }
    try {
        co_await state->setAiConfig(chosen);
    } catch (...) {
        if (messenger)
            showErrorBar(messenger, QStringLiteral("AI 配置没有保存成功"), std::current_exception());
    }
}
