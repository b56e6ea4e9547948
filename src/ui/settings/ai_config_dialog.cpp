/*
 * Shows a modal form for the AI service settings and returns what was pressed. The constructor
 * puts a title, a scrolling form and a button row in the panel, and panelGeometry() measures those
 * three parts to size it. Save and clear close the overlay with an AiConfigAnswer wrapped in a
 * QVariant, which showAiConfigDialog() unwraps for its caller. Nothing is stored here; acting on
 * the answer is left to the caller.
 */
#include "ai_config_dialog.h"

#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kNotice =
    QStringLiteral("填写任意 OpenAI 兼容服务（OpenAI / DeepSeek / 硅基流动等），地址须以 https:// 开头。留空 Key "
                   "则使用本地模板拆解。配置仅保存在本机。\n"
                   "点「AI 拆解」时，这条事项的标题、备注和截止时间会直接发到你填的这个地址，不经过我们的服务器。");

// Adds a caption and its field to the column and returns the field, so the caller can adjust it
// and read it later. The caption is a separate label, so its text is also set as the field's
// accessible name.
QLineEdit* addField(QVBoxLayout* column, QWidget* parent, const QString& label, const QString& value,
                    const QString& hint)
{
    auto* caption = new QLabel(label, parent);
    caption->setProperty("textRole", QStringLiteral("labelLarge"));
    column->addWidget(caption);
    auto* field = new QLineEdit(value, parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    column->addWidget(field);
    return field;
}

} // namespace

AiConfigDialog::AiConfigDialog(QWidget* context, const AiConfig& stored) : ModalOverlay(context, 0.54)
{
    paintPanelAsDialog();
    auto* outer = new QVBoxLayout(panel());
    outer->setContentsMargins(24, 22, 24, 18);
    outer->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("AI 服务配置"), panel());
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    outer->addWidget(title);
    // Kept only so that panelGeometry() can measure the title's height.
    m_title = title;

    auto* scroll = new QScrollArea(panel());
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the form follow the viewport's width, so the notice wraps instead of being cut off
    // while horizontal scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                         " QWidget#aiConfigContent { background: transparent; }"));
    auto* content = new QWidget();
    m_content = content;
    // Must match the selector in the style sheet above. Selecting by name limits the transparent
    // background to this widget, so the input fields keep theirs.
    content->setObjectName(QStringLiteral("aiConfigContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 6);
    column->setSpacing(6);
    auto* notice = new QLabel(kNotice, content);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("font-size: 12px;"));
    notice->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(notice);
    column->addSpacing(6);
    m_baseUrl = addField(column, content, QStringLiteral("API 地址"), stored.baseUrl,
                         QStringLiteral("https://api.openai.com/v1"));
    column->addSpacing(4);
    m_apiKey = addField(column, content, QStringLiteral("API Key"), stored.apiKey, QStringLiteral("sk-…"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    // Character 8226 is the bullet, used to mask each typed character.
    m_apiKey->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    column->addSpacing(4);
    m_model = addField(column, content, QStringLiteral("模型"), stored.model, QStringLiteral("gpt-4o-mini"));
    // The scroll area takes ownership of the content, which has had no parent until now. Its
    // layout is already in place, as QScrollArea needs for correct sizing.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    m_buttons = new QWidget(panel());
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_clear = new QPushButton(QStringLiteral("清除配置"), m_buttons);
    m_clear->setProperty("variant", QStringLiteral("text"));
    m_cancel = new QPushButton(QStringLiteral("取消"), m_buttons);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_save = new QPushButton(QStringLiteral("保存"), m_buttons);
    m_save->setProperty("size", QStringLiteral("compact"));
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addWidget(m_buttons);

    // Reads the fields at the moment of the click. A clear answer carries them too, so the caller
    // has to check the kind before using them.
    auto answer = [this](Answer kind) {
        AiConfigAnswer result{kind, AiConfig{m_baseUrl->text(), m_apiKey->text(), m_model->text()}};
        closeWith(QVariant::fromValue(result));
    };
    connect(m_clear, &QPushButton::clicked, this, [answer] { answer(Answer::clear); });
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    connect(m_save, &QPushButton::clicked, this, [answer] { answer(Answer::save); });
    // Comes last because panelGeometry() uses m_content, m_title and m_buttons without null
    // checks.
    showOverlay();
}

QRect AiConfigDialog::panelGeometry() const
{
    const int width = std::min(460, std::max(260, this->width() - 64));
    // The scroll area asks for no height of its own: the panel fits its content unless the window is short.
    const int contentHeight = m_content->layout()->totalHeightForWidth(width - 48 - 4);
    // Adds the top and bottom margins, 22 and 18, and the two 14 px gaps between the three parts:
    // 68 px plus the measured heights. Change these numbers together with the constructor's.
    const int wanted = 22 + 18 + 2 * 14 + m_title->sizeHint().height() + m_buttons->sizeHint().height() + contentHeight;
    // In a 600 px window the panel stops at 552 and the form scrolls; the limit itself never drops
    // below 240.
    const int height = std::min(wanted, std::max(240, this->height() - 48));
    return centeredPanel(width, height);
}

QCoro::Task<std::optional<AiConfigAnswer>> showAiConfigDialog(QWidget* context, AiConfig stored)
{
    auto* dialog = new AiConfigDialog(context, stored);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // Covers both an overlay closed without a result and a result of another type.
    if (!result || !result->canConvert<AiConfigAnswer>())
        co_return std::nullopt;
    co_return result->value<AiConfigAnswer>();
}
