#pragma once

#include <QString>
#include <stdexcept>

// A failure of one of the platform stores or of decoding stored JSON; carries a readable text.
class StorageError final : public std::runtime_error {
public:
    explicit StorageError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
