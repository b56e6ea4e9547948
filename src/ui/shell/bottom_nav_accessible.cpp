/*
 * Gives assistive tools a tree for a bar that paints its entries itself and so has no child
 * widgets for them. A factory registered with Qt answers for the bar with a tab list, which makes
 * an entry object for a tab when it is first asked for and keeps its id. Entries store just the
 * bar and a tab number: label, place and selection are looked up at each query, and a press goes
 * back to the bar as a choice of that tab.
 */
#include "bottom_nav_accessible.h"

#include "home_shell_nav.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

// One entry of the bar: a tab named by its label, selected while its tab shows; pressing it chooses the tab.
class BottomNavEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BottomNavEntryAccessible(BottomNavBar* bar, int tab) : m_bar(bar), m_tab(tab) {}

    // An entry can outlive its tab: if the check-in tab leaves the bar while a client still holds
    // the entry, it reports itself invalid until the tab returns.
    bool isValid() const override { return m_bar && m_bar->destinations().contains(m_tab); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        return shellTabs().value(m_tab).label;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_bar->entryRect(m_tab);
        // Qt expects accessible rectangles in screen coordinates, while entryRect works in the
        // bar's own.
        return QRect(m_bar->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && m_bar->selectedTab() == m_tab;
        state.invisible = !m_bar || !m_bar->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the action base; with two bases, handing out plain this as
        // void* would give the wrong address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_bar->choose(m_tab);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int tab() const { return m_tab; }

private:
    QPointer<BottomNavBar> m_bar;
    int m_tab;
};

class BottomNavAccessible final : public QAccessibleWidget {
public:
    explicit BottomNavAccessible(BottomNavBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~BottomNavAccessible() override
    {
        // The entries belong to no QObject, so Qt's registry would not drop them along with the
        // bar.
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
    }
    BottomNavAccessible(const BottomNavAccessible&) = delete;
    BottomNavAccessible& operator=(const BottomNavAccessible&) = delete;

    int childCount() const override { return int(bar()->destinations().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int>& tabs = bar()->destinations();
        if (index < 0 || index >= tabs.size())
            return nullptr;
        const int tab = tabs.at(index);
        // Keyed by tab, not by index, so an entry survives a change of the bar: with the check-in
        // tab gone, moments moves from index 4 to 3 and keeps its id. A tab not met before yields
        // 0, which is no valid id.
        if (const QAccessible::Id id = m_entries.value(tab))
            return QAccessible::accessibleInterface(id);
        auto* entry = new BottomNavEntryAccessible(bar(), tab);
        m_entries.insert(tab, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(bar()->destinations().indexOf(it.key()));
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* entry = child(i);
            if (entry && entry->rect().contains(x, y))
                return entry;
        }
        return nullptr;
    }

private:
    BottomNavBar* bar() const { return static_cast<BottomNavBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_entries;
};

QAccessibleInterface* bottomNavFactory(const QString& className, QObject* object)
{
    // Qt asks with the class name from the meta-object, so this string must follow any renaming of
    // BottomNavBar. The match is also what makes the static_cast here and in bar() valid.
    if (className == QLatin1String("BottomNavBar") && object && object->isWidgetType())
        return new BottomNavAccessible(static_cast<BottomNavBar*>(object));
    return nullptr;
}

} // namespace

void installBottomNavAccessibility()
{
    // Each BottomNavBar calls this on construction; the static's one-time initialisation keeps the
    // factory from being registered twice.
    static const bool installed = [] {
        QAccessible::installFactory(&bottomNavFactory);
        return true;
    }();
    (void)installed;
}
