/*
 * Tests the theme pack picker: its card grid, what a pick does, what screen readers are told and
 * how the small previews are painted. A pick normally runs from a card through the screen to
 * ThemePackChoice, which writes the id to the preferences store and switches ThemeController; the
 * screen then marks the card of the controller's pack. Each test gets a fresh in-memory store in
 * init(), and cleanup() puts the shared controller back to light indigo, which several tests take
 * as their starting point.
 */
#include "fakes/memory_prefs_store.h"
#include "services/storage/prefs_store.h"
#include "settings/theme_pack_preview.h"
#include "settings/theme_pack_screen.h"
#include "skin_test_helpers.h"
#include "test_registry.h"
#include "theme/theme_pack_choice.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <memory>

class TstThemePackScreen : public QObject {
    Q_OBJECT
private:
    // Owned here, while PrefsStore is only handed the raw pointer, so the store must outlive that
    // registration.
    std::unique_ptr<MemoryPrefsStore> m_store;

    // Returns a list and not a single id, so that no selected card or two selected cards would
    // both show up as a failure.
    static QList<QString> selectedIds(const ThemePackScreen& screen)
    {
        QList<QString> ids;
        for (const ThemePackCard* card : screen.list()->cards())
            if (card->isSelected())
                ids.append(card->packId());
        return ids;
    }

private slots:
    void init()
    {
        m_store = std::make_unique<MemoryPrefsStore>();
        PrefsStore::setInstance(m_store.get());
    }
    void cleanup()
    {
        ThemePackScreen::setSelectHandler(nullptr);
        // The global pointer is cleared before the store is destroyed, so it never points at a
        // deleted object.
        PrefsStore::setInstance(nullptr);
        m_store.reset();
        // The controller is a singleton and would otherwise carry one test's pack into the next.
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ThemeController::instance().setDark(false);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<int>("columns");
        // Holds the zero-based index of the last row, despite its name. With five cards that is (5
        // - 1) / 2 = 2 in two columns and (5 - 1) / 3 = 1 in three.
        QTest::addColumn<int>("lastRowTop");
        QTest::addRow("559: two columns, three rows") << 559 << 2 << 2;
        QTest::addRow("560: three columns, two rows") << 560 << 3 << 1;
        QTest::addRow("wider than 720 still three") << 1200 << 3 << 1;
        QTest::addRow("narrow phone width") << 360 << 2 << 2;
    }
    void gridColumns()
    {
        QFETCH(int, lastRowTop);
        QFETCH(int, listWidth);
        QFETCH(int, columns);
        ThemePackList list;
        // The height is taken from heightForWidth(), so the checks at the end also prove that this
        // height has room for the cards, the note and the bottom margin.
        list.resize(listWidth, list.heightForWidth(listWidth));
        list.show(); // lays out the cards
        QCOMPARE(list.columns(), columns);
        const QList<ThemePackCard*>& cards = list.cards();
        QCOMPARE(cards.size(), 5);
        // The content stops growing at 720 and is centred. In a list 1200 wide the first card
        // starts at (1200 - 720) / 2 + 16 = 256.
        const int body = std::min(listWidth, 720);
        // Takes off 16 at each side and 12 between columns. A width of 560 gives (560 - 32 - 24) /
        // 3 = 168, and 559 gives (559 - 32 - 12) / 2 = 257.5.
        const double cardWidth = (body - 32 - 12.0 * (columns - 1)) / columns;
        for (int i = 0; i < cards.size(); ++i) {
            const QRect g = cards[i]->geometry();
            // Widget geometry is in whole pixels, so a width such as 257.5 can only be met to
            // within one.
            QVERIFY(std::abs(g.width() - cardWidth) <= 1);
            QVERIFY(std::abs(double(g.width()) / g.height() - 0.78) < 0.01);
            QCOMPARE(g.top() > cards[0]->geometry().top(), i >= columns); // row by row
        }
        // Centred body: the first card sits 16 inside the body's left edge.
        QCOMPARE(cards[0]->x(), (listWidth - body) / 2 + 16);
        const int lastRow = (cards.size() - 1) / columns;
        QCOMPARE(lastRow, lastRowTop);
        QVERIFY(cards.last()->geometry().bottom() < list.note()->geometry().top());
        // QRect::bottom() is top + height - 1, hence the + 1 to reach the real edge. The 28 is the
        // space left under the note.
        QCOMPARE(list.height(), list.note()->geometry().bottom() + 1 + 28);
    }

    // Follows one pick all the way: the stored id, the controller, the theme tokens and the
    // selected card must agree after the click. Moving the controller back to indigo and calling
    // restore() then stands in for a new start of the program.
    void pickingAPackRestylesAndIsRemembered()
    {
        ThemePackScreen screen;
        screen.resize(700, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(selectedIds(screen), QList<QString>{QStringLiteral("indigo")});
        ThemePackCard* candy = screen.list()->cards().at(2);
        QCOMPARE(candy->packId(), QStringLiteral("candy"));
        QTest::mouseClick(candy, Qt::LeftButton, {}, candy->rect().center());
        QCOMPARE(m_store->text(ThemePackChoice::key()), QStringLiteral("candy"));
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("candy"));
        QCOMPARE(currentTheme().tokens.cardFace, CardFace::soft);
        QCOMPARE(selectedIds(screen), QList<QString>{QStringLiteral("candy")});
        // The same card again stores the same id and changes nothing.
        QTest::mouseClick(candy, Qt::LeftButton, {}, candy->rect().center());
        QCOMPARE(m_store->text(ThemePackChoice::key()), QStringLiteral("candy"));
        QCOMPARE(selectedIds(screen), QList<QString>{QStringLiteral("candy")});
        // A later start restores it.
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ThemePackChoice::restore(*m_store);
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("candy"));
    }

    // Screen readers meet each card as a named choice that is checked while its pack is in use, and can
    // pick it.
    void cardsTellScreenReadersWhichIsChecked()
    {
        ThemePackScreen screen;
        screen.resize(700, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Gives the names of the checked cards. A card that is not a checkable radio button ends
        // the loop with an entry naming its pack, so the comparison fails and says which card is
        // at fault.
        const auto checkedNames = [&screen] {
            QStringList names;
            for (ThemePackCard* card : screen.list()->cards()) {
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(card);
                if (read->role() != QAccessible::RadioButton || !read->state().checkable)
                    return QStringList{QStringLiteral("not a choice: ") + card->packId()};
                if (read->state().checked)
                    names << read->text(QAccessible::Name);
            }
            return names;
        };
        QCOMPARE(checkedNames(), QStringList{ThemePack::byId(QStringLiteral("indigo")).name});
        QAccessibleInterface* ink = QAccessible::queryAccessibleInterface(screen.list()->cards().at(1));
        QCOMPARE(ink->text(QAccessible::Name), QStringLiteral("水墨 · 宣纸"));
        // Goes through the accessibility action and not a mouse event, since this is how a screen
        // reader would pick the card.
        ink->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("ink"));
        QCOMPARE(checkedNames(), QStringList{QStringLiteral("水墨 · 宣纸")});
    }

    void storedIdsAreNormalised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pack");
        QTest::addRow("known") << "journal"
                               << "journal";
        // Ids are matched by exact case, so "Ink" is treated like an unknown pack and not as
        // "ink".
        QTest::addRow("capitalised") << "Ink"
                                     << "indigo";
        QTest::addRow("unknown") << "sunset"
                                 << "indigo";
        QTest::addRow("empty") << ""
                               << "indigo";
    }
    void storedIdsAreNormalised()
    {
        QFETCH(QString, pack);
        QFETCH(QString, stored);
        // Writes the raw text past choose(), as choose() would already store the normal form.
        m_store->setText(ThemePackChoice::key(), stored);
        ThemePackChoice::restore(*m_store);
        // Built after restore() and never shown, so the selected card must be right from
        // construction.
        ThemePackScreen screen;
        QCOMPARE(selectedIds(screen), QList<QString>{pack});
        // The result tells whether the write succeeded, not whether the id was known. "sunset"
        // still returns true and is stored as "indigo".
        QVERIFY(ThemePackChoice::choose(*m_store, stored));
        QCOMPARE(m_store->text(ThemePackChoice::key()), pack); // stored in its normal form
    }

    // Unlike the rows above, the key does not exist at all here, because init() has just made an
    // empty store.
    void nothingStoredMeansIndigo() { QCOMPARE(ThemePackChoice::stored(*m_store), QStringLiteral("indigo")); }

    void aStoreThatCannotWriteStillRestyles()
    {
        // The flag lives in the store, which cleanup() throws away, so it needs no resetting.
        m_store->failWrites = true; // as a full disk would
        QVERIFY(!ThemePackChoice::choose(*m_store, QStringLiteral("aurora")));
        QCOMPARE(ThemeController::instance().themePackId(), QStringLiteral("aurora"));
    }

    // With a handler set, select() only passes the id on: nothing is stored, and whoever set the
    // handler has to drive the controller.
    void centralStateCanTakeOverThePick()
    {
        QString picked;
        ThemePackScreen::setSelectHandler([&picked](const QString& id) { picked = id; });
        ThemePackScreen screen;
        screen.select(QStringLiteral("ink"));
        QCOMPARE(picked, QStringLiteral("ink"));
        QVERIFY(!m_store->contains(ThemePackChoice::key()));
        // The screen follows whatever drives the controller.
        ThemeController::instance().setThemePackId(QStringLiteral("ink"));
        QCOMPARE(selectedIds(screen), QList<QString>{QStringLiteral("ink")});
    }

    void starsOnlyOnTheAuroraPreviewInDark()
    {
        for (const ThemePack& pack : ThemePack::all()) {
            // The extra parentheses are needed: the preprocessor does not treat braces as
            // grouping, so the comma would split the macro argument in two.
            QVERIFY(!(MiniPreviewPainter{pack.id, false}.drawsStars()));
            const bool stars = MiniPreviewPainter{pack.id, true}.drawsStars();
            QCOMPARE(stars, pack.id == QStringLiteral("aurora"));
        }
        const QSizeF size(180, 220);
        const QList<TextureDot> stars = MiniPreviewPainter::stars(size);
        QCOMPARE(stars.size(), 14);
        for (const TextureDot& s : stars) {
            // Stars keep to the upper half of the preview, 110 being half of the 220 height.
            QVERIFY(s.centre.y() >= 0 && s.centre.y() < 110);
            QVERIFY(s.radius >= 0.5 && s.radius < 1.2);
            QVERIFY(s.alpha >= 0.3 && s.alpha < 0.7);
        }
        // The stars must be the same on each call, or they would jump about whenever the preview
        // repaints.
        QCOMPARE(MiniPreviewPainter::stars(size), stars);
        const MiniPreviewPainter aurora{QStringLiteral("aurora"), true};
        QCOMPARE(renderPainter(aurora, QSize(180, 220)), renderPainter(aurora, QSize(180, 220)));
        QVERIFY(renderPainter(aurora, QSize(180, 220)) !=
                renderPainter(MiniPreviewPainter{QStringLiteral("aurora"), false}, QSize(180, 220)));
    }

    void previewsShowTheirOwnPageColour()
    {
        // Paper shows flat in the preview: ink's page colour at an empty spot of the box.
        const QImage ink = renderPainter(MiniPreviewPainter{QStringLiteral("ink"), false}, QSize(180, 220));
        // rgb() leaves out alpha, so only the colour itself is compared.
        QCOMPARE(ink.pixelColor(100, 4).rgb(), QColor(0xFFF6F2E6).rgb());
        const QImage inkDark = renderPainter(MiniPreviewPainter{QStringLiteral("ink"), true}, QSize(180, 220));
        QCOMPARE(inkDark.pixelColor(100, 4).rgb(), QColor(0xFF1A1916).rgb());
        // Candy's gradient: the bottom right differs from the top.
        const QImage candy = renderPainter(MiniPreviewPainter{QStringLiteral("candy"), false}, QSize(180, 220));
        QVERIFY(candy.pixelColor(175, 214).rgb() != candy.pixelColor(90, 3).rgb());
    }
};

PLINDO_TEST(TstThemePackScreen)
#include "tst_theme_pack_screen.moc"
