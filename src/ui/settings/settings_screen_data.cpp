#include "app/app_navigator.h"
#include "kit/controls/busy_spinner.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/file_open_picker.h"
#include "kit/sheets/text_entry_dialog.h"
#include "kit/sheets/user_save_folder.h"
#include "services/storage/storage_error.h"
#include "services/storage/storage_service.h"
#include "settings_groups.h"
#include "settings_screen.h"
#include "settings_tiles.h"
#include "state/app_state.h"
#include "utils/app_exception.h"
#include "utils/clock.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

// A backup file that could not be written or read; the message names what went wrong.
class BackupFileError final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "BackupFileError"; }
};

const QString kTooLarge = QStringLiteral("这个文件太大了，不像是「Plindo」的备份");

// A backup holds every record: like the data folder, it is for this user's eyes only.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw BackupFileError(QStringLiteral("备份文件打不开（%1）").arg(file.errorString()));
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw BackupFileError(QStringLiteral("备份文件的权限设不上（%1）").arg(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw BackupFileError(QStringLiteral("备份文件没有写完（%1）").arg(file.errorString()));
}

// An own backup the import does not read; its size rounded up, so that it never reads as the limit itself.
QString overTheLimit(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return QStringLiteral("备份有 %1 MB，超过了导入能读的 %2 MB")
        .arg((bytes + mb - 1) / mb)
        .arg(SettingsScreen::kMaxOwnBackupSize / mb);
}

// An exported text of `bytes` UTF-8 bytes as it is saved, copied or kept for an undo; an empty text or one
// the import would refuse is a failure.
void checkImportable(const QString& text, qsizetype bytes)
{
    if (text.isEmpty())
        throw BackupFileError(QStringLiteral("没有读到数据"));
    if (bytes > SettingsScreen::importLimitFor(QStringView(text).left(64).toUtf8()))
        throw BackupFileError(overTheLimit(bytes));
}

QByteArray importableBackup(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    checkImportable(text, bytes.size());
    return bytes;
}

// The size of a text in UTF-8, counted without making it.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = text.size();
    for (const QChar c : text) {
        // Each half of a surrogate pair adds one byte to its own: four for the pair.
        if (c.unicode() >= 0x80)
            bytes += c.unicode() >= 0x800 && !c.isSurrogate() ? 2 : 1;
    }
    return bytes;
}

// A backup file as read for the import: its text, or why there is none.
struct BackupFileRead {
    QString text;
    QString refusal;            // a file too large to read
    std::exception_ptr failure; // one that could not be read
};

BackupFileRead readBackupFile(const QString& path)
{
    BackupFileRead read;
    try {
        const QFileInfo info(path);
        if (!info.isFile())
            throw BackupFileError(QStringLiteral("找不到这个文件"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw BackupFileError(QStringLiteral("文件打不开（%1）").arg(file.errorString()));
        // The size is asked before anything more than its beginning is read: a huge file never reaches memory.
        const qint64 limit = SettingsScreen::importLimitFor(file.peek(64));
        const auto refuse = [&](qint64 size) {
            read.refusal = limit == SettingsScreen::kMaxOwnBackupSize ? overTheLimit(size) : kTooLarge;
        };
        if (info.size() > limit) {
            refuse(info.size());
            return read;
        }
        // A buffer of the file's size, not of the limit; one byte more tells a file that grew past the limit.
        const QByteArray bytes = file.read(std::min(info.size(), limit) + 1);
        if (bytes.size() > limit) {
            refuse(bytes.size());
            return read;
        }
        read.text = QString::fromUtf8(bytes).trimmed();
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

// The expandable tile "通过剪贴板备份" with its two small tiles, closed when made.
class ClipboardBackupTile final : public QWidget {
public:
    ClipboardBackupTile(SettingsScreen* screen, QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new SettingsTile(SettingsIcon::clipboard, QStringLiteral("通过剪贴板备份"),
                                        QStringLiteral("数据量大时可能被截断，仅作轻量路径"), this);
        column->addWidget(header);
        auto* body = new QWidget(this);
        auto* tiles = new QVBoxLayout(body);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(0);
        auto* copy = new SettingsTile(SettingsIcon::upload, QStringLiteral("复制备份到剪贴板"), {}, body);
        auto* paste = new SettingsTile(SettingsIcon::download, QStringLiteral("从剪贴板粘贴导入"), {}, body);
        for (SettingsTile* tile : {copy, paste}) {
            tile->setIndent(24);
            tiles->addWidget(tile);
        }
        body->setVisible(false);
        column->addWidget(body);
        connect(header, &QAbstractButton::clicked, body, [body] { body->setVisible(!body->isVisible()); });
        connect(copy, &QAbstractButton::clicked, screen, [screen] { (void)screen->_export(); });
        connect(paste, &QAbstractButton::clicked, screen, [screen] { (void)screen->_import(); });
    }
};

} // namespace

qint64 SettingsScreen::importLimitFor(QByteArrayView head)
{
    // The export writes its version first, without blanks.
    return head.trimmed().startsWith("{\"version\":") ? kMaxOwnBackupSize : kMaxBackupSize;
}

QString SettingsScreen::_backupFileName(const DateTime& localTime)
{
    return QStringLiteral("Plindo备份_") + localTime.toQDateTime().toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".json");
}

void SettingsScreen::buildData()
{
    if (!m_state)
        return;
    m_data->addTile(new TrashEntryTile(*m_state));
    auto* exportTile = new SettingsTile(SettingsIcon::download, QStringLiteral("导出备份"), exportSubtitle());
    exportTile->setShowsArrow(true);
    m_exportTile = exportTile;
    connect(exportTile, &QAbstractButton::clicked, this, [this] { (void)_exportFile(); });
    m_data->addTile(exportTile);
    auto* importTile = new SettingsTile(SettingsIcon::upload, QStringLiteral("导入备份"),
                                        QStringLiteral("选择备份文件恢复（会覆盖现有数据）"));
    importTile->setShowsArrow(true);
    connect(importTile, &QAbstractButton::clicked, this, [this] { (void)_importFile(); });
    m_importSpinner = new BusySpinner(18, importTile);
    m_importSpinner->setVisible(false);
    importTile->setTrailing(m_importSpinner);
    m_importTile = importTile;
    m_data->addTile(importTile);
    m_data->addTile(new ClipboardBackupTile(this));
}

QString SettingsScreen::exportSubtitle()
{
    // Where the file really goes: without a Downloads folder it is the documents folder.
    return QStringLiteral("保存为 .json 文件到") + userSaveFolderLabel();
}

QCoro::Task<void> SettingsScreen::_exportFile()
{
    // The page may be left while a long list is read: the file is still written and the bar still shown.
    const QPointer<SettingsScreen> self(this);
    const QPointer<QWidget> messenger = window();
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    try {
        const QString text = co_await state->exportBackup();
        const QString name = _backupFileName(clockNow().toLocal());
        const std::optional<QString> folder = userSaveFolder();
        if (!folder)
            throw BackupFileError(QStringLiteral("找不到可以保存备份的文件夹"));
        const QString path = QDir::toNativeSeparators(QDir(*folder).filePath(name));
        writeWhole(path, importableBackup(text));
        if (self && self->m_exportTile)
            self->m_exportTile->setSubtitle(exportSubtitle());
        if (messenger)
            showSuccessBar(messenger, QStringLiteral("备份已保存到：") + path);
    } catch (...) {
        if (messenger)
            showErrorBar(messenger, QStringLiteral("导出没有成功"), std::current_exception());
    }
}

void SettingsScreen::setReadingBackup(bool reading)
{
    m_readingBackup = reading;
    if (!m_importTile)
        return;
    m_importTile->setSubtitle(reading ? kReadingBackup : QStringLiteral("选择备份文件恢复（会覆盖现有数据）"));
    m_importTile->setShowsArrow(!reading);
    m_importSpinner->setVisible(reading);
}

QCoro::Task<void> SettingsScreen::_importFile()
{
    if (m_readingBackup)
        co_return;
    QPointer<SettingsScreen> self(this);
    const QPointer<QWidget> messenger = window();
    // Opens where the exports go.
    const FileOpenFilter filter{QStringLiteral("备份文件"),
                                {QStringLiteral("application/json")},
                                {QStringLiteral("json")},
                                existingUserSaveFolder().value_or(QString())};
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        path = co_await pickFileToOpen(this, filter);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (messenger)
            showErrorBar(messenger, QStringLiteral("打开文件选择器失败"), failure);
        co_return;
    }
    if (!path || !self)
        co_return;

    // Reading and decoding a file of many megabytes would hold the window: a pool thread does it while the
    // tile says so.
    setReadingBackup(true);
    QFuture<BackupFileRead> reading = QtConcurrent::run([file = *path] { return readBackupFile(file); });
    BackupFileRead read = co_await reading;
    if (!self)
        co_return;
    setReadingBackup(false);
    if (read.failure) {
        showErrorBar(this, QStringLiteral("读取文件失败"), read.failure);
        co_return;
    }
    if (!read.refusal.isEmpty()) {
        showErrorBar(this, read.refusal);
        co_return;
    }
    co_await _confirmAndImport(std::move(read.text), QFileInfo(*path).fileName());
}

QCoro::Task<void> SettingsScreen::_export()
{
    const QPointer<QWidget> messenger = window();
    const QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    try {
        const QString text = co_await state->exportBackup();
        importableBackup(text);
        ClipboardText::write(text);
        if (messenger)
            showSuccessBar(messenger, QStringLiteral("备份已复制，粘贴到备忘录或聊天窗口即可保存"));
    } catch (...) {
        if (messenger)
            showErrorBar(messenger, QStringLiteral("复制备份没有成功"), std::current_exception());
    }
}

QCoro::Task<void> SettingsScreen::_import()
{
    if (m_readingBackup)
        co_return;
    QPointer<SettingsScreen> self(this);
    const QString pasted = ClipboardText::read();
    TextEntryDialog::Options options;
    options.title = QStringLiteral("从剪贴板导入");
    options.text = pasted;
    options.hint = QStringLiteral("粘贴备份 JSON…");
    options.lines = 6;
    options.choices = {{QStringLiteral("取消"), {}, QStringLiteral("text")},
                       {QStringLiteral("下一步"), QStringLiteral("next"), QStringLiteral("filled")}};
    const std::optional<TextEntryAnswer> answer = co_await showTextEntryDialog(this, options);
    if (!answer || answer->answer != QStringLiteral("next") || !self)
        co_return;
    co_await _confirmAndImport(answer->text.trimmed(), std::nullopt);
}

QCoro::Task<void> SettingsScreen::_confirmAndImport(QString text, std::optional<QString> source)
{
    // The bars of this step go to the window even if the page closes meanwhile.
    const QPointer<QWidget> messenger = window();
    const QPointer<AppState> state = m_state;
    if (!messenger || !state || m_readingBackup)
        co_return;
    if (text.size() > importLimitFor(QStringView(text).left(64).toUtf8())) {
        showErrorBar(messenger, kNotABackup);
        co_return;
    }
    // Decoding a file of many megabytes takes a noticeable moment: it runs on a pool thread while the
    // tile says so, and the window keeps answering.
    const QPointer<SettingsScreen> self(this);
    setReadingBackup(true);
    QCoro::Task<BackupInspection> inspecting = StorageService::inspectBackupInBackground(text);
    const BackupInspection inspection = co_await inspecting;
    if (self)
        self->setReadingBackup(false);
    if (!messenger || !state)
        co_return;
    if (!inspection.refusal.isEmpty()) {
        showErrorBar(messenger, QStringLiteral("导入没有成功，") + inspection.refusal);
        co_return;
    }
    const std::optional<BackupSummary> summary = inspection.summary;
    if (!summary) {
        showErrorBar(messenger, kNotABackup);
        co_return;
    }
    QString message;
    if (source)
        message = QStringLiteral("来自「") + *source + QStringLiteral("」。");
    message +=
        summary->describe() + QStringLiteral("。\n\n导入会用备份内容覆盖本账号在这台设备上的现有数据。确定继续吗？");
    const QString title = QStringLiteral("导入备份");
    const QString confirm = QStringLiteral("导入并覆盖");
    // The import, and its undo, belong to the account it is confirmed for.
    const QString owner = state->dataOwner();
    const bool yes = co_await showDangerConfirmDialog(messenger, message, title, confirm);
    if (!yes || !state)
        co_return;
    // What the user changes from now on, while the snapshot is read and the import runs, goes on top of it.
    const AppState::ImportMark since = state->importMark();

    // The snapshot and the import read and write the whole of a large backup on pool threads: the tile says
    // so meanwhile, and another import waits until it is done.
    if (self)
        self->setReadingBackup(true);
    QString snapshot;
    std::exception_ptr snapshotFailure;
    try {
        snapshot = co_await state->exportBackup();
        // Counted on a pool thread: going through the text of a large backup takes a while.
        QFuture<qsizetype> counting = QtConcurrent::run([snapshot] { return utf8Size(snapshot); });
        const qsizetype bytes = co_await counting;
        checkImportable(snapshot, bytes);
        // An account kept before the program bounded what it holds may hold more than an import takes back:
        // the undo would lose the difference.
        QCoro::Task<BackupInspection> inspecting = StorageService::inspectBackupInBackground(snapshot);
        const BackupInspection taken = co_await inspecting;
        if (taken.summary && taken.summary->leftOut > 0)
            throw BackupFileError(
                QStringLiteral("现有数据里有 %1 条记录超出本机能保存的范围").arg(taken.summary->leftOut));
        if (!taken.refusal.isEmpty())
            throw BackupFileError(taken.refusal);
        if (!taken.summary)
            throw BackupFileError(QStringLiteral("没有读到数据"));
    } catch (...) {
        snapshotFailure = std::current_exception();
        snapshot.clear();
    }
    if (snapshotFailure) {
        // Without a way back the user decides whether to go on.
        if (self)
            self->setReadingBackup(false);
        if (!messenger || !state)
            co_return;
        showErrorBar(messenger, QStringLiteral("导入前没能先备份现有数据"), snapshotFailure);
        const QString question = QStringLiteral("导入前没能先备份这台设备上的现有数据，导入后将无法撤销。仍要导入吗？");
        const QString questionTitle = QStringLiteral("无法撤销的导入");
        const QString goOnLabel = QStringLiteral("仍然导入");
        const bool goOn = co_await showDangerConfirmDialog(messenger, question, questionTitle, goOnLabel);
        if (!goOn || !state || (self && self->m_readingBackup))
            co_return;
        if (self)
            self->setReadingBackup(true);
    }
    bool imported = false;
    std::exception_ptr failure;
    // What the store could not do (a full disk) is said as it is: the file was a backup.
    std::optional<QString> storeFailure;
    // A save that fails once the import has written is told with the import's outcome, whose bar would hide its
    // own.
    auto failedAfterwards = std::make_shared<std::exception_ptr>();
    QMetaObject::Connection savesWatched;
    if (state)
        savesWatched = connect(state.data(), &AppState::saveFailed, state.data(),
                               [failedAfterwards](const std::exception_ptr& error) {
                                   if (!*failedAfterwards)
                                       *failedAfterwards = error;
                               });
    try {
        if (state)
            imported = co_await state->importBackup(std::move(text), owner, since);
    } catch (const StorageError& e) {
        storeFailure = e.message();
    } catch (...) {
        failure = std::current_exception();
    }
    disconnect(savesWatched);
    if (self)
        self->setReadingBackup(false);
    if (!messenger)
        co_return;
    if (storeFailure) {
        showErrorBar(messenger, QStringLiteral("导入没有成功，") + *storeFailure);
        co_return;
    }
    if (failure) {
        showErrorBar(messenger, QStringLiteral("导入没有成功"), failure);
        co_return;
    }
    if (!imported) {
        showErrorBar(messenger, kNotABackup);
        co_return;
    }
    // Signed out meanwhile, or about to be once the import ended, the import landed for the account that
    // leaves: nothing here to undo.
    QString done = QStringLiteral("导入成功，数据已恢复");
    if (*failedAfterwards && state && state->savesOwed())
        done += QStringLiteral("，但有些改动暂时没能保存（") + errorTextOf(*failedAfterwards) +
                QStringLiteral("），稍后会再试");
    if (snapshot.isEmpty() || !state || state->dataOwner() != owner || state->ownerChangeWaiting()) {
        showSuccessBar(messenger, done);
        co_return;
    }
    showSuccessBar(messenger, done, QStringLiteral("撤销"),
                   [state, snapshot, messenger, owner] {
                       [](QPointer<AppState> target, QString previous, QPointer<QWidget> bars,
                          QString account) -> QCoro::Task<void> {
                           bool restored = false;
                           try {
                               if (target)
                                   restored = co_await target->importBackup(std::move(previous), account);
                           } catch (const std::exception& error) {
                               qCDebug(lcSettings) << "撤销导入失败：" << error.what();
                           }
                           if (!bars)
                               co_return;
                           if (restored)
                               showInfoBar(bars, QStringLiteral("已恢复到导入之前"));
                           else
                               showErrorBar(bars, QStringLiteral("撤销没有成功"));
                       }(state, snapshot, messenger, owner);
                   });
}
