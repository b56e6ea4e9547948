/*
 * Tiles of the settings page that keep themselves up to date. The reminder, focus and trash tiles
 * follow one pattern: a change signal leads to refresh(), which rebuilds the visible text from the
 * current source, and the constructor calls it once so that the tile starts filled. The theme tile
 * instead takes its value through setMode() and reports picks through a callback. The update tile
 * runs a coroutine that holds its busy state until the check, and a dialog it may open, have
 * ended.
 */
#include "settings_tiles.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/segmented_choice.h"
#include "kit/pages/app_feedback.h"
#include "services/platform/notification_service.h"
#include "settings_seams.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/app_exception.h"
#include "utils/app_lifecycle.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

// settings_screen_data.cpp declares this category and logs to it, so the definition has to stay,
// once in the program.
Q_LOGGING_CATEGORY(lcSettings, "plindo.settings")

ThemeModeTile::ThemeModeTile(ThemeMode mode, std::function<void(ThemeMode)> onChanged, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16 + 22 + 14, 12, 16, 14);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("外观"), this);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    column->addWidget(title);
    m_choice =
        new SegmentedChoice({QStringLiteral("系统"), QStringLiteral("浅色"), QStringLiteral("深色")}, false, this);
    column->addWidget(m_choice);
    setMode(mode);
    connect(m_choice, &SegmentedChoice::picked, this, [this](int index) {
        // The index follows the label order above: 1 is light, 2 is dark and everything else is
        // system. setMode() holds the reverse mapping, so the labels and both mappings must change
        // together.
        const ThemeMode picked = index == 1 ? ThemeMode::light : index == 2 ? ThemeMode::dark : ThemeMode::system;
        m_choice->setCurrent(index);
        if (m_onChanged)
            m_onChanged(picked);
    });
}

void ThemeModeTile::setMode(ThemeMode mode)
{
    m_choice->setCurrent(mode == ThemeMode::light ? 1 : mode == ThemeMode::dark ? 2 : 0);
}

ReminderHealthTile::ReminderHealthTile(QWidget* parent)
    : SettingsTile(SettingsIcon::bell, QStringLiteral("提醒自检"), {}, parent)
{
    m_advice = new QLabel(QString::fromUtf8(kAdvice), this);
    m_advice->setWordWrap(true);
    m_advice->setMaximumWidth(170);
    m_advice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTrailing(m_advice);
    connect(this, &QAbstractButton::clicked, this, &ReminderHealthTile::onTap);
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
        if (state == AppLifecycleState::resumed)
            check();
    });
    // The colours are written into the icon, subtitle and advice as fixed values, so a theme
    // change has to apply them again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ReminderHealthTile::refresh);
    refresh();
    check();
}

// The previous result stays in m_health until the timer fires, so a check on resume doesn't put
// the tile back to 正在检查….
void ReminderHealthTile::check()
{
    // Answered on a later turn of the event loop, as the platform's check would be; a tile gone by then
    // takes the timer with it.
    QTimer::singleShot(0, this, [this] {
        m_health = NotificationService::instance()->checkHealth();
        refresh();
    });
}

// The subtitle tells three cases apart: no result yet, healthy and failed. Icon, colours, arrow
// and advice depend on healthy() alone. The arrow and the advice label are never shown together.
void ReminderHealthTile::refresh()
{
    const AppThemeData& t = currentTheme();
    const AppSemanticColors semantic = AppSemanticColors::of(t);
    const bool ok = healthy();
    if (!m_health)
        setSubtitle(QStringLiteral("正在检查…"));
    else if (ok)
        setSubtitle(QStringLiteral("通知与精确提醒均已放行"));
    else
        setSubtitle(QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响"));
    setSubtitleColor(ok ? QColor() : semantic.warning);
    setIcon(ok ? SettingsIcon::bell : SettingsIcon::bellOff);
    setIconColor(ok ? semantic.success : semantic.warning);
    setShowsArrow(ok);
    m_advice->setVisible(!ok);
    m_advice->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12.5px; font-weight: 600;").arg(t.scheme.primary.name()));
}

void ReminderHealthTile::onTap()
{
    // Before the first result there is nothing to report, so the tap is ignored.
    if (!m_health)
        return;
    if (m_health->ready)
        showSuccessBar(this, QStringLiteral("提醒通道正常，到点会准时响"));
    else
        showWarningBar(this, QString::fromUtf8(kAdvice));
}

FocusSettingsTile::FocusSettingsTile(FocusTimerState* timer, QWidget* parent)
    : SettingsTile(SettingsIcon::timer, QStringLiteral("专注计时"), {}, parent), m_timer(timer)
{
    setShowsArrow(true);
    if (timer)
        connect(timer, &FocusTimerState::changed, this, &FocusSettingsTile::refresh);
    // The focus area installs its settings sheet here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The entry is looked up at each tap, not when the tile is built, so an area may install
        // it later.
        if (const SettingsSeams::Opener& open = SettingsSeams::focusSettings())
            open(this);
    });
    refresh();
}

// With 25, 5, 15, 4 and 10 in argument order this gives 番茄钟 25 分钟 · 短休 5 · 长休 15 · 每 4 个一轮 · 倒计时
// 10 分钟.
QString FocusSettingsTile::subtitleFor(const FocusConfig& config)
{
    return QStringLiteral("番茄钟 %1 分钟 · 短休 %2 · 长休 %3 · 每 %4 个一轮 · 倒计时 %5 分钟")
        .arg(config.focusMinutes)
        .arg(config.shortBreakMinutes)
        .arg(config.longBreakMinutes)
        .arg(config.roundLength)
        .arg(config.countdownMinutes);
}

void FocusSettingsTile::refresh()
{
    // Without a timer the tile shows the values of a default FocusConfig.
    const FocusConfig config = m_timer ? m_timer->config() : FocusConfig();
    // The timer's signal may arrive with the configuration unchanged; the subtitle is then left
    // alone. m_shown is empty at first, so the first call always writes it.
    if (m_shown && *m_shown == config)
        return;
    m_shown = config;
    setSubtitle(subtitleFor(config));
}

CheckUpdateTile::CheckUpdateTile(const QString& version, QWidget* parent)
    : SettingsTile(SettingsIcon::update, QStringLiteral("检查更新"), QStringLiteral("当前版本 v") + version, parent)
{
    m_spinner = new BusySpinner(18, this);
    m_spinner->setVisible(false);
    setTrailing(m_spinner);
    setShowsArrow(true);
    connect(this, &QAbstractButton::clicked, this, [this] { (void)runCheck(); });
}

void CheckUpdateTile::setChecking(bool checking)
{
    m_checking = checking;
    m_spinner->setVisible(checking);
    setShowsArrow(!checking);
}

QCoro::Task<void> CheckUpdateTile::runCheck()
{
    // The self-update area installs the check; without it there is nothing to ask.
    const SettingsSeams::UpdateCheck check = SettingsSeams::checkForUpdate();
    // One check at a time: the flag is set before the first wait, so a second tap ends here.
    if (m_checking || !check)
        co_return;
    setChecking(true);
    QPointer<CheckUpdateTile> self(this);
    std::optional<SettingsSeams::UpdateDialogOpener> found;
    std::optional<QString> refusal;
    try {
        found = co_await check();
    } catch (const AppException& error) {
        // Kept until after the try block, so that the test for a closed page comes before the bar
        // is shown.
        refusal = error.message();
    } catch (const std::exception& error) {
        qCDebug(lcSettings) << "检查更新失败：" << error.what();
        if (self)
            self->setChecking(false);
        co_return;
    }
    // The page may have closed during the check; no member may be touched then.
    if (!self)
        co_return;
    if (refusal) {
        // An installed check that returns an empty opener counts as up to date, the same as no
        // result.
        showErrorBar(this, *refusal);
    } else if (!found || !*found) {
        showSuccessBar(this, QStringLiteral("已是最新版本"));
    } else {
        // The tile stays busy while the dialog's task runs, so further taps start no second check.
        // It may be gone when that task ends, hence the last test of self.
        const SettingsSeams::UpdateDialogOpener open = *found;
        co_await open(this);
    }
    if (self)
        self->setChecking(false);
}

TrashEntryTile::TrashEntryTile(AppState& state, QWidget* parent)
    : SettingsTile(SettingsIcon::trash, QStringLiteral("回收站"), {}, parent), m_state(&state)
{
    setShowsArrow(true);
    connect(&state, &AppState::changed, this, &TrashEntryTile::refresh);
    connect(this, &QAbstractButton::clicked, this, [] {
        // Without a navigator the tap does nothing.
        if (AppNavigator* navigator = appNavigatorKey().navigator())
            navigator->push(AppPages::trash());
    });
    refresh();
}

// For example, 3 entries and 30 days give 3 条 · 自动清理：30 天, while 0 entries and no period give 空 ·
// 自动清理：从不. An empty optional equals none of the numbers, so it keeps the initial 从不.
QString TrashEntryTile::subtitleFor(qsizetype entries, std::optional<int> autoCleanDays)
{
    QString period = QStringLiteral("从不");
    if (autoCleanDays == 30)
        period = QStringLiteral("30 天");
    else if (autoCleanDays == 90)
        period = QStringLiteral("90 天");
    else if (autoCleanDays == 365)
        period = QStringLiteral("1 年");
    const QString count = entries > 0 ? QString::number(entries) + QStringLiteral(" 条") : QStringLiteral("空");
    return count + QStringLiteral(" · 自动清理：") + period;
}

void TrashEntryTile::refresh()
{
    if (m_state)
        setSubtitle(subtitleFor(m_state->trashEntries().size(), m_state->trashAutoCleanDays()));
}
