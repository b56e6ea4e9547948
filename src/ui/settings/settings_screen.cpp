/*
 * Builds the settings page: a bar above a scrolling column of cards, whose tiles are made once and
 * then kept in step with the app state. Control runs in a loop: a tap hands the new value to
 * AppState, and refresh() copies the state's values back into the tiles when its changed signal
 * arrives. Sub-pages open through push(), while the share and feedback sheets go through
 * replaceable openers in SettingsSeams. The state pointer is checked before use, as the page can
 * also be built without one.
 */
#include "settings_screen.h"

#include "account/account_section.h"
#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "config/app_version.h"
#include "kit/controls/app_switch.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "models/ai_config.h"
#include "settings/feedback_sheet.h"
#include "settings/share_app_sheet.h"
#include "settings_checkin.h"
#include "settings_groups.h"
#include "settings_seams.h"
#include "settings_tiles.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack.h"
#include "theme_pack_screen.h"

#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A wider window leaves the body at this width, centred by its layout: a page 1000 wide has 120
// free on each side.
constexpr int kMaxBodyWidth = 760;

} // namespace

// Hands out a reference to a static made on the first call, so callers can assign the opener
// through it. Nothing is set here at first.
SettingsSeams::Opener& SettingsSeams::focusSettings()
{
    static Opener opener;
    return opener;
}

SettingsSeams::UpdateCheck& SettingsSeams::checkForUpdate()
{
    static UpdateCheck check;
    return check;
}

SettingsSeams::Opener& SettingsSeams::shareApp()
{
    static Opener opener = [](QWidget* context) { (void)showShareAppSheet(context); };
    return opener;
}

SettingsSeams::Opener& SettingsSeams::feedback()
{
    static Opener opener = [](QWidget* context) { (void)showFeedbackSheet(context); };
    return opener;
}

// m_state is read from m_deps because deps has already been moved from, which needs m_deps
// declared before m_state. The body makes the groups first, then fills them, then connects and
// refreshes, since refresh() writes to tiles that the build methods create.
SettingsScreen::SettingsScreen(SettingsDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_state(m_deps.state)
{
    setObjectName(QStringLiteral("settings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("设置"), content);
    column->addWidget(m_bar);

    m_scroll = new QScrollArea(content);
    // Lets the page take the viewport's width, so the texts wrap instead of running off to the
    // side, where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(page);
    body->setMaximumWidth(kMaxBodyWidth);
    centred->addWidget(body, 1);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(12, 8, 12, 40);
    m_list->setSpacing(12);
    m_scroll->setWidget(page);
    column->addWidget(m_scroll, 1);

    m_accountCard = new SettingsGroup(body);
    // The same section class serves twice: with false here in the card that stays open, and with
    // true below in the collapsible group of account actions.
    m_accountSummary = new AccountSection(m_deps, false, m_accountCard);
    m_accountCard->addTile(m_accountSummary);
    m_list->addWidget(m_accountCard);

    m_preferences = new CollapsibleSettingsGroup(SettingsIcon::tune, QStringLiteral("偏好"),
                                                 QStringLiteral("主题 · 提醒 · 专注计时 · AI 拆解"), body);
    m_list->addWidget(m_preferences);
    // The check-in area puts its tiles in this group; the desktop has no system-calendar tile.
    m_checkin = new CollapsibleSettingsGroup(SettingsIcon::taskDone, QStringLiteral("打卡"),
                                             QStringLiteral("天数口径 · 完成仪式 · 一天的开始 · 系统日历"), body);
    m_list->addWidget(m_checkin);
    m_data = new CollapsibleSettingsGroup(SettingsIcon::folder, QStringLiteral("数据"), dataSummary(0), body);
    m_list->addWidget(m_data);
    m_about = new CollapsibleSettingsGroup(
        SettingsIcon::info, QStringLiteral("关于"),
        QStringLiteral("使用帮助 · 版本 ") + versionText() + QStringLiteral(" · 更新 · 反馈"), body);
    m_list->addWidget(m_about);
    m_accountActions = new CollapsibleSettingsGroup(SettingsIcon::manageAccounts, QStringLiteral("账号操作"),
                                                    QStringLiteral("退出登录 · 注销账号"), body);
    m_accountActionsSection = new AccountSection(m_deps, true, m_accountActions);
    m_accountActions->addTile(m_accountActionsSection);
    m_list->addWidget(m_accountActions);
    m_list->addStretch(1);

    buildPreferences();
    m_checkinTiles = new CheckinSettingsTiles(m_checkin, m_state, m_deps.checkins);
    buildData();
    buildAbout();

    connect(m_bar, &PageBar::backRequested, this, &SettingsScreen::backRequested);
    // Without a state the tiles keep the texts they were built with, since refresh() then returns
    // at once.
    if (m_state)
        connect(m_state, &AppState::changed, this, &SettingsScreen::refresh);
    refresh();
}

SettingsScreen::~SettingsScreen() = default;

// Keeps what stands before the first '+': a text such as "1.4.0+12" gives "1.4.0", and one without
// '+' comes back whole.
QString SettingsScreen::versionText()
{
    return QString::fromLatin1(kAppVersionText).section(u'+', 0, 0);
}

QString SettingsScreen::dataSummary(qsizetype trashEntries)
{
    if (trashEntries >= 1)
        return QStringLiteral("回收站 %1 条 · 备份导出 / 导入").arg(trashEntries);
    return QStringLiteral("回收站 · 备份导出 / 导入");
}

QString SettingsScreen::aiSubtitle(const AppState& state)
{
    if (state.aiConfigured())
        return QStringLiteral("已启用 · ") + state.aiConfig().effectiveModel();
    return QStringLiteral("未配置，拆解使用本地模板");
}

QList<CollapsibleSettingsGroup*> SettingsScreen::collapsibleGroups() const
{
    return {m_preferences, m_checkin, m_data, m_about, m_accountActions};
}

// Searches the whole widget tree for an exact title, including tiles in closed groups and
// subclasses of SettingsTile. With equal titles the first found wins; null when nothing matches.
SettingsTile* SettingsScreen::tile(const QString& title) const
{
    for (SettingsTile* found : findChildren<SettingsTile*>()) {
        if (found->title() == title)
            return found;
    }
    return nullptr;
}

// Takes over the page: the navigator receives it, or it is deleted here when there is none, so it
// does not leak. Callers must not touch the page afterwards.
void SettingsScreen::push(QWidget* page)
{
    if (AppNavigator* navigator = appNavigatorKey().navigator())
        navigator->push(page);
    else
        delete page;
}

void SettingsScreen::buildPreferences()
{
    m_themePack = new SettingsTile(SettingsIcon::palette, QStringLiteral("主题风格"));
    m_themePack->setShowsArrow(true);
    connect(m_themePack, &QAbstractButton::clicked, this, [this] { push(new ThemePackScreen()); });
    m_preferences->addTile(m_themePack);

    m_themeMode = new ThemeModeTile(m_state ? m_state->themeMode() : ThemeMode::system, [this](ThemeMode mode) {
        if (m_state)
            m_state->setThemeMode(mode);
    });
    m_preferences->addTile(m_themeMode);

    m_digest = new SettingsTile(SettingsIcon::summary, QStringLiteral("每日待办汇总"),
                                QStringLiteral("每天固定时间推送今日概览"));
    m_digestSwitch = new AppSwitch();
    m_digestSwitch->setAccessibleName(m_digest->title());
    m_digest->setTrailing(m_digestSwitch);
    // The one path for both the switch and a tap on the rest of the tile. It captures only this,
    // so each connection can keep its own copy after this method ends.
    auto flipDigest = [this](bool on) {
        if (m_state)
            m_state->setDigestEnabled(on);
    };
    connect(m_digestSwitch, &AppSwitch::clicked, this, flipDigest);
    connect(m_digest, &QAbstractButton::clicked, this,
            [this, flipDigest] { flipDigest(!m_digestSwitch->isChecked()); });
    m_preferences->addTile(m_digest);

    m_digestTime = new SettingsTile(SettingsIcon::clock, QStringLiteral("汇总时间"));
    m_digestTime->setShowsArrow(true);
    // The returned task is dropped on purpose; a QCoro coroutine goes on running without its
    // handle.
    connect(m_digestTime, &QAbstractButton::clicked, this, [this] { (void)_pickDigestTime(); });
    m_preferences->addTile(m_digestTime);

    m_preferences->addTile(new ReminderHealthTile());
    m_preferences->addTile(new FocusSettingsTile(m_deps.focusTimer));

    m_ai = new SettingsTile(SettingsIcon::sparkle, QStringLiteral("AI 拆解"));
    m_ai->setShowsArrow(true);
    connect(m_ai, &QAbstractButton::clicked, this, [this] { (void)_configAi(); });
    m_preferences->addTile(m_ai);
}

void SettingsScreen::buildAbout()
{
    auto* help = new SettingsTile(SettingsIcon::help, QStringLiteral("使用帮助"), QStringLiteral("每个功能怎么用"));
    help->setShowsArrow(true);
    connect(help, &QAbstractButton::clicked, this, [this] { push(AppPages::help()); });
    m_about->addTile(help);

    auto* about =
        new SettingsTile(SettingsIcon::info, QStringLiteral("关于 Plindo"), QStringLiteral("版本 ") + versionText());
    about->setShowsArrow(true);
    connect(about, &QAbstractButton::clicked, this, [this] { push(AppPages::about()); });
    m_about->addTile(about);

    // The self-update area installs the check behind this tile.
    m_about->addTile(new CheckUpdateTile(versionText()));

    // The account pages area installs both sheets.
    auto* share =
        new SettingsTile(SettingsIcon::share, QStringLiteral("分享推荐"), QStringLiteral("扫码进官网，了解产品并下载"));
    share->setShowsArrow(true);
    // The opener is looked up on each tap, not now, so one installed after the page was built is
    // used; an empty one makes the tap do nothing. The tile is the connection's context, so the
    // connection ends with it.
    connect(share, &QAbstractButton::clicked, this, [share] {
        if (const SettingsSeams::Opener& open = SettingsSeams::shareApp())
            open(share);
    });
    m_about->addTile(share);

    auto* feedback = new SettingsTile(SettingsIcon::feedback, QStringLiteral("联系与反馈"),
                                      QStringLiteral("有建议或遇到问题，欢迎告诉我们"));
    feedback->setShowsArrow(true);
    connect(feedback, &QAbstractButton::clicked, this, [feedback] {
        if (const SettingsSeams::Opener& open = SettingsSeams::feedback())
            open(feedback);
    });
    m_about->addTile(feedback);
}

// Copies one way, from the state to the tiles. The digest time can be tapped only while the digest
// is on; the tile greys out otherwise.
void SettingsScreen::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    m_themePack->setSubtitle(ThemePack::byId(state.themePackId()).name);
    m_themeMode->setMode(state.themeMode());
    m_digestSwitch->setChecked(state.digestEnabled());
    m_digestTime->setSubtitle(QLocale().toString(state.digestTime(), QLocale::ShortFormat));
    m_digestTime->setEnabled(state.digestEnabled());
    m_ai->setSubtitle(aiSubtitle(state));
    m_data->setSummary(dataSummary(state.trashEntries().size()));
}

// Checks the digest again, so a call that does not come from the enabled tile does nothing either.
QCoro::Task<void> SettingsScreen::_pickDigestTime()
{
    if (!m_state || !m_state->digestEnabled())
        co_return;
    // The state may be destroyed while the picker is open. This copy lives in the coroutine's
    // frame, so the code after co_await needs neither m_state nor the page.
    QPointer<AppState> state = m_state;
    const QTime current = state->digestTime();
    const QString title = QStringLiteral("汇总时间");
    const std::optional<QTime> picked = co_await showWheelTimePicker(this, current, title);
    if (picked && state)
        state->setDigestTime(*picked);
}
