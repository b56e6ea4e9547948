#include "kit/controls/app_card.h"
#include "test_registry.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

class TstAppCard : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ThemeController::instance().setDark(false);
    }

    // Packs with card shadows: the margins must survive the style sheet's polish, or content would touch
    // the card's edges.
    void keepsShadowRoomAfterPolish_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("dark");
        QTest::addRow("candy light") << "candy" << false;
        QTest::addRow("journal light") << "journal" << false;
        QTest::addRow("journal dark") << "journal" << true;
    }
    void keepsShadowRoomAfterPolish()
    {
        QFETCH(QString, pack);
        QFETCH(bool, dark);
        ThemeController::instance().setThemePackId(pack);
        ThemeController::instance().setDark(dark);

        // Polished at its default 100 x 30 inside a shown window, as a card added to a live page is.
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* card = new AppCard(&window);
        auto* inner = new QVBoxLayout(card);
        inner->addWidget(new QLabel(QStringLiteral("卡片内容")));
        card->show();
        QCoreApplication::processEvents();

        const int shadow = int(std::ceil(shadowMargin(currentTheme().card)));
        const QMargins m = card->contentsMargins();
        QVERIFY2(m.left() >= 16 && m.top() >= 14, "base padding lost");
        QVERIFY2(m.right() >= 16 + shadow && m.bottom() >= 14 + shadow, "shadow room lost");
    }
};

PLINDO_TEST(TstAppCard)
#include "tst_app_card.moc"
