/*
 * Opens the shared task form over a bare window, fills it, checks its layout and saves it with a
 * real mouse click. The form runs as a coroutine whose result lands in a record that the coroutine
 * and the test both hold, so the test can read it once the form is done. The layout is checked
 * before the click, because saving ends the form.
 */
#include "kit/sheets/app_sheet.h"
#include "render_shot.h"
#include "shared/shared_task_editor.h"
#include "sheet_fit.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Handling one event may post others, hence several rounds. Deferred deletes are sent by hand
// because processEvents() does not deliver them here.
void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct EditRun {
    std::optional<SharedTaskDraft> draft;
    bool done = false;
};

// The arguments are taken by value so that they live in the coroutine's frame: a reference to the
// list would dangle once the calling statement ended.
QCoro::Task<void> runEditor(QWidget* context, SharedList list, std::shared_ptr<EditRun> run)
{
    run->draft = co_await editSharedTask(context, std::move(list), QStringLiteral("u0"), std::nullopt, QString());
    run->done = true;
}

// A list as full as it may be: twenty members, each name as long as the chips show.
SharedList fullList()
{
    SharedList list;
    list.id = QStringLiteral("l1");
    list.title = QStringLiteral("一起准备搬家");
    list.ownerId = QStringLiteral("u0");
    list.role = QStringLiteral("owner");
    // Ids count from 0 and names from 1, so the owner "u0" is also the first member and the
    // twentieth is "u19".
    for (int i = 0; i < list.maxMembers; ++i) {
        SharedMember member;
        member.userId = QStringLiteral("u%1").arg(i);
        member.name = QStringLiteral("同住的朋友%1号").arg(i + 1);
        list.members.append(member);
    }
    return list;
}

} // namespace

class TstSharedTaskEditor : public QObject {
    Q_OBJECT
private slots:
    // settle() waits for no set time, so an animation could still be moving the sheet when its
    // place is measured.
    void init() { motion::setReduceMotion(true); }
    void cleanup() { motion::setReduceMotion(false); }

    // The tallest form (a full list's chips, a note of five lines, a due day) in a low window: the sheet
    // stays inside the window, "添加" shows whole without scrolling, and adds.
    void addShowsInASmallWindow_data()
    {
        addWindowSizeRows();
    }
    void addShowsInASmallWindow()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        window.show();
        settle();
        auto run = std::make_shared<EditRun>();
        (void)runEditor(&window, fullList(), run);
        settle();
        auto* editor = window.findChild<SharedTaskEditor*>();
        QVERIFY(editor);
        editor->titleField()->setText(QStringLiteral("买二十个纸箱"));
        editor->noteField()->setPlainText(QStringLiteral("大号十个\n中号六个\n小号四个\n胶带两卷\n记号笔一支"));
        editor->setDueDay(QDate(2025, 3, 15));
        // The last chip belongs to the last member, which is why "u19" is expected below.
        editor->assigneeChips().last()->click();
        settle();

        auto* sheet = window.findChild<AppSheet*>();
        const QString fault = sheetActionFault(&window, sheet, editor->saveButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QStringList covered = renderShot::coveredControls(sheet->panel());
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u", ")));
        renderShot::save(&window, QStringLiteral("shared-task-editor-%1x%2").arg(size.width()).arg(size.height()));

        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        QVERIFY(run->done);
        QVERIFY(run->draft);
        QCOMPARE(run->draft->title, QStringLiteral("买二十个纸箱"));
        QCOMPARE(run->draft->dueDay, std::optional<QString>(QStringLiteral("2025-03-15")));
        QCOMPARE(run->draft->assigneeId, std::optional<QString>(QStringLiteral("u19")));
    }
};

PLINDO_TEST(TstSharedTaskEditor)
#include "tst_shared_task_editor.moc"
