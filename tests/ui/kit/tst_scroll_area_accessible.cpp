#include "kit/controls/scroll_area_accessible.h"
#include "test_registry.h"

#include <QAccessible>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class TstScrollAreaAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installScrollAreaAccessibility(); }

    // A screen reader holding the children counted while the scroll bar showed asks for the last of them
    // after the bar hid: it gets no child or a live one, never one read past the area's list.
    void aChildCountedBeforeTheScrollBarHidIsAnsweredSafely()
    {
        QScrollArea area;
        area.resize(200, 150);
        auto* content = new QWidget;
        content->setMinimumSize(180, 600);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(area.verticalScrollBar()->isVisible());

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(iface);
        const int countedWhileShown = iface->childCount();
        QVERIFY(countedWhileShown >= 2);

        content->setMinimumSize(100, 50);
        content->resize(100, 50);
        QTRY_VERIFY(!area.verticalScrollBar()->isVisible());
        for (int index = 0; index < countedWhileShown + 2; ++index) {
            QAccessibleInterface* child = iface->child(index);
            if (index >= iface->childCount())
                QCOMPARE(child, nullptr);
            else
                QVERIFY(child && child->isValid() && child->object());
        }
    }

    // Item views are scroll areas too, and keep the interface that reads out their rows.
    void itemViewsKeepTheirOwnInterface()
    {
        QListWidget list;
        list.addItems({QStringLiteral("一"), QStringLiteral("二")});
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QVERIFY(iface->tableInterface());
    }
};

PLINDO_TEST(TstScrollAreaAccessible)
#include "tst_scroll_area_accessible.moc"
