#include "account/auth_form_widgets.h"
#include "checkins/create/checkin_create_button.h"
#include "checkins/create/checkin_create_choice_tile.h"
#include "checkins/create/checkin_create_sheets.h"
#include "checkins/create/checkin_editor_sheet.h"
#include "checkins/create/checkin_join_flow.h"
#include "checkins/create/checkin_join_hint_card.h"
#include "kit/pages/clipboard_text.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/form_dialog.h"
#include "tab_rig.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QPushButton* buttonOf(FormDialog* dialog, const QString& label)
{
    for (QPushButton* button : dialog->buttons()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

} // namespace

// The ways into circles on the tab itself: the hint card below a list without circles, the floating
// "新建", and a link's code waiting when the tab starts.
class TstCheckinTabJoin : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TabRig> m_rig;
    QString m_clipboard;

private slots:
    void init()
    {
        CheckinJoinFlow::_clipboardChecked() = false;
        CheckinScreen::pendingJoinCode().set(std::nullopt);
        ClipboardText::install([this] { return m_clipboard; }, [this](const QString& text) { m_clipboard = text; });
        m_rig = std::make_unique<TabRig>();
    }
    void cleanup()
    {
        m_rig.reset();
        ClipboardText::install(nullptr, nullptr);
        CheckinScreen::pendingJoinCode().set(std::nullopt);
    }

    // Given only a personal goal, the hint card invites to a circle; joining one by its code replaces the
    // card by the plain join entry and lists the circle.
    void hintCardJoinsACircle()
    {
        TabRig& r = *m_rig;
        r.create(r.me, u"喝水"_s);
        const QString circle = r.create(r.other, u"晨跑"_s, std::nullopt, {}, true);
        const QString code = [&] {
            const auto reply = r.fixture.get(QStringLiteral("/checkin/list"), r.other.token);
            return reply.json.value(u"goals"_s).toArray().first()[u"inviteCode"_s].toString();
        }();
        CheckinScreen* s = r.open();
        auto* hint = s->findChild<CheckinJoinHintCard*>();
        QVERIFY(hint && hint->isVisibleTo(s));
        QVERIFY(!s->joinButton()->isVisibleTo(s));

        hint->startButton()->click();
        settle();
        QVERIFY(openOverlay<AppSheet>(r.window.window.get())->findChild<CheckinTemplateChooser*>());
        openOverlay<AppSheet>(r.window.window.get())->dismiss();
        settle();

        hint->joinButton()->click();
        settle();
        auto* dialog = openOverlay<FormDialog>(r.window.window.get());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"inviteCodeField"_s), code.toLower());
        buttonOf(dialog, u"加入"_s)->click();
        QTRY_VERIFY(s->card(circle));
        QTRY_COMPARE(r.window.barText(), u"已加入「晨跑」，一起坚持！"_s);
        QTRY_VERIFY(s->joinButton()->isVisibleTo(s));
        QVERIFY(!s->findChild<CheckinJoinHintCard*>() || !s->findChild<CheckinJoinHintCard*>()->isVisibleTo(s));
    }

    void createButtonOpensTheChooser()
    {
        TabRig& r = *m_rig;
        CheckinScreen* s = r.open();
        QCOMPARE(s->view(), u"empty"_s);
        auto* create = s->findChild<CheckinCreateButton*>();
        QVERIFY(create && create->isVisible());
        QCOMPARE(create->text(), u"新建"_s);
        // It floats in the bottom right corner, over the body.
        QVERIFY(create->geometry().right() > s->width() - 60 && create->geometry().bottom() > s->height() - 60);
        create->click();
        settle();
        auto* chooser = openOverlay<AppSheet>(r.window.window.get())->findChild<CheckinCreateChooser*>();
        QVERIFY(chooser);
        QTest::mouseClick(chooser->personalTile(), Qt::LeftButton);
        settle();
        auto* editor = openOverlay<AppSheet>(r.window.window.get())->findChild<CheckinEditorSheet*>();
        QVERIFY(editor);
        QCOMPARE(editor->heading()->text(), u"新建个人目标"_s);
        editor->titleEdit()->setText(u"早睡"_s);
        editor->saveButton()->click();
        // The empty tab gives way to the list as soon as the state holds the goal.
        QTRY_COMPARE(s->view(), u"list"_s);
        QCOMPARE(r.titles(), QStringList{u"早睡"_s});
    }

    // A link's code that waited for the tab is offered once the tab has started; the clipboard is left alone.
    void waitingLinkCodeIsOfferedAtStart()
    {
        TabRig& r = *m_rig;
        const QString circle = r.create(r.other, u"夜读"_s, std::nullopt, {}, true);
        const auto reply = r.fixture.get(QStringLiteral("/checkin/list"), r.other.token);
        const QString code = reply.json.value(u"goals"_s).toArray().first()[u"inviteCode"_s].toString();
        CheckinScreen::pendingJoinCode().set(code);
        m_clipboard = u"tavrel://checkin?code=ABCD2345"_s;
        CheckinScreen* s = r.open();
        QTRY_VERIFY(openOverlay<ChoiceDialog>(r.window.window.get()));
        CheckinScreen::requestClipboardJoinCheck();
        settle();
        QCOMPARE(r.window.window->findChildren<ChoiceDialog*>().size(), 1);
        openOverlay<ChoiceDialog>(r.window.window.get())->button(u"加入"_s)->click();
        QTRY_VERIFY(s->card(circle));
    }
};

PLINDO_TEST(TstCheckinTabJoin)
#include "tst_checkin_tab_join.moc"
