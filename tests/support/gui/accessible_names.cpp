/*
 * Walks the accessibility tree under a widget and hands each shown, enabled control to a visitor
 * with its trimmed name. One check lists the controls whose name fails the spoken test, the other
 * counts the names that pass it, so nameless controls are not reported as repeats.
 */
#include "accessible_names.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

namespace {

bool holdsChinese(const QString& text)
{
    // Surrogate halves lie above this bound too, so an emoji beyond U+FFFF already passes here.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// Chinese, or an emoji of its own (the icon choices are named by their emoji, which screen readers say).
bool isSpoken(const QString& name)
{
    if (holdsChinese(name))
        return true;
    // Reached by symbols below U+2E80: "✓" alone passes, "✓ OK" does not, because of its Latin
    // letters.
    const bool latin = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
    const bool symbol = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x2000; });
    return symbol && !latin;
}

// A control a user operates, as opposed to its containers and the scroll bars that come with them.
bool isControl(QWidget* widget)
{
    // Has to come first: a scroll bar is also a QAbstractSlider and would pass below.
    if (qobject_cast<QScrollBar*>(widget))
        return false;
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
           qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QTextEdit*>(widget);
}

template <typename Visit> void walkControls(QAccessibleInterface* node, const Visit& visit, int depth = 0)
{
    // An invisible node ends the walk for its whole subtree; the depth limit bounds the recursion.
    if (!node || !node->isValid() || depth > 80 || node->state().invisible)
        return;
    auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget && widget->isVisible() && widget->isEnabled() && isControl(widget))
        visit(widget, node->text(QAccessible::Name).trimmed());
    for (int i = 0; i < node->childCount(); ++i)
        walkControls(node->child(i), visit, depth + 1);
}

} // namespace

namespace accessibleNames {

QStringList unnamedControls(QWidget* top)
{
    QStringList out;
    walkControls(QAccessible::queryAccessibleInterface(top), [&out](QWidget* widget, const QString& name) {
        if (!isSpoken(name))
            out << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName() + u" 「" +
                       name + u"」";
    });
    return out;
}

QStringList repeatedNames(QWidget* top)
{
    QHash<QString, int> counts;
    walkControls(QAccessible::queryAccessibleInterface(top), [&counts](QWidget*, const QString& name) {
        if (isSpoken(name))
            ++counts[name];
    });
    QStringList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 1)
            out << it.key();
    }
    // QHash has no fixed order, so sorting keeps the result the same between runs.
    out.sort();
    return out;
}

} // namespace accessibleNames
