#pragma once

#include <QtGlobal>
#include <memory>

class QNetworkReply;

// Aborts a reply as soon as its announced length or the bytes received so far pass `maxBytes`, so that a
// runaway reply is never held whole in memory. After the reply finished, exceeded() tells whether that
// is why it ended (the reply then reports OperationCanceledError).
class ReplySizeGuard final {
public:
    ReplySizeGuard(QNetworkReply* reply, qint64 maxBytes);

    bool exceeded() const { return *m_exceeded; }

private:
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
};
