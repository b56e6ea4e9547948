/*
 * Builds the rows of the account page and the themed icon that can lead them. The constructor lays
 * out the leading element, the two texts and a button; later calls change just the subtitle and
 * the button, whose click is passed on as actionClicked. Fonts and colours are set in restyle,
 * which runs once at construction and again on each theme change.
 */
#include "account_info_row.h"

#include "kit/icons/account_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class RowIcon final : public QWidget {
public:
    // The fixed 40 px box centres the 24 px icon drawn below: 8 + 24 + 8 = 40.
    RowIcon(AccountIcon icon, QWidget* parent) : QWidget(parent), m_icon(icon) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const AppThemeData& t = currentTheme();
        // A theme may leave listTileIcon unset; the muted text colour then stands in. Reading it
        // at paint time means no colour is cached here.
        const QColor color = t.controls.listTileIcon.isValid() ? t.controls.listTileIcon : t.scheme.onSurfaceVariant;
        AccountIcons::paint(p, m_icon, QRectF(8, 8, 24, 24), color);
    }

private:
    AccountIcon m_icon;
};

} // namespace

QWidget* accountRowIcon(int accountIcon, QWidget* parent)
{
    // The int must hold an AccountIcon value, since the cast accepts any number.
    return new RowIcon(AccountIcon(accountIcon), parent);
}

AccountInfoRow::AccountInfoRow(QWidget* leading, const QString& title, QWidget* parent)
    : QWidget(parent), m_leading(leading), m_title(new QLabel(title, this)), m_subtitle(new QLabel(this)),
      m_action(new QPushButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    // The row becomes the owner of the leading widget, which must not be null.
    leading->setParent(this);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addLayout(texts, 1);
    m_action->setProperty("variant", QStringLiteral("text"));
    m_action->setProperty("size", QStringLiteral("compact"));
    m_action->setCursor(Qt::PointingHandCursor);
    // Stays hidden until setAction gives it a label.
    m_action->hide();
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this, &AccountInfoRow::actionClicked);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AccountInfoRow::restyle);
    restyle();
}

QString AccountInfoRow::title() const
{
    return m_title->text();
}

QString AccountInfoRow::subtitle() const
{
    return m_subtitle->text();
}

void AccountInfoRow::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

void AccountInfoRow::setAction(const QString& label)
{
    m_action->setText(label);
    m_action->setVisible(!label.isEmpty());
}

void AccountInfoRow::restyle()
{
    const AppThemeData& t = currentTheme();
    m_title->setFont(t.text.bodyLarge.font());
    m_subtitle->setFont(t.text.bodyMedium.font());
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, t.scheme.onSurface);
    m_title->setPalette(title);
    QPalette subtitle = m_subtitle->palette();
    subtitle.setColor(QPalette::WindowText, t.scheme.onSurfaceVariant);
    m_subtitle->setPalette(subtitle);
}
