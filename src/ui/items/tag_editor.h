#pragma once

#include "kit/controls/app_tag.h"

#include <QStringList>
#include <QWidget>

class FlowLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// A tag chip with a delete mark; a tap on it asks to remove the tag. A tag longer than tags are (held from before
// the limits) shows its beginning.
class RemovableTag final : public AppTag {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemovableTag)
public:
    explicit RemovableTag(const QString& tag, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }

signals:
    void removeRequested(const QString& tag);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_tag;
};

// The tags of one item: its chips, the input (label icon first, optionally an add button at its end) and
// the suggestion chips under it. The owner decides what an addition means and empties the input. The input takes
// a tag's length at most, and an item holding its most tags takes no new one.
class TagEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TagEditor)
public:
    TagEditor(const QString& hint, bool addButton, QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    QToolButton* addButton() const { return m_add; }
    void setTags(const QStringList& tags);
    void setSuggestions(const QStringList& suggestions);
    QStringList tags() const { return m_tags; }
    QStringList suggestions() const { return m_suggestions; }
    QList<QPushButton*> suggestionChips() const;
    RemovableTag* chipFor(const QString& tag) const;

signals:
    // The raw text of the input, or a tapped suggestion.
    void addRequested(const QString& text);
    void removeRequested(const QString& tag);

private:
    void request(const QString& text);

    QLineEdit* m_input = nullptr;
    QToolButton* m_add = nullptr;
    QWidget* m_tagBox = nullptr;
    FlowLayout* m_tagFlow = nullptr;
    QWidget* m_suggestionBox = nullptr;
    FlowLayout* m_suggestionFlow = nullptr;
    QStringList m_tags;
    QStringList m_suggestions;
};
