#pragma once

#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;

// The To-do tab's filter chips in one sideways-scrolling row: "全部", "心愿计划" while open plan tasks
// exist, then "#<tag>" for the most used tags (RecordLimits::kTagChipsShown of them, the selected one among
// them), most used first. Each chip reports its new selected state. The chips are made once for a set of tags and
// kept while it stays the same.
class CaptureFilterBar final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureFilterBar)
public:
    static constexpr int kHeight = 44;

    explicit CaptureFilterBar(QWidget* parent = nullptr);

    // tags: the account's tags, most used first. selectedTag: the tag chip shown selected (none when the plan
    // filter is in force or no tag is chosen).
    void setChips(const QStringList& tags, bool planChip, bool planSelected, const std::optional<QString>& selectedTag);
    QList<QPushButton*> chips() const;
    QPushButton* chip(const QString& text) const;

signals:
    void allChosen();
    void planToggled(bool selected);
    void tagToggled(const QString& tag, bool selected);

private:
    void makeChips(const QStringList& tags, bool planChip);

    QPushButton* m_all = nullptr;
    QPushButton* m_plan = nullptr;
    QList<QPushButton*> m_tagChips;
    QStringList m_tags;
};
