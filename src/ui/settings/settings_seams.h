#pragma once

#include <QCoroTask>
#include <functional>
#include <optional>

class QWidget;

// What the settings page opens that other areas build. Until an area installs its entry, the tile that
// uses it stays on the page and a tap does nothing.
struct SettingsSeams {
    using Opener = std::function<void(QWidget* context)>;
    // Shows the update dialog for the version a check found.
    using UpdateDialogOpener = std::function<QCoro::Task<void>(QWidget* context)>;
    // Nothing when no newer version is out; throws an AppException whose message is shown unchanged.
    using UpdateCheck = std::function<QCoro::Task<std::optional<UpdateDialogOpener>>()>;

    // The focus timer's settings sheet (the focus area).
    static Opener& focusSettings();
    // The version check and its dialog (the self-update area).
    static UpdateCheck& checkForUpdate();
    // The share-the-app and feedback sheets (the account pages area).
    static Opener& shareApp();
    static Opener& feedback();
};
