#pragma once

#include "kit/icons/settings_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <optional>

class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// One row of the settings page: a leading icon, the title, an optional subtitle and at the end either the
// forward arrow of an opener or a control of its own. Disabled, it greys out and ignores taps.
class SettingsTile : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTile)
public:
    SettingsTile(SettingsIcon icon, const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setIcon(SettingsIcon icon);
    // Invalid: the theme's colour for icons, titles and subtitles.
    void setIconColor(const QColor& color);
    void setTitleColor(const QColor& color);
    void setSubtitleColor(const QColor& color);
    void setTitleBold(bool bold);
    void setShowsArrow(bool shows);
    bool showsArrow() const { return m_arrow; }
    // Extra space on the left, for the small tiles under an expandable one.
    void setIndent(int indent);
    // A widget at the end, after the texts (the arrow, when shown, comes after it).
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return m_trailing; }
    QLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    void updateMargins();

    SettingsIcon m_icon;
    QColor m_iconColor;
    QColor m_titleColor;
    QColor m_subtitleColor;
    bool m_titleBold = false;
    bool m_arrow = false;
    int m_indent = 0;
    QHBoxLayout* m_row;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_trailing = nullptr;
};

// A plain settings card: the tiles in order, thin dividers inset 16 px between them.
class SettingsGroup : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsGroup)
public:
    explicit SettingsGroup(QWidget* parent = nullptr);

    void addTile(QWidget* tile);
    QList<QWidget*> tiles() const { return m_tiles; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QVBoxLayout* tileColumn() const { return m_column; }

private:
    QVBoxLayout* m_column;
    QList<QWidget*> m_tiles;
};

// The header of a collapsible group: the icon on its badge, the title and the one-line summary.
class SettingsGroupHeader final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsGroupHeader)
public:
    SettingsGroupHeader(SettingsIcon icon, const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString summary() const;
    void setSummary(const QString& summary);
    void setExpandedLook(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();

    SettingsIcon m_icon;
    bool m_expanded = false;
    QLabel* m_title;
    ElidedLabel* m_summary;
};

// A settings card whose header opens and closes its tiles; closed when made.
class CollapsibleSettingsGroup final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollapsibleSettingsGroup)
public:
    CollapsibleSettingsGroup(SettingsIcon icon, const QString& title, const QString& summary,
                             QWidget* parent = nullptr);

    SettingsGroupHeader* header() const { return m_header; }
    QString title() const { return m_header->title(); }
    QString summary() const { return m_header->summary(); }
    void setSummary(const QString& summary) { m_header->setSummary(summary); }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void addTile(QWidget* tile);
    QList<QWidget*> tiles() const { return m_tiles; }

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsGroupHeader* m_header;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QList<QWidget*> m_tiles;
    bool m_expanded = false;
};

// The thin line between two tiles; `inset` px free at both ends.
class SettingsDivider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDivider)
public:
    explicit SettingsDivider(int inset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};

// The fill of both kinds of settings card, for the current theme.
QColor settingsCardColor();
