#include "app/toolkit_translations.h"
#include "fakes/wait_outcome.h"
#include "kit/sheets/file_open_picker.h"
#include "render_shot.h"
#include "test_registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The texts the dialog's file list shows for each entry of the folder it shows, once it has read it.
QStringList listedTexts(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QTreeView*>(u"treeView"_s);
    if (!list)
        return {};
    QAbstractItemModel* model = list->model();
    for (int i = 0; i < 100 && model->rowCount(list->rootIndex()) < 2; ++i)
        QTest::qWait(20);
    QStringList texts;
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(list->rootIndex()); ++column)
            texts << model->index(row, column, list->rootIndex()).data().toString();
    }
    for (int column = 0; column < model->columnCount(list->rootIndex()); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    // The places on the left (the home folder by the user's name) and each entry's size, kind and time
    // show whole.
    if (auto* places = dialog->findChild<QListView*>(u"sidebar"_s)) {
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex place = places->model()->index(row, 0);
            const int needed =
                places->fontMetrics().horizontalAdvance(place.data().toString()) + places->iconSize().width() + 8;
            if (places->visualRect(place).isEmpty() || places->viewport()->width() < needed ||
                places->horizontalScrollBar()->isVisible())
                texts << u"cut: "_s + place.data().toString();
        }
    }
    if (list->horizontalScrollBar()->isVisible())
        texts << u"cut: the list scrolls sideways"_s;
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(list->rootIndex()); ++column) {
            const QModelIndex entry = model->index(row, column, list->rootIndex());
            if (list->sizeHintForIndex(entry).width() > list->header()->sectionSize(column))
                texts << u"cut: "_s + entry.data().toString();
        }
    }
    return texts;
}

} // namespace

// The system's file-open dialog, as the backup import opens it: in Chinese (its list too, whatever the
// system's locale), opening in the folder it is given, and centred on the window it belongs to rather than
// wherever the window system puts it.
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
        // In the program's style sheet, whose padding widens the entries.
        const renderShot::ThemeScope theme(renderShot::defaultThemes().first());
        // A home folder named as a user might name it, longer than the places list was wide.
        QTemporaryDir homes;
        const QString home = QDir(homes.path()).filePath(u"xiaoman-laptop-home"_s);
        QVERIFY(QDir().mkpath(home));
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        const auto restoreHome = qScopeGuard([&savedHome] { qputenv("HOME", savedHome); });
        QWidget host;
        host.setGeometry(window);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Where the exports went: a backup of 16 December 2026 and a folder of older ones.
        QTemporaryDir exports;
        QVERIFY(QDir(exports.path()).mkdir(u"旧备份"_s));
        QFile backup(QDir(exports.path()).filePath(u"Plindo备份_20261216_2158.json"_s));
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("{}");
        backup.close();
        QVERIFY(backup.open(QIODevice::ReadWrite));
        QVERIFY(
            backup.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(21, 58, 37)), QFileDevice::FileModificationTime));
        backup.close();

        QRect seen;
        QStringList texts;
        QString shownFolder;
        QStringList listed;
        QTimer::singleShot(0, this, [&seen, &texts, &shownFolder, &listed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog->frameGeometry();
            shownFolder = dialog->directory().absolutePath();
            listed = listedTexts(dialog);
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
        const auto outcome =
            waitOutcome(pickFileToOpen(&host, FileOpenFilter{u"备份文件"_s, {}, {u"json"_s}, exports.path()}));
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QVERIFY(!*outcome.value); // cancelled
        QVERIFY2(seen.isValid(), "no file dialog opened");
        const QRect frame = host.frameGeometry();
        QVERIFY2(
            frame.contains(seen),
            qPrintable(u"dialog at %1,%2 %3x%4"_s.arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height())));
        QVERIFY(qAbs(seen.center().x() - frame.center().x()) <= 2);
        QVERIFY(qAbs(seen.center().y() - frame.center().y()) <= 2);
        QVERIFY2(texts.contains(u"取消"_s), qPrintable(texts.join(u" | "_s)));
        QVERIFY2(!texts.contains(u"Cancel"_s) && !texts.contains(u"Look in:"_s), qPrintable(texts.join(u" | "_s)));

        QCOMPARE(shownFolder, QDir(exports.path()).absolutePath());
        const QString entries = listed.join(u" | "_s);
        QVERIFY2(listed.contains(u"文件夹"_s), qPrintable(entries));
        const qsizetype fileKind = listed.indexOf(u"Plindo备份_20261216_2158.json"_s) + 2;
        QVERIFY2(fileKind >= 2 && std::any_of(listed.at(fileKind).cbegin(), listed.at(fileKind).cend(),
                                              [](QChar c) { return c.unicode() >= 0x2E80; }),
                 qPrintable(entries));
        QVERIFY2(listed.contains(u"2026/12/16 21:58"_s), qPrintable(entries));
        QVERIFY2(listed.contains(u"名称"_s) && listed.contains(u"修改日期"_s), qPrintable(entries));
        for (const QString& english : {u"Folder"_s, u"File"_s, u"Dec"_s, u"bytes"_s, u"cut: "_s})
            QVERIFY2(!entries.contains(english), qPrintable(english + u": "_s + entries));
    }

    // Without a folder, or with one that is gone, it opens in the home folder.
    void opensHomeWithoutAFolder()
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QString shownFolder;
        QTimer::singleShot(0, this, [&shownFolder] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shownFolder = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        const auto outcome = waitOutcome(
            pickFileToOpen(&host, FileOpenFilter{u"备份文件"_s, {}, {u"json"_s}, u"/nonexistent/plindo"_s}));
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QCOMPARE(shownFolder, QDir::home().absolutePath());
    }
};

PLINDO_TEST(TstFileOpenDialog)
#include "tst_file_open_dialog.moc"
