#pragma once

#include "models/inspiration.h"

#include <QWidget>

class AppCard;
class ElidedLabel;
class QLabel;
class QPushButton;

// One note on the list page: its first line, up to two lines of the rest, and a row with the time it was
// written, "转为待办" and "删除". A click elsewhere on the card opens the note.
class InspirationNoteCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InspirationNoteCard)
public:
    explicit InspirationNoteCard(const Inspiration& note, QWidget* parent = nullptr);

    const QString& noteId() const { return m_id; }
    ElidedLabel* titleLabel() const { return m_title; }
    ElidedLabel* restLabel() const { return m_rest; }
    QLabel* timeLabel() const { return m_time; }
    QPushButton* convertButton() const { return m_convert; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void openRequested(const QString& id);
    void convertRequested(const QString& id);
    void deleteRequested(const QString& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    QString m_id;
    ElidedLabel* m_title;
    ElidedLabel* m_rest;
    QLabel* m_time;
    QPushButton* m_convert;
    QPushButton* m_delete;
};
