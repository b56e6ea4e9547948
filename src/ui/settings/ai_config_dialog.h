#pragma once

#include "kit/sheets/modal_overlay.h"
#include "models/ai_config.h"

#include <QCoroTask>
#include <optional>

class QLineEdit;
class QPushButton;

// "AI 服务配置": the two notices and the address, key (hidden) and model fields prefilled with the stored
// values, and "清除配置", "取消" and "保存".
class AiConfigDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiConfigDialog)
public:
    enum class Answer { save, clear };

    AiConfigDialog(QWidget* context, const AiConfig& stored);

    QLineEdit* baseUrlField() const { return m_baseUrl; }
    QLineEdit* apiKeyField() const { return m_apiKey; }
    QLineEdit* modelField() const { return m_model; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

protected:
    QRect panelGeometry() const override;

private:
    QWidget* m_content = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_buttons = nullptr;
    QLineEdit* m_baseUrl = nullptr;
    QLineEdit* m_apiKey = nullptr;
    QLineEdit* m_model = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// The pressed answer with the three fields exactly as typed (untrimmed); none when cancelled or dismissed.
struct AiConfigAnswer {
    AiConfigDialog::Answer answer = AiConfigDialog::Answer::save;
    AiConfig fields;
};
QCoro::Task<std::optional<AiConfigAnswer>> showAiConfigDialog(QWidget* context, AiConfig stored);
