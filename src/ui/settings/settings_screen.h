#pragma once

// The settings area: the settings page and its groups, theme packs, help, about and the legal documents.

#include "services/storage/backup_summary.h"
#include "utils/date_time.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountSection;
class ApiRemoteDataSource;
class AppState;
class AuthService;
class CheckinState;
class CheckinSettingsTiles;
class CollapsibleSettingsGroup;
class FocusTimerState;
class PageBar;
class QScrollArea;
class QVBoxLayout;
class SettingsGroup;
class SettingsTile;
class SharedListState;
class SyncEngine;
class ThemeModeTile;
class AppSwitch;
class BusySpinner;

// What the settings page works on: start-up's long-lived objects (any may be missing in a test).
struct SettingsDeps {
    AppState* state = nullptr;
    AuthService* auth = nullptr;
    ApiRemoteDataSource* remote = nullptr;
    SyncEngine* engine = nullptr;
    FocusTimerState* focusTimer = nullptr;
    CheckinState* checkins = nullptr;
    SharedListState* sharedLists = nullptr;
    // The check-in state's detach, awaited by sign-out and deletion once that state exists.
    std::function<QCoro::Task<void>()> detachCheckins;
};

// The settings page: the account card, the groups 偏好, 打卡, 数据, 关于 and 账号操作 (all closed when the
// page opens), the backup operations and the AI configuration. It keeps no data of its own: every tile
// shows the central state and is redrawn when it changes; every preference is stored at once.
class SettingsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)
public:
    // A file or pasted text is read up to kMaxBackupSize, or up to kMaxOwnBackupSize when it begins as the
    // program's own backups do; the export refuses a backup over that, and the import one that would export
    // over it, so whatever it saves can be imported.
    static constexpr qint64 kMaxBackupSize = 20 * 1024 * 1024;
    static constexpr qint64 kMaxOwnBackupSize = kMaxOwnBackupBytes;
    static qint64 importLimitFor(QByteArrayView head);
    static inline const QString kNotABackup = QStringLiteral("导入失败，这不是一份完整的「Plindo」备份");
    static inline const QString kReadingBackup = QStringLiteral("正在读取备份…");

    explicit SettingsScreen(SettingsDeps deps, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // The product version without the build number ("1.18.0").
    static QString versionText();
    // "Plindo备份_yyyyMMdd_HHmm.json" of the local time.
    static QString _backupFileName(const DateTime& localTime);
    // "回收站 <n> 条 · 备份导出 / 导入", or without the count for an empty trash.
    static QString dataSummary(qsizetype trashEntries);
    // "已启用 · <model>" or "未配置，拆解使用本地模板".
    static QString aiSubtitle(const AppState& state);

    QScrollArea* scrollArea() const { return m_scroll; }
    PageBar* pageBar() const { return m_bar; }
    SettingsGroup* accountCard() const { return m_accountCard; }
    CollapsibleSettingsGroup* preferencesGroup() const { return m_preferences; }
    // The check-in area fills this group with its tiles.
    CollapsibleSettingsGroup* checkinGroup() const { return m_checkin; }
    CheckinSettingsTiles* checkinTiles() const { return m_checkinTiles; }
    CollapsibleSettingsGroup* dataGroup() const { return m_data; }
    CollapsibleSettingsGroup* aboutGroup() const { return m_about; }
    CollapsibleSettingsGroup* accountActionsGroup() const { return m_accountActions; }
    QList<CollapsibleSettingsGroup*> collapsibleGroups() const;
    AccountSection* accountSummary() const { return m_accountSummary; }
    AccountSection* accountActions() const { return m_accountActionsSection; }
    // A tile of the page by its title (the first one), or null.
    SettingsTile* tile(const QString& title) const;
    ThemeModeTile* themeModeTile() const { return m_themeMode; }
    AppSwitch* digestSwitch() const { return m_digestSwitch; }

    // The backup operations of the data group and the AI dialog; each reports through the window's bars.
    QCoro::Task<void> _exportFile();
    QCoro::Task<void> _importFile();
    QCoro::Task<void> _export();
    QCoro::Task<void> _import();
    QCoro::Task<void> _confirmAndImport(QString text, std::optional<QString> source);
    // True while a backup is read and inspected, and while a confirmed one is imported; the import tile shows
    // it and further imports wait.
    bool readingBackup() const { return m_readingBackup; }
    QCoro::Task<void> _configAi();
    QCoro::Task<void> _pickDigestTime();

signals:
    void backRequested();

private:
    void buildPreferences();
    void buildAbout();
    void buildData();
    void refresh();
    void restyle();
    void push(QWidget* page);
    void setReadingBackup(bool reading);
    // The export tile's subtitle: the folder the file will go to.
    static QString exportSubtitle();

    SettingsDeps m_deps;
    QPointer<AppState> m_state;
    PageBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    SettingsGroup* m_accountCard = nullptr;
    CollapsibleSettingsGroup* m_preferences = nullptr;
    CollapsibleSettingsGroup* m_checkin = nullptr;
    CheckinSettingsTiles* m_checkinTiles = nullptr;
    CollapsibleSettingsGroup* m_data = nullptr;
    CollapsibleSettingsGroup* m_about = nullptr;
    CollapsibleSettingsGroup* m_accountActions = nullptr;
    AccountSection* m_accountSummary = nullptr;
    AccountSection* m_accountActionsSection = nullptr;
    SettingsTile* m_themePack = nullptr;
    ThemeModeTile* m_themeMode = nullptr;
    SettingsTile* m_digest = nullptr;
    AppSwitch* m_digestSwitch = nullptr;
    SettingsTile* m_digestTime = nullptr;
    SettingsTile* m_ai = nullptr;
    SettingsTile* m_importTile = nullptr;
    QPointer<SettingsTile> m_exportTile;
    BusySpinner* m_importSpinner = nullptr;
    bool m_readingBackup = false;
};
