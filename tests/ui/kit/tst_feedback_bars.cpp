/*
 * Drives the feedback bars in a shown window with fake timers in place of real ones, so that
 * lifetimes are checked to the millisecond without waiting. The show functions are given the page,
 * and the tests read the result back from the window's FeedbackHost through current(). The fake
 * timers must be in place before a bar opens, and time then moves only through advance(). Besides
 * lifetimes, the tests cover buttons, replacement by a newer bar, message texts, colours and
 * placement. A pending count of zero after a bar closes shows that it left no timer behind.
 */
#include "fake_ui_timers.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_host.h"
#include "kit/pages/undo_snackbar.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

class TstFeedbackBars : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    // Owned by the window as its child, so it needs no delete of its own; a test that deletes it
    // earlier sets this to null.
    QWidget* m_page = nullptr;
    std::unique_ptr<FakeUiTimers> m_timers;

    // Null once no bar is open, which is how the tests tell that one has closed. It is looked up
    // anew each time because a newer bar replaces the older one.
    FeedbackBar* current() const { return FeedbackHost::of(m_window.get())->currentBar(); }
    // Time passes; then lets deferred deletes run.
    void advance(int ms)
    {
        m_timers->advance(ms);
        // Deferred deletes normally wait for control to return to an event loop, which doesn't
        // happen inside a test method, so they are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        motion::setReduceMotion(true);
        m_timers = std::make_unique<FakeUiTimers>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_page = new QWidget(m_window.get());
        m_window->show();
    }
    void cleanup()
    {
        // The window goes first, so a bar still open is destroyed while the fake timers it was
        // started on exist.
        m_window.reset();
        m_timers.reset();
    }

    void durations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lifetimeMs");
        QTest::addRow("success") << "success" << 2000;
        QTest::addRow("success with label but no callback") << "successLabelOnly" << 4000;
        QTest::addRow("info default") << "info" << 3000;
        QTest::addRow("info custom") << "info1500" << 1500;
        QTest::addRow("warning") << "warning" << 4000;
        QTest::addRow("error") << "error" << 5000;
        // A working action makes the bar close 300 ms after its duration, so 4000 becomes 4300. A
        // label without a callback stays at 4000, and a secondary action alone adds nothing to the
        // 3000 below.
        QTest::addRow("success with action") << "successAction" << 4300;
        QTest::addRow("info with secondary only") << "infoSecondary" << 3000;
    }
    void durations()
    {
        QFETCH(QString, kind);
        QFETCH(int, lifetimeMs);
        if (kind == "success")
            showSuccessBar(m_page, QStringLiteral("已保存"));
        else if (kind == "successLabelOnly")
            showSuccessBar(m_page, QStringLiteral("已保存"), QStringLiteral("查看"));
        else if (kind == "info")
            showInfoBar(m_page, QStringLiteral("提示"));
        else if (kind == "info1500")
            showInfoBar(m_page, QStringLiteral("提示"), {.durationMs = 1500});
        else if (kind == "warning")
            showWarningBar(m_page, QStringLiteral("注意"));
        else if (kind == "error")
            showErrorBar(m_page, QStringLiteral("失败了"));
        else if (kind == "successAction")
            showSuccessBar(m_page, QStringLiteral("已完成"), QStringLiteral("查看"), [] {});
        else if (kind == "infoSecondary")
            showInfoBar(m_page, QStringLiteral("提示"),
                        {.secondaryActionLabel = QStringLiteral("详情"), .onSecondaryAction = [] {}});
        QVERIFY(current());
        // Pins the lifetime from both sides: a 2000 ms bar must still be there at 1999 and be gone
        // at 2000.
        advance(lifetimeMs - 1);
        QVERIFY2(current(), "closed too early");
        advance(1);
        QVERIFY2(!current(), "still open");
        QCOMPARE(m_timers->pendingCount(), 0); // every timer of the bar is gone with it
    }

    void actionsShownOnlyWithLabelAndCallback()
    {
        showSuccessBar(m_page, QStringLiteral("已保存"), QStringLiteral("查看"));
        QVERIFY(!current()->actionButton());
        QVERIFY(!current()->closeButton());
        QVERIFY(!current()->persists());
        int calls = 0;
        // Same message and label as above; the callback alone brings the action button, the close
        // button and persists().
        showSuccessBar(m_page, QStringLiteral("已保存"), QStringLiteral("查看"), [&calls] { ++calls; });
        QVERIFY(current()->persists());
        QCOMPARE(current()->actionButton()->text(), QStringLiteral("查看"));
        QVERIFY(current()->closeButton());
        current()->actionButton()->click();
        QCOMPARE(calls, 1);
        QVERIFY(!current());
        QCOMPARE(m_timers->pendingCount(), 0);
        // An empty callback counts the same as none, and the secondary button follows the same
        // rule.
        showInfoBar(m_page, QStringLiteral("提示"), {.actionLabel = QStringLiteral("好"), .onAction = {}});
        QVERIFY(!current()->actionButton());
        showInfoBar(m_page, QStringLiteral("提示"), {.secondaryActionLabel = QStringLiteral("详情")});
        QVERIFY(!current()->secondaryButton());
    }

    void secondaryClosesFirstThenCalls()
    {
        bool barWasClosed = false;
        // The callback itself looks for the bar, so the flag turns true only if the bar was closed
        // before the call.
        showInfoBar(
            m_page, QStringLiteral("有新版本"),
            {.secondaryActionLabel = QStringLiteral("详情"), .onSecondaryAction = [&] { barWasClosed = !current(); }});
        QVERIFY(!current()->closeButton());
        current()->secondaryButton()->click();
        QVERIFY(barWasClosed);
        QCOMPARE(m_timers->pendingCount(), 0);
    }

    void closeIconClosesWithoutAction()
    {
        int calls = 0;
        showSuccessBar(m_page, QStringLiteral("已完成"), QStringLiteral("查看"), [&calls] { ++calls; });
        current()->closeButton()->click();
        QVERIFY(!current());
        QCOMPARE(calls, 0);
        QCOMPARE(m_timers->pendingCount(), 0);
    }

    void oneBarAtATime()
    {
        showInfoBar(m_page, QStringLiteral("第一条"), {.actionLabel = QStringLiteral("好"), .onAction = [] {}});
        // A QPointer, because the next bar may cause this one to be deleted, and it then reads as
        // null instead of dangling.
        QPointer<FeedbackBar> first = current();
        QCOMPARE(m_timers->pendingCount(), 1); // its close timer at duration + 300 ms
        showWarningBar(m_page, QStringLiteral("第二条"));
        QVERIFY(first.isNull() || first->isClosed());
        QCOMPARE(current()->messageText(), QStringLiteral("第二条"));
        QCOMPARE(m_timers->pendingCount(), 1); // only the warning's own timeout is left
        // A closed bar stays a child of the window until its deferred delete runs, so the count
        // below would otherwise include it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_window->findChildren<FeedbackBar*>().size(), 1);
    }

    void errorBarText()
    {
        showErrorBar(m_page, QStringLiteral("注册没有成功"));
        QCOMPARE(current()->messageText(), QStringLiteral("注册没有成功"));
        QVERIFY(!current()->actionButton());
        // The provider is shared by all error bars: its text is joined to the message with a
        // Chinese comma. An error without a retry callback still gets no action button.
        setErrorTextProvider([](const std::exception_ptr&) { return QStringLiteral("服务器响应有点慢，请稍后再试"); });
        showErrorBar(m_page, QStringLiteral("注册没有成功"), std::make_exception_ptr(std::runtime_error("timeout")));
        QCOMPARE(current()->messageText(), QStringLiteral("注册没有成功，服务器响应有点慢，请稍后再试"));
        QVERIFY(!current()->actionButton());
        // Clears the shared provider so that it can't reach later tests, and lets the next bar
        // show the built-in fallback text.
        setErrorTextProvider({});
        int retries = 0;
        showErrorBar(m_page, QStringLiteral("同步失败"), std::make_exception_ptr(std::runtime_error("x")),
                     [&retries] { ++retries; });
        QCOMPARE(current()->messageText(), QStringLiteral("同步失败，出了点小问题，请稍后再试"));
        QCOMPARE(current()->actionButton()->text(), QStringLiteral("重试"));
        current()->actionButton()->click();
        QCOMPARE(retries, 1);
    }

    void longMessagesWrapWhole()
    {
        showInfoBar(m_page, QStringLiteral("短消息"));
        // The height of a short message is the yardstick: twelve joined sentences must take more
        // than twice as much, yet stay inside the window.
        const int shortHeight = current()->height();
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("这是一条很长的提示，需要换行显示完整。");
        showInfoBar(m_page, text);
        QCOMPARE(current()->messageText(), text);
        QVERIFY(current()->height() > shortHeight * 2);
        QVERIFY(current()->geometry().bottom() < m_window->height());
        QVERIFY(current()->width() <= m_window->width());
    }

    void coloursFollowTheTheme()
    {
        const AppThemeData& t = currentTheme();
        showSuccessBar(m_page, QStringLiteral("好"));
        QCOMPARE(current()->request().background, t.semantic->successContainer);
        QCOMPARE(current()->request().textColor, t.semantic->onSuccessContainer);
        QCOMPARE(current()->request().iconColor, t.semantic->success);
        showErrorBar(m_page, QStringLiteral("坏"));
        QCOMPARE(current()->request().background, t.scheme.errorContainer);
        QCOMPARE(current()->request().iconColor, t.scheme.error);
    }

    void undoBar()
    {
        int undone = 0;
        showDeleteUndoSnackBar(m_page, QStringLiteral("已删除“买菜”"), [&undone] { ++undone; });
        QCOMPARE(current()->messageText(), QStringLiteral("已删除“买菜”，可在回收站找回"));
        QCOMPARE(current()->actionButton()->text(), QStringLiteral("撤销"));
        // The undo action brings the same extra 300 ms, so the bar is still open at 10299 and
        // closes at 10300.
        advance(10299);
        QVERIFY(current());
        advance(1);
        QVERIFY(!current());
        showDeleteUndoSnackBar(m_page, QStringLiteral("已删除"), [&undone] { ++undone; });
        current()->actionButton()->click();
        QCOMPARE(undone, 1);
    }

    void barOutlivesThePage()
    {
        showInfoBar(m_page, QStringLiteral("已移到明天"));
        // The bar belongs to the window's host and not to the page it was requested from, so
        // deleting the page must neither close it nor stop its timeout.
        delete m_page;
        m_page = nullptr;
        QVERIFY(current());
        const QRect g = current()->geometry();
        // QRect::bottom() is the last row inside the rectangle. In a window 600 high it must lie
        // between 584 and 590, so the bar sits just above the lower edge.
        QVERIFY(g.bottom() <= m_window->height() - 10 && g.bottom() >= m_window->height() - 16);
        QCOMPARE(g.left(), 12);
        advance(3000);
        QVERIFY(!current());
    }
};

PLINDO_TEST(TstFeedbackBars)
#include "tst_feedback_bars.moc"
