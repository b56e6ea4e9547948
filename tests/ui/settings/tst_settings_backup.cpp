#include "fakes/held_worker_pool.h"
#include "fakes/nearly_full_disk.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/file_open_picker.h"
#include "kit/sheets/text_entry_dialog.h"
#include "models/record_limits.h"
#include "settings/settings_groups.h"
#include "settings_rig.h"
#include "test_registry.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// A home of its own whose desktop names a Downloads folder, the file dialog answering with `chosen` and
// a clipboard of the test's.
struct BackupRig : SettingsRig {
    QTemporaryDir home;
    QString downloads;
    QString chosen;
    QString clipboard;
    FileOpenFilter asked; // what the last file dialog was asked for
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    // Without `withDownloads` the desktop names a Downloads folder that does not exist.
    explicit BackupRig(bool withDownloads = true)
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        downloads = home.filePath(QStringLiteral("下载"));
        if (withDownloads)
            QDir().mkpath(downloads);
        QDir().mkpath(home.filePath(QStringLiteral("config")));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
        dirs.close();
        setFileOpenPicker([this](QWidget*, FileOpenFilter filter) -> QCoro::Task<std::optional<QString>> {
            asked = filter;
            if (filter.label != QStringLiteral("备份文件") || filter.extensions != QStringList{QStringLiteral("json")})
                co_return std::nullopt;
            co_return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
        });
        ClipboardText::install([this] { return clipboard; }, [this](const QString& text) { clipboard = text; });
    }
    ~BackupRig()
    {
        setFileOpenPicker(nullptr);
        ClipboardText::install(nullptr, nullptr);
        qputenv("HOME", savedHome);
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QStringList titles() const
    {
        QStringList out;
        for (const Item& item : items())
            out << item.title;
        out.sort();
        return out;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = home.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // The confirmation's message, or empty when none is open.
    QString confirmationText() const
    {
        DangerConfirmDialog* dialog = overlay<DangerConfirmDialog>();
        if (!dialog)
            return {};
        for (QLabel* label : dialog->panel()->findChildren<QLabel*>()) {
            if (label->text().contains(u"导入会用备份内容覆盖"))
                return label->text();
        }
        return {};
    }
};

} // namespace

class SettingsBackupTest final : public QObject {
    Q_OBJECT

private slots:
    // The export tile names the folder the file really goes to (the documents folder without a Downloads
    // folder), and the import's file dialog opens there.
    void exportGoesWhereTheTileSays_data()
    {
        QTest::addColumn<bool>("withDownloads");
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("Downloads") << true << QStringLiteral("保存为 .json 文件到下载目录");
        QTest::addRow("no Downloads") << false << QStringLiteral("保存为 .json 文件到文档目录");
    }
    void exportGoesWhereTheTileSays()
    {
        QFETCH(bool, withDownloads);
        QFETCH(QString, subtitle);
        BackupRig r(withDownloads);
        r.signIn(QStringLiteral("13900003002"));
        SettingsScreen* page = r.openSettings();
        SettingsTile* tile = nullptr;
        for (SettingsTile* t : page->findChildren<SettingsTile*>()) {
            if (t->title() == QStringLiteral("导出备份"))
                tile = t;
        }
        QVERIFY(tile);
        QCOMPARE(tile->subtitle(), subtitle);

        QCoro::waitFor(page->_exportFile());
        const QString folder = withDownloads ? r.downloads : r.home.filePath(QStringLiteral("Documents"));
        const QString path = QDir(folder).filePath(SettingsScreen::_backupFileName(clockNow().toLocal()));
        QVERIFY2(QFile::exists(path), qPrintable(r.barText()));
        QCOMPARE(r.barText(), QStringLiteral("备份已保存到：") + QDir::toNativeSeparators(path));
        QCOMPARE(QFileInfo::exists(r.downloads), withDownloads);
        QCOMPARE(tile->subtitle(), subtitle);

        (void)page->_importFile();
        QTRY_COMPARE(r.asked.label, QStringLiteral("备份文件"));
        QCOMPARE(r.asked.folder, folder);
    }

    // Leaving the settings while the export still reads: the file is written and the bar shown all the same.
    void exportOutlivesThePage()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003009"));
        await(r.s.state->addItem(QStringLiteral("导出时离开")));
        SettingsScreen* page = r.openSettings();
        QPointer<SettingsScreen> guard(page);
        QString path;
        {
            HeldWorkerPool workers;
            QCoro::Task<void> exporting = page->_exportFile();
            QVERIFY(!exporting.isReady());
            path = QDir(r.downloads).filePath(SettingsScreen::_backupFileName(clockNow().toLocal()));
            // Painting waits for the pool too: only the page's deletion is let through while it is held.
            r.root->navigator()->popToFirst();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!guard);
            workers.release();
            QCoro::waitFor(std::move(exporting));
        }
        QVERIFY(QFile::exists(path));
        QCOMPARE(r.barText(), QStringLiteral("备份已保存到：") + QDir::toNativeSeparators(path));
    }

    void backupFileName()
    {
        QCOMPARE(SettingsScreen::_backupFileName(FakeClock::at(2025, 3, 7, 9, 5)),
                 QStringLiteral("Plindo备份_20250307_0905.json"));
    }

    // Export to Downloads, change the data, import the file (the confirmation names the file alone), then
    // undo: the data before the import is back.
    void exportImportUndo()
    {
        BackupRig r;
        r.s.clock.set(DateTime(QDateTime::currentDateTime()));
        r.signIn(QStringLiteral("13900003001"));
        await(r.s.state->addItem(QStringLiteral("备份前的事")));
        await(r.s.state->addItem(QStringLiteral("另一件事")));
        const QStringList backedUp = r.titles();
        SettingsScreen* page = r.openSettings();

        QCoro::waitFor(page->_exportFile());
        const QString path =
            QDir::toNativeSeparators(QDir(r.downloads).filePath(SettingsScreen::_backupFileName(clockNow().toLocal())));
        QCOMPARE(r.barText(), QStringLiteral("备份已保存到：") + path);
        QVERIFY(QFile::exists(path));
        // Every record is in it: only its owner may read it.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

        await(r.s.state->addItem(QStringLiteral("导入后会消失的事")));
        const QStringList beforeImport = r.titles();
        r.chosen = path;
        r.clearBar();
        (void)page->_importFile();
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        QCOMPARE(r.confirmationText(),
                 QStringLiteral("来自「") + QFileInfo(path).fileName() +
                     QStringLiteral(
                         "」。备份里有 2 条待办。\n\n导入会用备份内容覆盖本账号在这台设备上的现有数据。确定继续吗？"));
        QCOMPARE(r.overlay<DangerConfirmDialog>()->confirmButton()->text(), QStringLiteral("导入并覆盖"));
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("导入成功，数据已恢复"));
        QCOMPARE(r.barAction(), QStringLiteral("撤销"));
        QCOMPARE(r.titles(), backedUp);
        // Imported records go up with the next push, which starts from the beginning.
        for (const Item& item : AppStateTestAccess::items(*r.s.state))
            QVERIFY(item.dirty);
        QCOMPARE(r.s.state->lastSyncCursor(), std::nullopt);

        r.bar()->actionButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("已恢复到导入之前"));
        QCOMPARE(r.titles(), beforeImport);
    }

    // Size is checked before reading: exactly the limit is read (and found to be no backup), one byte more
    // is refused unread; a foreign JSON file, a record that cannot be read and a list longer than the program
    // holds give the failure without a dialog. Nothing stored changes.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const qsizetype limit = SettingsScreen::kMaxBackupSize;
        QTest::addRow("exactly the limit") << QByteArray(limit, ' ') << SettingsScreen::kNotABackup;
        QTest::addRow("one byte more") << QByteArray(limit + 1, ' ')
                                       << QStringLiteral("这个文件太大了，不像是「Plindo」的备份");
        QTest::addRow("over the limit, beginning as a foreign document")
            << QByteArray(R"({"items":[],"routines":[]})").leftJustified(limit + 1, ' ')
            << QStringLiteral("这个文件太大了，不像是「Plindo」的备份");
        // The program's own backups are read up to what an import can hold, and one over it says so.
        QTest::addRow("own backup over its limit") << QByteArray(R"({"version":6,"items":[],"routines":[]})")
                                                          .leftJustified(SettingsScreen::kMaxOwnBackupSize + 1, ' ')
                                                   << QStringLiteral("备份有 65 MB，超过了导入能读的 64 MB");
        QTest::addRow("foreign JSON") << QByteArray(R"({"version":6,"items":{}})") << SettingsScreen::kNotABackup;
        QTest::addRow("not JSON") << QByteArray("Plindo") << SettingsScreen::kNotABackup;
        // The first look reads every record as the import does.
        QTest::addRow("a record that cannot be read")
            << QByteArray(R"({"version":6,"items":[{"id":7}],"routines":[]})") << SettingsScreen::kNotABackup;
        // A list longer than the program holds is told before the confirmation, with the bound.
        QJsonArray routines;
        for (int i = 0; i <= RecordLimits::kRoutines.records; ++i)
            routines.append(
                Routine(QString::number(i), QStringLiteral("例行"), RecurrenceType::daily, {}, 7, 30, clockNow())
                    .toJson());
        QTest::addRow("more routines than the program holds")
            << QJsonDocument(QJsonObject{{"version", 6}, {"items", QJsonArray()}, {"routines", routines}}).toJson()
            << QStringLiteral("导入没有成功，备份里有 201 条例行，超过了本机能保存的 200 条");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        BackupRig r;
        r.signIn(QStringLiteral("13900003002"));
        await(r.s.state->addItem(QStringLiteral("留着")));
        const QStringList before = r.titles();
        SettingsScreen* page = r.openSettings();
        r.chosen = r.writeFile(QStringLiteral("别的文件.json"), content);
        QCoro::waitFor(page->_importFile());
        QCOMPARE(r.barText(), message);
        QVERIFY(!r.overlay<DangerConfirmDialog>());
        QCOMPARE(r.titles(), before);
    }

    // Copy puts the text on the clipboard; paste shows it in the dialog, whose "下一步" leads to a
    // confirmation without a source.
    void clipboardRoundTrip()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003004"));
        await(r.s.state->addItem(QStringLiteral("剪贴板里的事")));
        const QStringList backedUp = r.titles();
        SettingsScreen* page = r.openSettings();
        QCoro::waitFor(page->_export());
        QCOMPARE(r.barText(), QStringLiteral("备份已复制，粘贴到备忘录或聊天窗口即可保存"));
        QVERIFY(StorageService::inspectBackup(r.clipboard));

        await(r.s.state->addItem(QStringLiteral("多出来的事")));
        r.clipboard = QStringLiteral("\n  ") + r.clipboard + QStringLiteral("  \n");
        (void)page->_import();
        QTRY_VERIFY(r.overlay<TextEntryDialog>());
        TextEntryDialog* paste = r.overlay<TextEntryDialog>();
        QCOMPARE(paste->textField()->toPlainText(), r.clipboard);
        QCOMPARE(paste->textField()->placeholderText(), QStringLiteral("粘贴备份 JSON…"));
        paste->button(QStringLiteral("下一步"))->click();
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        QVERIFY(r.confirmationText().startsWith(QStringLiteral("备份里有 1 条待办。")));
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("导入成功，数据已恢复"));
        QCOMPARE(r.titles(), backedUp);
    }

    // "version" is not looked at: a backup with any version, or none, is confirmed and imported like any other.
    void anyVersionImportsLikeAnyOther_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addRow("newer") << QByteArray(R"("version":7,)");
        QTest::addRow("far newer") << QByteArray(R"("version":99,)");
        QTest::addRow("not a whole number") << QByteArray(R"("version":5.5,)");
        QTest::addRow("text") << QByteArray(R"("version":"6",)");
        QTest::addRow("none") << QByteArray();
    }
    void anyVersionImportsLikeAnyOther()
    {
        QFETCH(QByteArray, version);
        BackupRig r;
        r.signIn(QStringLiteral("13900003006"));
        await(r.s.state->addItem(QStringLiteral("被覆盖的")));
        SettingsScreen* page = r.openSettings();
        r.chosen =
            r.writeFile(QStringLiteral("别的版本.json"),
                        "{" + version + R"("items":[{"id":"v1","title":"别的版本的事项"}],"routines":[],"future":{}})");
        QCoro::Task<void> import = page->_importFile();
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        QVERIFY(r.confirmationText().startsWith(QStringLiteral("来自「别的版本.json」。备份里有 1 条待办。")));
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(r.barText(), QStringLiteral("导入成功，数据已恢复"));
        QCoro::waitFor(std::move(import));
        QCOMPARE(r.titles(), QStringList{QStringLiteral("别的版本的事项")});
    }

    // A large file is read off the window's thread: right after the import starts the tile says it is
    // reading and no confirmation is open yet; a second import meanwhile is ignored; then the confirmation
    // comes and the tile is back.
    void largeBackupIsInspectedWhileTheWindowAnswers()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003007"));
        SettingsScreen* page = r.openSettings();
        QString text = QStringLiteral(R"({"version":6,"routines":[],"items":[)");
        const QString note =
            QStringLiteral(R"({"id":"n%1","title":"很长的待办 %1","createdAt":"2025-03-07T09:00:00.000",)"
                           R"("updatedAt":"2025-03-07T09:00:00.000","deletedAt":null,"dirty":false})");
        for (int i = 0; i < 40000; ++i)
            text += (i ? QStringLiteral(",") : QString()) + note.arg(i);
        text += QStringLiteral("]}");

        QCoro::Task<void> import = page->_confirmAndImport(text, QStringLiteral("大备份.json"));
        QVERIFY(page->readingBackup());
        QVERIFY(!r.overlay<DangerConfirmDialog>());
        SettingsTile* tile = page->tile(QStringLiteral("导入备份"));
        QVERIFY(tile);
        QCOMPARE(tile->subtitle(), SettingsScreen::kReadingBackup);
        QCoro::waitFor(page->_confirmAndImport(text, std::nullopt)); // ignored while the first one reads
        // These waits only catch a hang: reading and writing 40,000 records under ASan on a busy runner has
        // taken over 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(!r.confirmationText().isEmpty(), 60000);
        QVERIFY(r.confirmationText().startsWith(QStringLiteral("来自「大备份.json」。备份里有 40000 条待办。")));
        QVERIFY(!page->readingBackup());
        QCOMPARE(tile->subtitle(), QStringLiteral("选择备份文件恢复（会覆盖现有数据）"));
        r.overlay<DangerConfirmDialog>()->cancelButton()->click();
        QCoro::waitFor(std::move(import));
    }

    // After the confirmation the undo snapshot and the import read and write the whole backup on pool
    // threads: the tile says so meanwhile, another import waits, and the tile is back once it is done.
    void theImportShowsItsProgress()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003008"));
        await(r.s.state->addItem(QStringLiteral("被覆盖的")));
        SettingsScreen* page = r.openSettings();
        SettingsTile* tile = page->tile(QStringLiteral("导入备份"));
        QVERIFY(tile);
        QByteArray text = R"({"routines":[],"items":[{"id":"b1","title":"备份里的"})";
        for (int i = 0; i < 40000; ++i)
            text += QStringLiteral(R"(,{"id":"n%1","title":"待办 %1","createdAt":"2025-03-07T09:00:00.000"})")
                        .arg(i)
                        .toUtf8();
        text += "]}";
        r.chosen = r.writeFile(QStringLiteral("备份.json"), text);
        QCoro::Task<void> import = page->_importFile();
        QTRY_VERIFY_WITH_TIMEOUT(!r.confirmationText().isEmpty(), 60000);

        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_VERIFY(page->readingBackup());
        QCOMPARE(tile->subtitle(), SettingsScreen::kReadingBackup);
        r.chosen = r.writeFile(QStringLiteral("另一份.json"), R"({"items":[],"routines":[]})");
        QCoro::waitFor(page->_importFile()); // ignored while the first one is imported
        QVERIFY(!r.overlay<DangerConfirmDialog>());
        QTRY_COMPARE_WITH_TIMEOUT(r.barText(), QStringLiteral("导入成功，数据已恢复"), 60000);
        QCoro::waitFor(std::move(import));
        QVERIFY(!page->readingBackup());
        QCOMPARE(tile->subtitle(), QStringLiteral("选择备份文件恢复（会覆盖现有数据）"));
        QCOMPARE(r.items().size(), 40001);
        QVERIFY(r.titles().contains(QStringLiteral("备份里的")));
        QVERIFY(!r.titles().contains(QStringLiteral("被覆盖的")));
    }

    // A backup the program wrote is imported whatever its size within what the export makes: one over the limit
    // of other files, written by the export, comes back whole.
    void ownLargeBackupImports()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003010"));
        QByteArray text = R"({"version":6,"routines":[],"items":[{"id":"b1","title":"备份里的"})";
        const QString longNote(300, u'长');
        const int notes = int(SettingsScreen::kMaxBackupSize / (longNote.size() * 3)) + 200;
        for (int i = 0; i < notes; ++i)
            text +=
                QStringLiteral(R"(,{"id":"n%1","title":"待办 %1","note":"%2","createdAt":"2025-03-07T09:00:00.000"})")
                    .arg(i)
                    .arg(longNote)
                    .toUtf8();
        text += "]}";
        QVERIFY(await(r.s.state->importBackup(QString::fromUtf8(text))));
        SettingsScreen* page = r.openSettings();
        QCoro::waitFor(page->_exportFile());
        const QString path = QDir(r.downloads).filePath(SettingsScreen::_backupFileName(clockNow().toLocal()));
        QVERIFY2(QFileInfo(path).size() > SettingsScreen::kMaxBackupSize, qPrintable(r.barText()));

        await(r.s.state->addItem(QStringLiteral("导入后会消失的事")));
        r.chosen = path;
        QCoro::Task<void> import = page->_importFile();
        QTRY_VERIFY_WITH_TIMEOUT(!r.confirmationText().isEmpty(), 60000);
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(r.barText(), QStringLiteral("导入成功，数据已恢复"), 60000);
        QCoro::waitFor(std::move(import));
        QCOMPARE(r.items().size(), notes + 1);
        QVERIFY(!r.titles().contains(QStringLiteral("导入后会消失的事")));
    }

    // A backup that cannot be made is told, whether saved, copied or taken before an import; an import without
    // its way back asks first, and then has no undo.
    void backupFailuresAreShown()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003011"));
        await(r.s.state->addItem(QStringLiteral("留着")));
        SettingsScreen* page = r.openSettings();
        r.s.failing.failingReads.insert(QStringLiteral("u:") + r.h.auth.currentUser()->id +
                                        QStringLiteral(":life_goals_v1"));

        QCoro::waitFor(page->_exportFile());
        QVERIFY(r.barText().startsWith(QStringLiteral("导出没有成功")));
        QVERIFY(QDir(r.downloads).isEmpty());
        r.clearBar();
        r.clipboard = QStringLiteral("原来的剪贴板");
        QCoro::waitFor(page->_export());
        QVERIFY2(r.barText().startsWith(QStringLiteral("复制备份没有成功")), qPrintable(r.barText()));
        QCOMPARE(r.clipboard, QStringLiteral("原来的剪贴板"));

        const QString backup = QStringLiteral(R"({"items":[{"id":"b1","title":"备份里的"}],"routines":[]})");
        for (const bool goOn : {false, true}) {
            r.clearBar();
            QCoro::Task<void> import = page->_confirmAndImport(backup, std::nullopt);
            QTRY_VERIFY(!r.confirmationText().isEmpty());
            r.overlay<DangerConfirmDialog>()->confirmButton()->click();
            QTRY_VERIFY(r.barText().startsWith(QStringLiteral("导入前没能先备份现有数据")));
            QTRY_VERIFY(r.overlay<DangerConfirmDialog>() &&
                        r.overlay<DangerConfirmDialog>()->confirmButton()->text() == QStringLiteral("仍然导入"));
            DangerConfirmDialog* ask = r.overlay<DangerConfirmDialog>();
            QCOMPARE(r.titles(), QStringList{QStringLiteral("留着")});
            if (goOn)
                ask->confirmButton()->click();
            else
                ask->cancelButton()->click();
            QCoro::waitFor(std::move(import));
            QVERIFY(!page->readingBackup());
        }
        QTRY_COMPARE(r.barText(), QStringLiteral("导入成功，数据已恢复"));
        QCOMPARE(r.barAction(), QString());
        QCOMPARE(r.titles(), QStringList{QStringLiteral("备份里的")});
    }

    // An account kept from before the program bounded what it holds may hold more than an import takes back:
    // its undo would lose the difference, so the import says so and asks, as when no backup could be made first.
    void anAccountPastWhatTheProgramHoldsIsAskedBeforeAnImport()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003014"));
        const QString title(RecordLimits::kTitleChars + 1, u'长');
        AppStateTestAccess::items(*r.s.state).append(Item(QStringLiteral("long"), title, clockNow(), clockNow()));
        await(r.s.storage->saveItems(r.s.state->items()));
        SettingsScreen* page = r.openSettings();
        const QString backup = QStringLiteral(R"({"items":[{"id":"b1","title":"备份里的"}],"routines":[]})");
        QCoro::Task<void> import = page->_confirmAndImport(backup, std::nullopt);
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_COMPARE(r.barText(),
                     QStringLiteral("导入前没能先备份现有数据，现有数据里有 1 条记录超出本机能保存的范围"));
        QTRY_VERIFY(r.overlay<DangerConfirmDialog>() &&
                    r.overlay<DangerConfirmDialog>()->confirmButton()->text() == QStringLiteral("仍然导入"));
        r.overlay<DangerConfirmDialog>()->cancelButton()->click();
        QCoro::waitFor(std::move(import));
        QCOMPARE(r.titles(), QStringList{title});
    }

    // A disk that fills during the import is named in the bar, not taken for a file that is no backup, and the
    // account's data stays as it was: the stored item list and the sync cursor.
    void aFullDiskIsToldAndTheDataStays()
    {
        BackupRig r;
        r.signIn(QStringLiteral("13900003012"));
        await(r.s.state->addItem(QStringLiteral("未同步的事")));
        const QStringList before = r.titles();
        r.s.storage->saveLastSyncCursor(42);
        SettingsScreen* page = r.openSettings();
        const QString backup = longItemsBackup();
        leavePrefsRoomFor(QStringLiteral(":memory:"), 2);

        QCoro::Task<void> import = page->_confirmAndImport(backup, std::nullopt);
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QCoro::waitFor(std::move(import));
        QCOMPARE(r.barText(), QStringLiteral("导入没有成功，现有数据没有改动（写入偏好失败：磁盘空间已满）"));
        QCOMPARE(r.titles(), before);
        QCOMPARE(titlesOf(r.s.storedItems()), QStringList{QStringLiteral("未同步的事")});
        QCOMPARE(r.s.storage->loadLastSyncCursor(), std::optional<qint64>(42));
    }

    // Signed out during the import: it landed for the account that left, whose window is gone, so the bar
    // offers no undo (which would fail with the account changed). The sign-out either gave up waiting while the
    // import was still setting its reminders, or waits for it and leaves once it ends.
    void aSignOutDuringTheImportOffersNoUndo_data()
    {
        QTest::addColumn<bool>("outwaited");
        QTest::addRow("the sign-out gave up waiting") << true;
        QTest::addRow("the sign-out waits for the import") << false;
    }
    void aSignOutDuringTheImportOffersNoUndo()
    {
        QFETCH(bool, outwaited);
        BackupRig r;
        r.signIn(QStringLiteral("13900003013"));
        SettingsScreen* page = r.openSettings();
        if (outwaited)
            AppStateTestAccess::setImportWaitBound(*r.s.state, std::chrono::milliseconds(100));
        const QString backup = longItemsBackup();
        // The import's last step waits until the sign-out has come.
        auto let = std::make_shared<QPromise<void>>();
        let->start();
        bool held = false;
        r.s.state->onRemindersRebuilt = [&held, state = r.s.state.get(), let]() -> QCoro::Task<void> {
            if (held || !state->importing())
                co_return;
            held = true;
            QFuture<void> go = let->future();
            co_await go;
        };

        QCoro::Task<void> import = page->_confirmAndImport(backup, std::nullopt);
        QTRY_VERIFY(!r.confirmationText().isEmpty());
        r.overlay<DangerConfirmDialog>()->confirmButton()->click();
        QTRY_VERIFY(held);
        QCoro::Task<> signingOut = r.h.auth.signOut();
        if (outwaited)
            QTRY_COMPARE(r.s.state->dataOwner(), AppState::localOwner);
        else
            QTRY_VERIFY(r.s.state->ownerChangeWaiting());
        let->finish();
        QCoro::waitFor(std::move(signingOut));
        QCoro::waitFor(std::move(import));
        QCOMPARE(r.barText(), QStringLiteral("导入成功，数据已恢复"));
        QCOMPARE(r.barAction(), QString());
        QTRY_COMPARE(r.s.state->dataOwner(), AppState::localOwner);
        QVERIFY(r.items().isEmpty());
    }

    // A pasted text over the limit is refused before anything is parsed.
    void pastedTextTooLong()
    {
        BackupRig r;
        SettingsScreen* page = r.openSettings();
        QCoro::waitFor(page->_confirmAndImport(QString(SettingsScreen::kMaxBackupSize + 1, u' '), std::nullopt));
        QCOMPARE(r.barText(), SettingsScreen::kNotABackup);
        QVERIFY(!r.overlay<DangerConfirmDialog>());
    }
};

PLINDO_TEST(SettingsBackupTest)
#include "tst_settings_backup.moc"
