#pragma once

#include <QDate>
#include <QFrame>
#include <QPointer>

class SharedListState;

// The Today tab's strip of shared tasks: what is assigned to the user and what is due by the day. A tap
// opens the one list, or the overview when there are several.
class SharedTodayStrip final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedTodayStrip)
public:
    // Null when both counts are 0.
    static SharedTodayStrip* make(SharedListState* state, QDate day);
    // "共享清单：指派给你 2 件，今天到期 1 件".
    static QString textFor(int assigned, int due);

    QString text() const { return m_text; }
    // The list opened by a tap; empty when the tap opens the overview.
    const QString& singleListId() const { return m_singleListId; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SharedTodayStrip(SharedListState* state, const QString& text, QString singleListId);

    QPointer<SharedListState> m_state;
    QString m_text;
    QString m_singleListId;
};
