#pragma once

#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;

// The To-do tab's filter chips in one sideways-scrolling row: "全部", "心愿计划" while open plan tasks
// exist, then "#<tag>" for each tag, most used first. Each chip reports its new selected state.
class CaptureFilterBar final : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureFilterBar)
public:
    static constexpr int kHeight = 44;

    explicit CaptureFilterBar(QWidget* parent = nullptr);

    // selectedTag: the tag chip shown selected (none when the plan filter is in force or no tag is chosen).
    void setChips(const QStringList& tags, bool planChip, bool planSelected, const std::optional<QString>& selectedTag);
    QList<QPushButton*> chips() const;
    QPushButton* chip(const QString& text) const;

signals:
    void allChosen();
    void planToggled(bool selected);
    void tagToggled(const QString& tag, bool selected);

private:
    QWidget* m_content;
    QHBoxLayout* m_row;
};
