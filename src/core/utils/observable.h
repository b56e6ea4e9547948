#pragma once

#include <QObject>
#include <utility>

// The signal half of Observable (templates cannot declare signals).
class ObservableBase : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ObservableBase)
public:
    using QObject::QObject;

signals:
    void changed();
};

// A process-wide value that code in one area sets and another reacts to. Setting the value it already
// holds notifies nobody.
template <typename T> class Observable final : public ObservableBase {
public:
    explicit Observable(T initial = T{}) : m_value(std::move(initial)) {}

    const T& value() const { return m_value; }
    void set(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        emit changed();
    }

private:
    T m_value;
};

// A request counter: every request moves it by one, and the listener acts on each change.
class RequestCounter final : public ObservableBase {
public:
    using ObservableBase::ObservableBase;

    int value() const { return m_value; }
    void request()
    {
        ++m_value;
        emit changed();
    }

private:
    int m_value = 0;
};
