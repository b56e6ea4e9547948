/*
 * Follows a poster from the save button to the file on disk. The tests open a dialog in a rig with
 * its own folders and clock, save, wait for the coroutine behind the dialog and then compare the
 * files and the feedback bar. They cover the choice of folder, a failed write and a second
 * attempt, closing or tapping again during a save, and how the file name is built. File names end
 * in the clock's milliseconds, so the tests move the clock when they need different names and
 * leave it alone when they need the same one.
 */
#include "checkins/checkin_poster.h"
#include "checkins/circle_poster.h"
#include "focus/focus_poster.h"
#include "focus/focus_statistics.h"
#include "kit/controls/busy_spinner.h"
#include "kit/paint/poster_share.h"
#include "poster_rig.h"
#include "test_registry.h"
#include "utils/logical_day.h"

#include <QCoroTask>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

FocusPosterData weekData(const QString& label = u"本周"_s)
{
    FocusPosterData data;
    data.periodLabel = label;
    data.minutes = 185;
    data.count = 7;
    data.activeDays = 3;
    // 120 + 65 = 185 minutes, and the first target's share of 120 / 185 is the 65% in the quadrant
    // line.
    data.topTargets = {{u"item:1"_s, u"写季度总结报告"_s, FocusTargetKind::item, 120, 4},
                       {u"checkin:2"_s, u"晨跑"_s, FocusTargetKind::checkin, 65, 3}};
    data.quadrantLine = u"重要的事占了 65% 的专注时间"_s;
    return data;
}

CheckinGoal goalColoured(qint64 argb)
{
    CheckinGoal goal;
    goal.id = u"g1"_s;
    goal.title = u"每天读书"_s;
    goal.icon = u"📚"_s;
    goal.colorValue = argb;
    goal.streak = 4;
    goal.totalDays = 30;
    return goal;
}

// Looks at every second pixel in both directions, about a quarter of the image, so a count of 200
// stands for roughly 800 real pixels. Each channel may differ by the tolerance, and pixels that
// are not fully opaque are left out.
int pixelsNear(const QImage& image, QRgb colour, int tolerance = 24)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance &&
                qAbs(qBlue(p) - qBlue(colour)) <= tolerance && qAlpha(p) == 255)
                ++n;
        }
    }
    return n;
}

} // namespace

class PosterShareTest final : public QObject {
    Q_OBJECT
private slots:
    // The start of the day is global state. Resetting it here and not at the end of the test that
    // changes it makes sure it happens even when that test fails halfway.
    void cleanup() { LogicalDay::setDayStartMinute(0); }

    void savesTheCardAtThreePixelsPerCardPixel()
    {
        PosterRig rig;
        auto task = showFocusPoster(rig.window.get(), weekData());
        // A QPointer, because the dialog may be deleted once it has finished; the wait below then
        // sees null and not a dangling pointer.
        QPointer<FocusPosterDialog> dialog = rig.dialog<FocusPosterDialog>();
        QVERIFY(dialog);
        // Taken while the dialog is still there, to compare with the image after it has closed.
        const QSize card = dialog->card()->size();
        QCOMPARE(card.width(), 320);

        // The checks that follow run without returning to the event loop, so they see the state
        // the click itself produced.
        dialog->saveButton()->click();
        // Busy until the file is written: both buttons off, the spinner in place of the share icon.
        QVERIFY(dialog->isSaving());
        QVERIFY(!dialog->saveButton()->isEnabled());
        QVERIFY(!dialog->closeButton()->isEnabled());
        QVERIFY(dialog->spinner()->isVisible());
        QVERIFY(!dialog->isFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isFinished(), 10000);
        QCoro::waitFor(std::move(task));

        const QString name = rig.fileName(u"专注统计_本周"_s);
        QCOMPARE(PosterRig::pngs(rig.downloads), QStringList{name});
        const QString path = QDir(rig.downloads).filePath(name);
        QVERIFY(rig.bar());
        QCOMPARE(rig.bar()->request().icon, BarIconKind::success);
        QCOMPARE(rig.bar()->messageText(), u"海报已保存到："_s + path);

        const QImage image(path);
        // Three image pixels for each card pixel: a card 320 wide gives an image 960 wide.
        QCOMPARE(image.size(), card * 3);
        // Only the card: the rounded corner stays clear, the ground is the dark gradient, and the total is
        // drawn in the accent colour.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Six image pixels are two card pixels from the left edge, halfway down, where there is
        // only ground and no text.
        const QRgb ground = image.pixel(6, image.height() / 2);
        QCOMPARE(qAlpha(ground), 255);
        QVERIFY2(qRed(ground) < 0x40 && qBlue(ground) < 0x50, qPrintable(QString::number(ground, 16)));
        QVERIFY(pixelsNear(image, 0xFFF5B502) > 200);
        // The documents folder is only the fallback and must stay empty when downloads can be
        // used.
        QCOMPARE(PosterRig::pngs(rig.documents), QStringList{});
    }

    void documentsWhenNoDownloadsFolder_data()
    {
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<bool>("documentsExists");
        QTest::addRow("downloads folder missing") << u"missing"_s << true;
        QTest::addRow("downloads entry empty") << QString() << true;
        QTest::addRow("documents made when missing") << u"missing"_s << false;
    }
    void documentsWhenNoDownloadsFolder()
    {
        QFETCH(QString, downloads);
        QFETCH(bool, documentsExists);
        PosterRig rig;
        // Neither "new" nor the folder inside it exists, so the save has to create the whole path.
        const QString documents = documentsExists ? rig.documents : rig.root.filePath(u"new/文档"_s);
        rig.setFolders(downloads.isEmpty() ? QString() : rig.root.filePath(downloads), documents);
        auto task = showCheckinPosterDialog(rig.window.get(), CheckinDaysStyle::kept, goalColoured(0xFF4CAF50),
                                            u"2025-03"_s, {u"2025-03-01"_s});
        auto* dialog = rig.dialog<PosterDialog>();
        PosterRig::saveAndWait(dialog);
        QCoro::waitFor(std::move(task));

        const QString name = rig.fileName(u"打卡海报"_s);
        QCOMPARE(PosterRig::pngs(documents), QStringList{name});
        QCOMPARE(rig.bar()->messageText(), u"海报已保存到："_s + QDir(documents).filePath(name));
        // A downloads folder that does not exist must be passed over, not created.
        QVERIFY(!QFileInfo::exists(rig.root.filePath(u"missing"_s)));
        QCOMPARE(PosterRig::pngs(rig.root.filePath(u"home"_s)), QStringList{});
    }

    void unwritableFolderKeepsTheDialogOpen()
    {
        PosterRig rig;
        const QString locked = rig.unwritableFolder();
        rig.setFolders(locked, rig.documents);
        // An empty member list is enough, since this test is about the failed write and not about
        // the card.
        auto task = showCirclePosterDialog(rig.window.get(), goalColoured(0xFF3F51B5), {}, u"2025-03"_s);
        auto* dialog = rig.dialog<CirclePosterDialog>();
        PosterRig::saveAndWait(dialog);

        // After a failure the dialog has to return to its idle state: still open, both buttons on
        // and the spinner gone, so that the user can try again.
        QVERIFY(!dialog->isFinished());
        QVERIFY(!dialog->isSaving());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(dialog->closeButton()->isEnabled());
        QVERIFY(!dialog->spinner()->isVisible());
        QVERIFY(rig.bar());
        QCOMPARE(rig.bar()->request().icon, BarIconKind::error);
        // Only the beginning is compared, as the rest of the message may depend on the cause.
        QVERIFY2(rig.bar()->messageText().startsWith(u"分享没有成功，海报文件没有写入成功"_s),
                 qPrintable(rig.bar()->messageText()));
        QCOMPARE(PosterRig::pngs(locked), QStringList{});
        QCOMPARE(PosterRig::pngs(rig.documents), QStringList{});

        // The dialog can save again once the folder is usable.
        rig.setFolders(rig.downloads, rig.documents);
        // The same dialog and the same suspended task are used for the second attempt. The task is
        // awaited only after it, because the failed save did not end the dialog.
        PosterRig::saveAndWait(dialog);
        QCOMPARE(PosterRig::pngs(rig.downloads), QStringList{rig.fileName(u"结伴打卡海报"_s)});
        QCoro::waitFor(std::move(task));
    }

    void nothingToCaptureEndsSilently()
    {
        PosterRig rig;
        // This key was never attached to a card. All three cases must end without a file and
        // without a message.
        QCoro::waitFor(sharePosterImage(rig.window.get(), PosterBoundaryKey(), u"今天的Plindo"_s));
        // A card that was never laid out has no size yet.
        PosterBoundaryKey unsized;
        auto* card = new QWidget(rig.window.get());
        card->resize(0, 0);
        unsized.attach(card);
        QCoro::waitFor(sharePosterImage(rig.window.get(), unsized, u"今天的Plindo"_s));
        // The card went away.
        PosterBoundaryKey gone;
        gone.attach(new QWidget());
        // Deletes the card behind the key's back; the key has to notice this and must not hold on
        // to the old pointer.
        delete gone.boundary();
        QCoro::waitFor(sharePosterImage(rig.window.get(), gone, u"今天的Plindo"_s));
        QCOMPARE(PosterRig::pngs(rig.downloads), QStringList{});
        QVERIFY(!rig.bar());
    }

    void periodLabelWithSlashSavesOneFile()
    {
        PosterRig rig;
        // The label of an older week holds "/".
        const QString label = focusPeriodLabel(FocusPeriod::week, QDate(2025, 2, 17), QDate(2025, 3, 10));
        // Confirms that the label really contains a slash; without one the rest of the test would
        // prove nothing.
        QVERIFY2(label.contains(u'/'), qPrintable(label));
        auto task = showFocusPoster(rig.window.get(), weekData(label));
        PosterRig::saveAndWait(rig.dialog<FocusPosterDialog>());
        QCoro::waitFor(std::move(task));
        QString expected = u"专注统计_"_s + label;
        expected.replace(u'/', u'-');
        QCOMPARE(PosterRig::pngs(rig.downloads), QStringList{rig.fileName(expected)});
        // An unreplaced slash would act as a path separator and put the file into a subfolder, so
        // there must be no folder here.
        QCOMPARE(QDir(rig.downloads).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
        QCOMPARE(rig.bar()->request().icon, BarIconKind::success);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << u"打卡海报"_s << u"打卡海报_1741612500000.png"_s;
        QTest::addRow("slashes") << u"专注统计_2/17 - 2/23"_s << u"专注统计_2-17 - 2-23_1741612500000.png"_s;
        // Nine forbidden characters become nine hyphens, one for one.
        QTest::addRow("every forbidden character")
            << u"a/b\\c:d*e?f\"g<h>i|j"_s << u"a-b-c-d-e-f-g-h-i-j_1741612500000.png"_s;
        // Line break, tab and DEL count as control characters. Each is replaced, also at the end,
        // where the hyphen stays in front of the underscore.
        QTest::addRow("control characters") << u"a\nb\tc\u007f"_s << u"a-b-c-_1741612500000.png"_s;
        QTest::addRow("emoji and dots kept") << u"年度报告_2025 🎉."_s << u"年度报告_2025 🎉._1741612500000.png"_s;
    }
    void fileNames()
    {
        QFETCH(QString, baseName);
        QFETCH(QString, expected);
        QCOMPARE(posterFileName(baseName, 1741612500000), expected);
    }

    void closedDuringTheSave()
    {
        PosterRig rig;
        // The focus poster still reports where the file went.
        {
            auto task = showFocusPoster(rig.window.get(), weekData());
            auto* dialog = rig.dialog<FocusPosterDialog>();
            dialog->saveButton()->click();
            // Closes the dialog while the file is still being written. The save must carry on
            // without it, so nothing in it may depend on the dialog being alive.
            dialog->dismiss();
            QCoro::waitFor(std::move(task));
            QTRY_VERIFY_WITH_TIMEOUT(rig.bar(), 10000);
            QCOMPARE(rig.bar()->messageText(),
                     u"海报已保存到："_s + QDir(rig.downloads).filePath(rig.fileName(u"专注统计_本周"_s)));
        }
        // Clears the first message, so that the check for no bar below speaks about the second
        // poster alone.
        rig.bar()->close(FeedbackBar::CloseReason::dismissed);
        settle();
        // A check-in poster writes the file and says nothing.
        {
            rig.clock.advanceSecs(1);
            auto task =
                showCheckinPosterDialog(rig.window.get(), CheckinDaysStyle::both, goalColoured(0), u"2025-03"_s, {});
            auto* dialog = rig.dialog<PosterDialog>();
            dialog->saveButton()->click();
            dialog->dismiss();
            QCoro::waitFor(std::move(task));
            // No message will come, so the file itself is the sign that the save is done.
            QTRY_VERIFY_WITH_TIMEOUT(PosterRig::pngs(rig.downloads).contains(rig.fileName(u"打卡海报"_s)), 10000);
            // The absence of a bar cannot be waited for, so a late one gets 50 ms to appear.
            QTest::qWait(50);
            QVERIFY(!rig.bar());
        }
    }

    void secondTapWhileSavingIsIgnored()
    {
        PosterRig rig;
        auto task = showFocusPoster(rig.window.get(), weekData());
        auto* dialog = rig.dialog<FocusPosterDialog>();
        // Called directly, because the button is disabled during a save and a click on it would do
        // nothing.
        auto first = dialog->_share();
        // With the clock two seconds on, a second save would get another name and show up as a
        // second file instead of replacing the first.
        rig.clock.advanceSecs(2);
        auto second = dialog->_share();
        QCoro::waitFor(std::move(second));
        // The second call has already returned while the first is still saving, so it neither
        // waited for that save nor ended it.
        QVERIFY(dialog->isSaving());
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(task));
        QCOMPARE(PosterRig::pngs(rig.downloads).size(), 1);
    }

    void sameMillisecondReplacesTheFile()
    {
        PosterRig rig;
        // The clock does not move between the two rounds, so both posters get the same file name.
        for (const qint64 colour : {0xFFE53935LL, 0xFF1E88E5LL}) {
            auto task = showCheckinPosterDialog(rig.window.get(), CheckinDaysStyle::kept, goalColoured(colour),
                                                u"2025-03"_s, {});
            PosterRig::saveAndWait(rig.dialog<PosterDialog>());
            QCoro::waitFor(std::move(task));
        }
        const QStringList files = PosterRig::pngs(rig.downloads);
        QCOMPARE(files, QStringList{rig.fileName(u"打卡海报"_s)});
        // The later poster (blue) replaced the earlier (red).
        const QRgb ground = QImage(QDir(rig.downloads).filePath(files.first())).pixel(9, 300);
        QVERIFY2(qBlue(ground) > qRed(ground), qPrintable(QString::number(ground, 16)));
    }

    void footerShowsTheCalendarDate()
    {
        PosterRig rig;
        // 01:30 with the day starting at 04:00: the logical today is still the 10th.
        LogicalDay::setDayStartMinute(240);
        rig.clock.set(FakeClock::at(2025, 3, 11, 1, 30));
        // Makes sure that the logical and the calendar date really differ; otherwise the footer
        // check could not tell them apart.
        QCOMPARE(LogicalDay::today(), QDate(2025, 3, 10));
        auto task = showFocusPoster(rig.window.get(), weekData());
        auto* dialog = rig.dialog<FocusPosterDialog>();
        QStringList texts;
        for (auto* text : dialog->card()->findChildren<PosterText*>())
            texts << text->text();
        QVERIFY2(texts.contains(u"2025-03-11"_s), qPrintable(texts.join(u'|')));
        // Nothing is saved here. Closing the dialog is what lets the task end, and waiting for it
        // without that would not return.
        dialog->dismiss();
        QCoro::waitFor(std::move(task));
    }
};

PLINDO_TEST(PosterShareTest)
#include "tst_poster_share.moc"
