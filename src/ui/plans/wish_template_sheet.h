#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class AppSheet;
class AppState;
class QLabel;
class QPushButton;
class QToolButton;

// The library of ready-made wishes in the editor sheet: 7 foldable themes of chips to tick, those already on
// the list shown ticked and fixed, and "加入人生清单（N）" that adds the ticked ones in library order.
class WishTemplateSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishTemplateSheet)
public:
    // `below` is the screen that opened the sheet: the success bar shows there.
    WishTemplateSheet(AppState& state, AppSheet* sheet, QWidget* below, QWidget* parent = nullptr);

    static QString _keyOf(const QString& themeId, int index);

    const QSet<QString>& selection() const { return m_selection; }
    bool isBusy() const { return m_busy; }
    QLabel* summary() const { return m_summary; }
    // The fold header of a theme (by library position), its subtitle and whether it is open.
    QToolButton* themeHeader(int theme) const { return m_headers.value(theme); }
    QLabel* themeSubtitle(int theme) const { return m_subtitles.value(theme); }
    bool themeOpen(int theme) const;
    QPushButton* _itemChip(const QString& key) const { return m_chips.value(key); }
    QPushButton* addButton() const { return m_add; }

    void _toggle(const QString& key, bool chosen);
    QCoro::Task<void> _submit();

private:
    QWidget* _themeTile(int theme);
    void refresh();

    QPointer<AppState> m_state;
    QPointer<AppSheet> m_sheet;
    QPointer<QWidget> m_below;
    QSet<QString> m_selection;
    QSet<QString> m_listed; // keys whose title is already a wish
    bool m_busy = false;

    QLabel* m_summary = nullptr;
    QList<QToolButton*> m_headers;
    QList<QLabel*> m_subtitles;
    QList<QWidget*> m_bodies;
    QHash<QString, QPushButton*> m_chips;
    QPushButton* m_add = nullptr;
    QWidget* m_spinner = nullptr;
};

// Opens the template sheet (at most 88 % of the window's height); ends when it closes.
QCoro::Task<void> showLifeGoalTemplateSheet(QWidget* context, AppState& state);
