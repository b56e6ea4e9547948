/*
 * Drives the update dialog and its download controller with clicks, key presses and scripted
 * download results, then checks texts, buttons and install counts. For each test, init builds a
 * fresh window, fake operations, preferences and controller; entryUpdateDialog supplies the offer
 * and open shows it in that window. The fake's progress, failWith and finish then move the
 * download on, and the controller carries the result to the dialog or, once in the background, to
 * an install question. That question reaches the window through the screen hooks, so they must be
 * set before a download finishes.
 */
#include "fake_update_operations.h"
#include "fakes/memory_prefs_store.h"
#include "kit/pages/feedback_bar.h"
#include "kit/sheets/choice_dialog.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "update/update_dialog.h"
#include "update/update_download_controller.h"
#include "utils/app_lifecycle.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The defaults make an optional update. Passing minSupported equal to build, as in (71, 71), makes
// a forced one, because the running build is then below the minimum.
UpdateInfo entryUpdateDialog(qint64 build = 71, qint64 minSupported = 0)
{
    UpdateInfo info;
    info.version = QStringLiteral("1.19.0");
    info.build = build;
    info.minSupportedBuild = minSupported;
    info.notes = QStringLiteral("· 新增番茄钟统计\n· 修复若干问题");
    info.url = QStringLiteral("https://dl.example.com/norvane-1.19.0.zip");
    info.sha256 = QStringLiteral("ab12");
    // 25,465,824 bytes; divided by 1,048,576 that is about 24.29, which the dialog is expected to
    // show as 24.3 MB.
    info.size = 24 * 1048576 + 300000;
    return info;
}

QStringList barTexts(QWidget* window)
{
    QStringList texts;
    for (FeedbackBar* bar : window->findChildren<FeedbackBar*>()) {
        // A closed bar can still be a child of the window, so it is filtered out here and a text
        // in the result belongs to a bar that is still open.
        if (!bar->isClosed())
            texts.append(bar->messageText());
    }
    return texts;
}

} // namespace

class TstUpdateDialog final : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FakeUpdateOperations> m_ops;
    std::unique_ptr<MemoryPrefsStore> m_prefs;
    // Declared last so that it is destroyed first: it is built on the operations and the
    // preferences above and must not outlive them.
    std::unique_ptr<UpdateDownloadController> m_controller;

    // Looks the dialog up among the window's children instead of using the call's result. The
    // result is null if no dialog was shown, and an older dialog still attached to the window
    // could be found in place of the new one.
    UpdateDialog* open(const UpdateInfo& info)
    {
        (void)showUpdateDialog(m_window.get(), info, m_controller.get());
        return m_window->findChild<UpdateDialog*>();
    }
    void pressOutside(QWidget* dialog)
    {
        // The point is in the dialog widget's own coordinates, so this counts as outside only
        // while that widget extends beyond the panel it draws, up to its top left corner.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    }

private slots:
    void init()
    {
        motion::setReduceMotion(true);
        // The lifecycle object is shared by the whole process, so a state left by an earlier test
        // is replaced before the controller is built.
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
        m_ops = std::make_unique<FakeUpdateOperations>();
        m_prefs = std::make_unique<MemoryPrefsStore>();
        m_controller = std::make_unique<UpdateDownloadController>(m_ops->operations(), *m_prefs);
        m_controller->setExit([] {});
        UpdateDownloadController::ScreenHooks hooks;
        // The hooks read m_window when they are called, not when they are set. Once cleanup has
        // reset the window, this one answers false and no question is put on a deleted widget.
        hooks.hasCurrentScreen = [this] { return m_window != nullptr; };
        hooks.confirmInstall = [this](const UpdateInfo& info) { return confirmBackgroundInstall(m_window.get(), info); };
        m_controller->setScreenHooks(std::move(hooks));
    }
    void cleanup()
    {
        // The window goes first, taking its dialogs with it while the controller they were given
        // still exists. The fakes stay until the next init replaces them, by which time the
        // controller is gone.
        m_window.reset();
        m_controller.reset();
    }

    void offerDownloadAndProgress()
    {
        UpdateDialog* dialog = open(entryUpdateDialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->buttonTexts(), (QStringList{QStringLiteral("暂不更新"), QStringLiteral("立即更新")}));
        const QStringList labels = [&] {
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts.append(label->text());
            return texts;
        }();
        QVERIFY(labels.contains(QStringLiteral("发现新版本 v1.19.0")));
        QVERIFY(labels.contains(QStringLiteral("当前 v1.18.0 → 新版 v1.19.0 · 24.3 MB")));
        QVERIFY(labels.contains(entryUpdateDialog().notes));

        dialog->button(QStringLiteral("立即更新"))->click();
        QCOMPARE(m_ops->downloads, 1);
        QCOMPARE(dialog->buttonTexts(), QStringList{QStringLiteral("后台更新")});
        QCOMPARE(dialog->statusText(), QStringLiteral("正在下载 0%"));
        QVERIFY(dialog->progressBar()->isVisible());
        // The bar has no value before the first progress report, although the status text already
        // reads 0%. The report of 1 out of 2 below gives it 0.5.
        QVERIFY(!dialog->progressBar()->value().has_value());
        // Nothing closes it while it downloads.
        pressOutside(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isFinished());

        m_ops->progress(1, 2);
        QCOMPARE(dialog->statusText(), QStringLiteral("正在下载 50%"));
        QCOMPARE(dialog->progressBar()->value(), std::optional<double>(0.5));

        // Finished with the dialog watching: installs without asking, then closes itself.
        m_ops->finish();
        // Compared without waiting, so the install must have been started by the time finish()
        // returns.
        QCOMPARE(m_ops->installs, 1);
        QCOMPARE(dialog->statusText(), QStringLiteral("即将重启应用完成更新。"));
        QVERIFY(m_window->findChild<ChoiceDialog*>() == nullptr);
        // The order of the two conditions matters: once the dialog has been deleted, findChild
        // gives null and the stale dialog pointer is not touched.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<UpdateDialog*>() == nullptr || dialog->isFinished(), 3000);
    }

    void declinedAndFailedStates()
    {
        UpdateDialog* dialog = open(entryUpdateDialog());
        dialog->button(QStringLiteral("立即更新"))->click();
        m_ops->failWith(QStringLiteral("下载失败（HTTP 500）"), false);
        QCOMPARE(dialog->errorText(), QStringLiteral("下载失败（HTTP 500）"));
        QCOMPARE(dialog->buttonTexts(), (QStringList{QStringLiteral("暂不更新"), QStringLiteral("重试")}));
        dialog->button(QStringLiteral("重试"))->click();
        // The retry must start a second download, not just clear the message, hence 2 and an empty
        // error text.
        QCOMPARE(m_ops->downloads, 2);
        QVERIFY(dialog->errorText().isEmpty());
        dialog->button(QStringLiteral("后台更新"))->click();
        QVERIFY(dialog->isFinished());
        QVERIFY(m_controller->backgrounded());
        QVERIFY(barTexts(m_window.get()).contains(QStringLiteral("已转后台下载 v1.19.0，完成后会提示安装")));

        // In front after "后台更新": asked; "稍后" leaves the package ready.
        m_ops->finish();
        auto* question = m_window->findChild<ChoiceDialog*>();
        QVERIFY(question);
        QVERIFY(question->button(QStringLiteral("稍后")) && question->button(QStringLiteral("立即安装")));
        question->button(QStringLiteral("稍后"))->click();
        // Polled because the answer may need the event loop to reach the controller. The install
        // count is read after that, when a wrongly started install would have had its chance to
        // show.
        QTRY_COMPARE(m_controller->phase(), UpdateDownloadPhase::ready);
        QCOMPARE(m_ops->installs, 0);

        // Opening the dialog again for the ready package installs at once.
        UpdateDialog* again = open(entryUpdateDialog());
        // No further finish() is called and the count was 0 before, so this one install comes from
        // reopening the dialog for the same build.
        QTRY_COMPARE(m_ops->installs, 1);
        QCOMPARE(again->statusText(), QStringLiteral("即将重启应用完成更新。"));
    }

    void forcedUpdateCannotBeSkipped()
    {
        UpdateDialog* dialog = open(entryUpdateDialog(71, 71));
        QVERIFY(dialog->forced());
        QCOMPARE(dialog->buttonTexts(), QStringList{QStringLiteral("立即更新")});
        bool noteShown = false;
        // findChildren also returns hidden labels, so the text alone would not prove that the user
        // sees the note.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            noteShown |= label->text() == QStringLiteral("当前版本过旧，需更新后才能继续使用。") && label->isVisible();
        QVERIFY(noteShown);
        pressOutside(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isFinished());

        // Its background question offers only "立即安装".
        m_controller->moveToBackground();
        (void)m_controller->start(entryUpdateDialog(71, 71), true);
        // With the controller in the background, finishing brings up the question instead of
        // installing; the count is still 0 until its button is clicked.
        m_ops->finish();
        auto* question = m_window->findChild<ChoiceDialog*>();
        QVERIFY(question);
        QVERIFY(!question->button(QStringLiteral("稍后")));
        QVERIFY(question->button(QStringLiteral("立即安装")));
        // Neither a tap outside nor Esc closes it: only its button answers.
        pressOutside(question);
        QTest::keyClick(question, Qt::Key_Escape);
        QVERIFY(!question->isFinished());
        QCOMPARE(m_ops->installs, 0);
        question->button(QStringLiteral("立即安装"))->click();
        QTRY_COMPARE(m_ops->installs, 1);
    }

    // An ordinary update's question closes on a tap outside, which answers "later".
    void backgroundQuestionClosedOutsideIsLater()
    {
        // No dialog is opened in this test: moving to the background before the start is enough to
        // make the finished download ask.
        m_controller->moveToBackground();
        (void)m_controller->start(entryUpdateDialog(), true);
        m_ops->finish();
        auto* question = m_window->findChild<ChoiceDialog*>();
        QVERIFY(question && question->dismissible());
        pressOutside(question);
        QVERIFY(question->isFinished());
        QTRY_COMPARE(m_controller->phase(), UpdateDownloadPhase::ready);
        QCOMPARE(m_ops->installs, 0);
    }

    // The notes take the height of their text up to 200 px; only longer notes scroll.
    void notesAreAsTallAsTheirText_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("lines");
        QTest::addRow("wide, three lines") << 900 << 3;
        QTest::addRow("narrow, three lines") << 320 << 3;
        // A count of 1 selects the long sentence in the test body, which has to wrap at this
        // width. A height worked out from line breaks alone would be too small for it.
        QTest::addRow("narrow, long line wraps") << 320 << 1;
        QTest::addRow("thirty lines") << 900 << 30;
    }
    void notesAreAsTallAsTheirText()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, lines);
        // Resized before the dialog opens, so that its first layout already uses the width of this
        // row.
        m_window->resize(windowWidth, 700);
        UpdateInfo info = entryUpdateDialog();
        QStringList notes;
        for (int i = 0; i < lines; ++i)
            notes.append(lines == 1 ? QStringLiteral("· 新增番茄钟统计，专注记录可以按周、按月查看并导出给同事一起复盘")
                                    : QStringLiteral("· 第 %1 条改进").arg(i + 1));
        info.notes = notes.join(u'\n');
        UpdateDialog* dialog = open(info);
        // Lets pending layout and resize events run; the viewport width and the scroll area's
        // height are read right after.
        QCoreApplication::processEvents();
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("updateNotes"));
        QVERIFY(scroll && scroll->widget());
        // The height the text needs at the width it really has, wrapped rows included. For short
        // notes the scroll area must match it exactly, with nothing left to scroll.
        const int textHeight = scroll->widget()->heightForWidth(scroll->viewport()->width());
        // Separates the rows that fit from the one that is capped. A new row with fewer than 30
        // lines must therefore need no more than 200 px.
        if (lines < 30) {
            QVERIFY2(!scroll->verticalScrollBar()->isVisible(), qPrintable(QString::number(scroll->height())));
            QCOMPARE(scroll->height(), textHeight);
        } else {
            QCOMPARE(scroll->height(), 200);
            QVERIFY(scroll->verticalScrollBar()->isVisible());
        }
    }

    void dialogOfAnotherBuildShowsTheOffer()
    {
        (void)m_controller->start(entryUpdateDialog(72));
        // Leaves the controller with a failure that belongs to build 72. The dialog for build 71
        // must not take it over: it shows no error and offers a first download, not a retry.
        m_ops->failWith(QStringLiteral("下载失败（HTTP 500）"), false);
        UpdateDialog* dialog = open(entryUpdateDialog(71));
        QVERIFY(dialog->errorText().isEmpty());
        QCOMPARE(dialog->buttonTexts(), (QStringList{QStringLiteral("暂不更新"), QStringLiteral("立即更新")}));
        dialog->button(QStringLiteral("暂不更新"))->click();
        QVERIFY(dialog->isFinished());
    }
};

PLINDO_TEST(TstUpdateDialog)
#include "tst_update_dialog.moc"
