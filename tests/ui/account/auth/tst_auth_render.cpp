/*
 * Lays out the sign-in and phone-binding screens at set window sizes, checks where their parts
 * land and saves pictures of them. The data tables drive one rig per row, and events are settled
 * before measuring because layout and style changes take effect through the event loop. Other
 * tests compare the code buttons with their fields after a style change and keep the main button
 * clear of the feedback bar.
 */
#include "account/auth_form_widgets.h"
#include "account/auth_screen.h"
#include "account/phone_bind_screen.h"
#include "render_shot.h"
#include "screen_rig.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QLabel>

class AuthRenderTest final : public QObject {
    Q_OBJECT

    // The column stays within 420 px and inside the window, and every text has its glyphs.
    template <typename Screen> void checkPage(Screen& screen, int width, const QString& shot)
    {
        // Wide pages get 900 px of height and narrow ones 760, so a 1400 row is drawn at 1400x900
        // and a 420 row at 420x760.
        screen.resize(width, width >= 800 ? 900 : 760);
        settle();
        QWidget* column = screen.mainButton()->parentWidget();
        QVERIFY(column->width() <= Screen::kMaxColumnWidth);
        // The column may sit inside other containers, so its origin is mapped to the screen.
        // QRect::right() is left + width - 1: a column from 0 with width 420 ends at 419 and still
        // fits a 420 px screen.
        const QRect placed(column->mapTo(&screen, QPoint(0, 0)), column->size());
        QVERIFY2(placed.left() >= 0 && placed.right() < screen.width(), qPrintable(shot));
        // Centring is checked on wide pages only, with 12 px of tolerance: at 1400 the column's
        // centre may lie from 688 to 712.
        if (width >= 800)
            QVERIFY(std::abs(placed.center().x() - screen.width() / 2) <= 12);
        renderShot::checkAndSave(&screen, shot);
    }

private slots:
    void signInScreenRenders_data()
    {
        // The first two columns are cast to the screen's enums: intent 0 is login and 1
        // registration, method 0 is password and 1 SMS.
        QTest::addColumn<int>("intent");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shot");
        QTest::addRow("password, wide") << 0 << 0 << 1400 << QStringLiteral("auth_password_1400");
        QTest::addRow("password, narrow") << 0 << 0 << 420 << QStringLiteral("auth_password_420");
        QTest::addRow("sms, wide") << 0 << 1 << 1400 << QStringLiteral("auth_sms_1400");
        QTest::addRow("register, wide") << 1 << 0 << 1400 << QStringLiteral("auth_register_1400");
        QTest::addRow("register, narrow") << 1 << 0 << 420 << QStringLiteral("auth_register_420");
    }

    void signInScreenRenders()
    {
        QFETCH(int, intent);
        QFETCH(int, method);
        QFETCH(int, width);
        QFETCH(QString, shot);
        ScreenRig<AuthScreen> r;
        r.screen->setMethod(AuthScreen::LoginMethod(method));
        r.screen->switchIntent(AuthScreen::Intent(intent));
        if (intent == 0 && method == 0)
            r.screen->mainButton()->click(); // the consent warning and the red row
        checkPage(*r.screen, width, shot);
    }

    void phoneBindingScreenRenders_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide") << 1400;
        QTest::addRow("narrow") << 420;
    }

    void phoneBindingScreenRenders()
    {
        QFETCH(int, width);
        // The rig passes the placement on between the account client and the timers.
        ScreenRig<PhoneBindScreen> r(PhoneBindScreen::Placement::underGate);
        checkPage(*r.screen, width, QStringLiteral("phone_bind_%1").arg(width));
    }

    // At the first start the gate builds its screen before the theme's style sheet applies, and the
    // fields grow once it does: the code buttons grow with them.
    void codeButtonsGrowWithTheirFields()
    {
        // The comma expression makes sure the theme controller exists before the style sheet is
        // read, so the saved text is not taken too early.
        const QString sheet = (void(ThemeController::instance()), qApp->styleSheet());
        // Both screens are built without a style sheet. It is put back before the first check, so
        // a failing check cannot leave later tests unstyled.
        qApp->setStyleSheet(QString());
        ScreenRig<PhoneBindScreen> bind(PhoneBindScreen::Placement::underGate);
        ScreenRig<AuthScreen> signIn;
        signIn.screen->setMethod(AuthScreen::LoginMethod::sms);
        settle();
        qApp->setStyleSheet(sheet);
        settle();
        const QLineEdit* bindField = bind.screen->codeField()->edit();
        const QLineEdit* signInField = signIn.screen->codeField()->edit();
        // Without this floor the height comparisons below could pass on fields that never grew.
        QVERIFY(bindField->height() > 30);
        QCOMPARE(bind.screen->codeButton()->height(), bindField->height());
        QCOMPARE(signIn.screen->codeButton()->height(), signInField->height());
    }

    // The window opens at 1280 x 720: the main button of every mode stays above the fold with room for
    // a feedback bar under it; a tall window keeps the brand tile.
    void mainButtonStaysAboveTheFold_data()
    {
        QTest::addColumn<int>("intent");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("brand");
        QTest::addRow("register, 720") << 1 << 0 << 720 << false;
        QTest::addRow("password, 720") << 0 << 0 << 720 << true;
        QTest::addRow("sms, 720") << 0 << 1 << 720 << true;
        QTest::addRow("register, 900") << 1 << 0 << 900 << true;
        QTest::addRow("register, 600") << 1 << 0 << 600 << false;
    }

    void mainButtonStaysAboveTheFold()
    {
        QFETCH(int, intent);
        QFETCH(int, method);
        QFETCH(int, height);
        QFETCH(bool, brand);
        ScreenRig<AuthScreen> r;
        r.screen->setMethod(AuthScreen::LoginMethod(method));
        r.screen->switchIntent(AuthScreen::Intent(intent));
        r.screen->resize(1280, height);
        settle();
        // This is the first pixel row below the button: a top at 600 and a height of 44 give 644,
        // and the room for the bar is counted from there.
        const int bottom = r.screen->mainButton()->mapTo(r.screen.get(), QPoint(0, 0)).y() +
                           r.screen->mainButton()->height();
        if (height >= 720)
            QVERIFY2(bottom + AuthScreen::kBarRoom <= height, qPrintable(QString::number(bottom)));
        else
            QVERIFY(bottom > 0); // scrolls: the column starts at the top margin
        QCOMPARE(r.screen->brandShown(), brand);

        // A refusal's bar leaves the button free.
        r.screen->consent()->setAccepted(false);
        // Without consent the click is refused on the spot, which brings up a bar without needing
        // a reply from the service.
        r.screen->mainButton()->click();
        settle();
        const std::optional<BarSeen> bar = r.bar();
        QVERIFY(bar.has_value());
        if (height >= 720) {
            FeedbackBar* shown = FeedbackHost::of(r.screen.get())->currentBar();
            // A bar whose top equals the button's bottom touches it without covering it, so
            // equality passes.
            QVERIFY(shown->mapTo(r.screen.get(), QPoint(0, 0)).y() >= bottom);
        }
    }
};

PLINDO_TEST(AuthRenderTest)
#include "tst_auth_render.moc"
