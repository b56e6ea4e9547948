/*
 * Tests the sheet that shares the app as a poster with a QR code. A rig gives each test its own
 * home folders, clock and clipboard, opens the sheet in a window and undoes the global settings
 * afterwards. Saving runs asynchronously: a click makes the sheet busy, a PNG named after the
 * clock appears in Downloads or Documents, and a feedback bar names its path. The tests follow
 * that path through to the file, including a repeated press, a missing folder and a sheet closed
 * midway.
 */
#include "config/app_config.h"
#include "fake_clock.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/app_sheet.h"
#include "settings/qr_code.h"
#include "settings/share_app_sheet.h"
#include "settings/share_card.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "utils/error_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// processEvents() alone does not carry out deleteLater() requests when no event loop is running,
// so they are sent explicitly. Several rounds are made because one deletion or event can post
// another.
void settleEvents()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window with the share sheet open, a home of its own whose desktop names the Downloads folder (or
// not), the fake clock and a clipboard of the test's.
struct ShareRig {
    // Declared first because the folder paths below are built from it, and so that the folder is
    // removed after the other members are gone.
    QTemporaryDir root;
    QString downloads = root.filePath(QStringLiteral("下载"));
    QString documents = root.filePath(QStringLiteral("文档"));
    FakeClock clock{FakeClock::at(2025, 3, 10, 21, 15)};
    QString clipboard;
    std::unique_ptr<QWidget> window;
    // Member initialisers run before the constructor body, so the real values are captured before
    // the body replaces them.
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    // Prepares the environment, folders and clipboard before the sheet opens, so that nothing in
    // it sees the user's own. With false, the desktop settings name a Downloads folder that does
    // not exist.
    explicit ShareRig(bool withDownloads = true)
    {
        motion::setReduceMotion(true);
        setErrorTextProvider([](const std::exception_ptr& e) { return friendlyError(e); });
        qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        QDir().mkpath(root.filePath(QStringLiteral("config")));
        QDir().mkpath(documents);
        // On Linux, QStandardPaths looks up these folders in user-dirs.dirs below XDG_CONFIG_HOME,
        // so writing the file steers where the poster is saved.
        QByteArray dirs = "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n";
        if (withDownloads) {
            QDir().mkpath(downloads);
            dirs += "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n";
        } else {
            // The folder is named but never created, which is the case that must lead to
            // Documents.
            dirs += "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(root.filePath(QStringLiteral("gone"))) + "\"\n";
        }
        QFile file(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (file.open(QIODevice::WriteOnly))
            file.write(dirs);
        file.close();
        // Both functions capture this rig, so they must be removed before it dies. This is also a
        // reason why it cannot be copied.
        ClipboardText::install([this] { return clipboard; }, [this](const QString& text) { clipboard = text; });
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        window->show();
        (void)showShareAppSheet(window.get());
        settleEvents();
    }
    ~ShareRig()
    {
        // The window goes first and its deferred deletions run while the clipboard, environment
        // and error texts are still in place. Only then are the globals put back.
        window.reset();
        settleEvents();
        ClipboardText::install(nullptr, nullptr);
        qputenv("HOME", savedHome);
        // qgetenv() gives an empty value for an unset variable, so empty is restored by unsetting
        // it.
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        setErrorTextProvider({});
    }
    ShareRig(const ShareRig&) = delete;
    ShareRig& operator=(const ShareRig&) = delete;

    ShareAppSheetBody* sheet() const { return window->findChild<ShareAppSheetBody*>(); }
    QString barText() const
    {
        FeedbackBar* bar = FeedbackHost::of(window.get())->currentBar();
        return bar && !bar->isClosed() ? bar->messageText() : QString();
    }
    static QStringList pngs(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    // Builds the file name from the fake clock's current milliseconds. Take it before saving and
    // after any advance of the clock, or it will not match the file.
    QString expectedName() const
    {
        return QStringLiteral("分享推荐_") + QString::number(clock.now().toMSecsSinceEpoch()) + QStringLiteral(".png");
    }
    // Waits until the sheet is idle or gone, for at most ten seconds. On a timeout the macro
    // returns from this helper only, so the calling test goes on to its own checks.
    void saveAndWait() const
    {
        // The guarded pointer becomes null if the sheet is deleted during the wait, so the
        // condition never touches a dead object.
        QPointer<ShareAppSheetBody> body = sheet();
        body->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!body || !body->busy(), 10000);
        settleEvents();
    }
};

} // namespace

class ShareAppSheetTest final : public QObject {
    Q_OBJECT

private slots:
    // The poster lands in Downloads as one PNG 900 px wide whose code reads the site's address.
    void savedPosterCarriesTheSiteCode()
    {
        ShareRig r;
        ShareAppSheetBody* body = r.sheet();
        QVERIFY(body);
        QCOMPARE(ShareAppSheetBody::siteAddress(), AppConfig::serviceBaseUrl() + u'/');
        const QrMatrix& matrix = *body->card()->qrCode()->matrix();
        QCOMPARE(matrix.version, QrMatrix::encode(ShareAppSheetBody::siteAddress())->version);
        QCOMPARE(body->card()->findChild<QLabel*>(QStringLiteral("siteLine"))->text(),
                 QStringLiteral("官网 ") + AppConfig::officialSiteShort());
        QCOMPARE(body->card()->findChild<QLabel*>(QStringLiteral("downloadLine"))->text(),
                 QStringLiteral("下载 ") + AppConfig::officialSiteShort() + QStringLiteral("/dl"));

        const QString name = r.expectedName();
        r.saveAndWait();
        QCOMPARE(ShareRig::pngs(r.downloads), QStringList{name});
        // The message shows the path with the platform's separators, so the expected text needs
        // them too.
        const QString path = QDir::toNativeSeparators(QDir(r.downloads).filePath(name));
        QCOMPARE(r.barText(), QStringLiteral("二维码海报已保存到：") + path);
        const QImage poster(path);
        QCOMPARE(poster.width(), 900);
        QVERIFY(r.sheet()->saveButton()->isEnabled());

        // An outside reader decodes the finished picture, which proves that the code survives
        // drawing and saving. The zbarimg program must be installed, or the wait below fails. Its
        // output ends in a newline, hence the trim.
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        QVERIFY(zbar.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), ShareAppSheetBody::siteAddress());
    }

    // Checks that both buttons are disabled while a save runs, then calls the save routine
    // directly, since a disabled button would ignore a click. One file must result, and a later
    // save must still work.
    void aSecondPressWhileSavingWritesNothingMore()
    {
        ShareRig r;
        QPointer<ShareAppSheetBody> body = r.sheet();
        body->saveButton()->click();
        QVERIFY(body->busy());
        QVERIFY(!body->saveButton()->isEnabled());
        QVERIFY(!body->copyButton()->isEnabled());
        (void)body->_share();
        QTRY_VERIFY_WITH_TIMEOUT(!body->busy(), 10000);
        QCOMPARE(ShareRig::pngs(r.downloads).size(), 1);

        // A second later a second file, its name a thousand milliseconds on.
        r.clock.advanceSecs(1);
        const QString second = r.expectedName();
        r.saveAndWait();
        const QStringList files = ShareRig::pngs(r.downloads);
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(second));
    }

    void withoutDownloadsThePosterGoesToDocuments()
    {
        ShareRig r(false);
        const QString name = r.expectedName();
        r.saveAndWait();
        QCOMPARE(ShareRig::pngs(r.documents), QStringList{name});
        // Only the end of the message is compared, so this test depends on the path and not on the
        // wording before it.
        QVERIFY(r.barText().endsWith(QDir::toNativeSeparators(QDir(r.documents).filePath(name))));
    }

    void closingWhileWritingStillWritesButShowsNoBar()
    {
        ShareRig r;
        // Clears any bar already showing, so that the empty text at the end can only mean that the
        // save added none.
        FeedbackHost::of(r.window.get())->hideCurrent();
        r.sheet()->saveButton()->click();
        // Dismissed straight after the click, before the test lets further events run, so the save
        // is still under way.
        qobject_cast<AppSheet*>(r.window->findChild<AppSheet*>())->dismiss();
        settleEvents();
        QTRY_COMPARE_WITH_TIMEOUT(ShareRig::pngs(r.downloads).size(), 1, 10000);
        // The file can appear before the save has finished its remaining work, so a late bar gets
        // its chance to show before the check.
        settleEvents();
        QCOMPARE(r.barText(), QString());
    }

    void copyPutsTheSiteOnTheClipboard()
    {
        ShareRig r;
        // The text goes through the clipboard functions installed by the rig and ends up in its
        // string, leaving the desktop clipboard alone.
        r.sheet()->copyButton()->click();
        QCOMPARE(r.clipboard, ShareAppSheetBody::siteAddress());
        QCOMPARE(r.barText(), QStringLiteral("官网链接已复制，发给朋友吧"));
    }
};

PLINDO_TEST(ShareAppSheetTest)
#include "tst_share_app_sheet.moc"
