#include "app/toolkit_translations.h"
#include "fakes/wait_outcome.h"
#include "kit/sheets/file_open_picker.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The system's file-open dialog, as the backup import opens it: in Chinese, and centred on the window it
// belongs to rather than wherever the window system puts it.
class TstFileOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void opensCentredAndInChinese_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addRow("800") << QRect(40, 30, 800, 600);
        QTest::addRow("1280") << QRect(10, 20, 1280, 720);
        QTest::addRow("1400") << QRect(60, 40, 1400, 900);
    }
    void opensCentredAndInChinese()
    {
        QFETCH(QRect, window);
        installToolkitTranslations(QLocale(QLocale::Chinese, QLocale::China));
        QWidget host;
        host.setGeometry(window);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QRect seen;
        QStringList texts;
        QTimer::singleShot(0, this, [&seen, &texts] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog->frameGeometry();
            // Drawn before it is kept: the window system shows it a moment after it opened.
            if (QTest::qWaitForWindowExposed(dialog))
                QTest::qWait(150);
            if (QScreen* screen = dialog->screen())
                renderShot::save(screen->grabWindow(0).toImage(),
                                 u"file_dialog_%1"_s.arg(dialog->parentWidget()->width()));
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                texts << button->text();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            dialog->reject();
        });
        const auto outcome = waitOutcome(pickFileToOpen(&host, FileOpenFilter{u"备份文件"_s, {}, {u"json"_s}}));
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QVERIFY(!*outcome.value); // cancelled
        QVERIFY2(seen.isValid(), "no file dialog opened");
        const QRect frame = host.frameGeometry();
        QVERIFY2(frame.contains(seen), qPrintable(u"dialog at %1,%2 %3x%4"_s.arg(seen.x()).arg(seen.y())
                                                      .arg(seen.width()).arg(seen.height())));
        QVERIFY(qAbs(seen.center().x() - frame.center().x()) <= 2);
        QVERIFY(qAbs(seen.center().y() - frame.center().y()) <= 2);
        QVERIFY2(texts.contains(u"取消"_s), qPrintable(texts.join(u" | "_s)));
        QVERIFY2(!texts.contains(u"Cancel"_s) && !texts.contains(u"Look in:"_s), qPrintable(texts.join(u" | "_s)));
    }
};

PLINDO_TEST(TstFileOpenDialog)
#include "tst_file_open_dialog.moc"
