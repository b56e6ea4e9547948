/*
 * Checks the small widgets that pages are put together from, mostly by driving them through
 * setters or simulated input and comparing the sizes, colours and states they report. Slots whose
 * names end in _data supply the rows for the slot with the same name without that ending. Reduced
 * motion, the haptics handler and the settings opener are process-wide, so a slot that sets one
 * relies on cleanup() to undo it. The settings button slots also need a real exposed window,
 * because the button's size depends on how wide its window is.
 */
#include "items/quadrant_info.h"
#include "items/quadrant_tag.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/brand_mark.h"
#include "kit/controls/done_check.h"
#include "kit/controls/empty_state.h"
#include "kit/pages/haptics.h"
#include "shell/settings_nav_button.h"
#include "skin_test_helpers.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TstSmallControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, even a failed one. The
    // handlers installed below capture local variables by reference, so one left in place would
    // write to a dead stack frame when a later test triggers it.
    void cleanup()
    {
        motion::setReduceMotion(false);
        Haptics::setHandler(nullptr);
        SettingsNavButton::setOpenSettings(nullptr);
    }

    void tagColours()
    {
        const ColorScheme& s = currentTheme().scheme;
        // This QColor constructor ignores the alpha byte and gives an opaque colour, so the 0.55
        // and 0.14 expected below come from withAlpha() alone.
        const QColor tint(0xFF2E9E52);
        AppTag outlined(QStringLiteral("描边"));
        outlined.setColor(tint);
        outlined.setOutlined(true);
        // An invalid colour stands for "draw none". An outlined tag has a border and no fill, a
        // tinted one has a fill and no border.
        QVERIFY(!outlined.fillColor().isValid());
        QCOMPARE(outlined.borderWidth(), 0.8);
        QCOMPARE(outlined.borderColor(), withAlpha(tint, 0.55));
        QCOMPARE(outlined.textColor(), tint);

        AppTag tinted(QStringLiteral("着色"));
        tinted.setColor(tint);
        QCOMPARE(tinted.fillColor(), withAlpha(tint, 0.14));
        QVERIFY(!tinted.borderColor().isValid());

        // With no setColor() call the tag falls back to neutral colours from the scheme.
        AppTag neutral(QStringLiteral("默认"));
        QCOMPARE(neutral.fillColor(), s.surfaceContainerHighest);
        QCOMPARE(neutral.textColor(), s.onSurfaceVariant);
    }

    void tagRadiusAndWidthFollowTheSkin()
    {
        AppTag tag(QStringLiteral("计划"));
        QCOMPARE(tag.cornerRadius(), 6.0);
        // The plain width is measured first so that the text width, which depends on the font,
        // drops out of the comparisons below.
        const int plain = tag.sizeHint().width();
        tag.setIcon(QIcon(QPixmap(12, 12)));
        QCOMPARE(tag.sizeHint().width(), plain + 12 + 2); // icon one pixel above the 11 px text, then a gap
        tag.setTrailingIcon(QIcon(QPixmap(12, 12)));
        // The trailing icon adds its 12 pixels without a further gap, so the tag is now 26 wider
        // than the plain one.
        QCOMPARE(tag.sizeHint().width(), plain + 12 + 2 + 12);
        // The tag already exists when the theme changes, so its radius has to come from the
        // current theme and not from a value kept at construction.
        ScopedTheme candy(QStringLiteral("candy"), false);
        QCOMPARE(tag.cornerRadius(), 8.0);
    }

    void quadrantTags_data()
    {
        QTest::addColumn<int>("quadrant");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("important urgent") << int(Quadrant::importantUrgent) << "马上"
                                          << "重要且紧急，马上做";
        QTest::addRow("important") << int(Quadrant::importantNotUrgent) << "计划"
                                   << "重要不紧急，计划做";
        QTest::addRow("urgent") << int(Quadrant::notImportantUrgent) << "快办"
                                << "不重要但紧急，快速做或委托";
        QTest::addRow("neither") << int(Quadrant::notImportantNotUrgent) << "可删"
                                 << "不重要不紧急，考虑删掉";
        QTest::addRow("unsorted") << int(Quadrant::unsorted) << "待分"
                                  << "未归类，待归类";
    }
    // Checks the short label and the longer accessible name of each quadrant, then the colour. One
    // quadrant has a tint of its own, the other four take the neutral look.
    void quadrantTags()
    {
        QFETCH(int, quadrant);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        const Quadrant q = Quadrant(quadrant);
        QuadrantTag tag(q);
        QCOMPARE(tag.label(), text);
        QCOMPARE(tag.accessibleName(), spoken);
        if (q == Quadrant::importantUrgent) {
            QCOMPARE(tag.tint(), QColor(0xFFE5484D));
            // The same tag is asked again under a dark theme, so a tint fixed at construction
            // would fail here.
            ScopedTheme dark(QStringLiteral("indigo"), true);
            QCOMPARE(tag.tint(), QColor(0xFFEE868A)); // follows the brightness
        } else {
            QVERIFY(!tag.tint().isValid()); // neutral tag colours
            QCOMPARE(tag.fillColor(), currentTheme().scheme.surfaceContainerHighest);
        }
    }

    void quadrantColours()
    {
        QCOMPARE(QuadrantInfo::readableColor(Quadrant::importantNotUrgent, ThemeBrightness::light), 0xFF3E63DDu);
        QCOMPARE(QuadrantInfo::readableColor(Quadrant::importantNotUrgent, ThemeBrightness::dark), 0xFF8098E9u);
        QCOMPARE(QuadrantInfo::readableColor(Quadrant::notImportantUrgent, ThemeBrightness::dark), 0xFFF8C46Eu);
        QCOMPARE(QuadrantInfo::readableColor(Quadrant::unsorted, ThemeBrightness::dark), 0xFFB2B4BBu);
        // The last argument is the colour to use when the quadrant has none of its own in lists.
        // The made-up 0xFF123456 comes back unchanged for importantNotUrgent, while
        // importantUrgent ignores it and gives its dark-mode red.
        QCOMPARE(QuadrantInfo::listColor(Quadrant::importantNotUrgent, ThemeBrightness::light, 0xFF123456u),
                 0xFF123456u);
        QCOMPARE(QuadrantInfo::listColor(Quadrant::importantUrgent, ThemeBrightness::dark, 0xFF123456u), 0xFFEE868Au);
    }

    // A tap emits tapped() and fires the haptics handler, but isDone() stays as it was until the
    // owner calls setDone(). The Space key has to take the same path as the mouse, haptics
    // included.
    void doneCheckTapLeavesTheStateToItsOwner()
    {
        int clicks = 0;
        Haptics::setHandler([&clicks] { ++clicks; });
        DoneCheck check(false);
        QCOMPARE(check.size(), QSize(40, 40));
        QSignalSpy tapped(&check, &DoneCheck::tapped);
        QTest::mouseClick(&check, Qt::LeftButton);
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(clicks, 1);
        QVERIFY(!check.isDone()); // the owner ignored the tap
        QTest::keyClick(&check, Qt::Key_Space);
        QCOMPARE(tapped.count(), 2);
        QCOMPARE(clicks, 2);
    }

    void doneCheckSwap()
    {
        DoneCheck check(false);
        check.setDone(true);
        QVERIFY(check.isSwapping());
        // The swap advances with the event loop, which this macro keeps running while it polls,
        // for up to two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!check.isSwapping(), 2000);
        QCOMPARE(check.incomingScale(), 1.0);
        // Under reduced motion the state still changes, but no swap is running by the time
        // setDone() returns.
        motion::setReduceMotion(true);
        check.setDone(false);
        QVERIFY(!check.isSwapping());
        QVERIFY(!check.isDone());
    }

    void emptyStateBrandProgress()
    {
        EmptyStateContent content;
        // Zero counts as a progress value and still shows the mark. Only an absent value, as after
        // reset() below, leaves it out.
        content.brandProgress = 0;
        content.title = QStringLiteral("空空如也");
        EmptyState empty(content);
        QVERIFY(empty.brandMark());
        // The mark takes 56% of the box side: 58.24 for the normal 104 box and 35.84 for the
        // compact 64 one.
        QCOMPARE(empty.brandMark()->markSize(), 0.56 * 104);
        const BrandMarkPainter::Parts parts = empty.brandMark()->currentPainter().parts();
        QVERIFY(parts.sand);
        QCOMPARE(parts.sandLevel, 1.0); // all sand on top
        QCOMPARE(empty.brandMark()->currentPainter().color, withAlpha(currentTheme().scheme.primary, 0.8));

        content.brandProgress = 0.5;
        content.compact = true;
        EmptyState half(content);
        QCOMPARE(half.brandMark()->markSize(), 0.56 * 64);
        // Sand level runs against progress: progress 0 gave a level of 1.0, and halfway gives 0.5.
        QCOMPARE(half.brandMark()->currentPainter().parts().sandLevel, 0.5);

        content.brandProgress.reset();
        EmptyState icon(content);
        QVERIFY(!icon.brandMark());
    }

    void emptyStateButtonNeedsLabelAndAction_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("button");
        QTest::addRow("label only") << "添加" << false << false;
        QTest::addRow("action only") << "" << true << false;
        QTest::addRow("both") << "添加" << true << true;
    }
    void emptyStateButtonNeedsLabelAndAction()
    {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, button);
        int actions = 0;
        EmptyStateContent content;
        content.title = QStringLiteral("今天没有待办");
        content.subtitle = QStringLiteral("点按钮添加");
        content.actionLabel = label;
        if (withAction)
            content.onAction = [&actions] { ++actions; };
        EmptyState empty(content);
        // A button appears only when both its label and its action are given. The subtitle shows
        // in each of the rows.
        QCOMPARE(empty.actionButton() != nullptr, button);
        QCOMPARE(empty.subtitleLabel()->text(), content.subtitle);
        if (empty.actionButton()) {
            empty.actionButton()->click();
            QCOMPARE(actions, 1);
        }
    }

    void settingsButtonOnlyOnNarrowWindows()
    {
        QWidget* opened = nullptr;
        SettingsNavButton::setOpenSettings([&opened](QWidget* from) { opened = from; });
        QWidget window;
        auto* row = new QVBoxLayout(&window);
        // The button starts without a parent. Adding it to the layout makes it a child of the
        // window, which then deletes it.
        auto* button = new SettingsNavButton();
        row->addWidget(button);
        window.resize(839, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(SettingsNavButton::isNarrow(button));
        QCOMPARE(button->size(), QSize(40, 40));
        QCOMPARE(button->toolTip(), QStringLiteral("设置与账号"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, button);

        window.resize(840, 600); // exactly 840 counts as wide
        // The new size arrives through layout events, so it is polled for instead of read straight
        // after resize().
        QTRY_COMPARE(button->size(), QSize(0, 0));
        QVERIFY(!SettingsNavButton::isNarrow(button));
        // The earlier click left this pointing at the button, so it has to be cleared before
        // checking that a click does nothing on a wide window.
        opened = nullptr;
        button->click();
        QCOMPARE(opened, nullptr);

        // Collapsing is not final: the same button must come back when the window narrows again.
        window.resize(700, 600);
        QTRY_COMPARE(button->size(), QSize(40, 40));
    }

    // Here the window never crosses the 840 limit, so the button has to find the empty state
    // without a change from narrow to wide to prompt it.
    void settingsButtonStartsEmptyOnAWideWindow()
    {
        QWidget window;
        // The width is set before the button is created, so the button's parent is already wide
        // when its constructor runs.
        window.resize(1200, 100);
        auto* row = new QHBoxLayout(&window);
        auto* button = new SettingsNavButton(&window); // born into a wide window
        row->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->size(), QSize(0, 0));
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->isVisible()); // no empty button for screen readers to land on
    }
};

PLINDO_TEST(TstSmallControls)
#include "tst_small_controls.moc"
