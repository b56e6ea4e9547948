/*
 * Keeps an optional value behind one pointer to a reference-counted box, a null pointer meaning no
 * value. Building from a value allocates a box with a count of 1; copying only raises the count,
 * and release() lowers it and deletes the box with its last holder. Access to the value is const,
 * so a change means assigning anew, which leaves other copies on their old box. The count is
 * atomic but m_box is not: assigning to one object while another thread reads that same object
 * needs a lock.
 */
#pragma once

#include <QAtomicInt>
#include <optional>
#include <type_traits>
#include <utility>

// An optional value kept on the heap and shared between copies: one pointer wide, for members that are
// rarely set in records kept by the hundred thousand. The value is never changed in place (a new one is
// assigned), so copies stay independent values and may be read from several threads.
template <typename T> class SharedOptional final {
public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {} // NOLINT(google-explicit-constructor)
    // The exclusions leave copies, moves, optionals and nullopt to their own overloads. Without
    // them this template could win for a non-const SharedOptional argument, being the closer
    // match.
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, SharedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
        SharedOptional(U&& value) // NOLINT(google-explicit-constructor)
        : m_box(new Box{QAtomicInt(1), T(std::forward<U>(value))})
    {
    }
    SharedOptional(const std::optional<T>& value) // NOLINT(google-explicit-constructor)
        : m_box(value ? new Box{QAtomicInt(1), *value} : nullptr)
    {
    }
    // Moves the value out but leaves the source optional engaged, holding a moved-from T.
    SharedOptional(std::optional<T>&& value) // NOLINT(google-explicit-constructor)
        : m_box(value ? new Box{QAtomicInt(1), std::move(*value)} : nullptr)
    {
    }
    SharedOptional(const SharedOptional& other) : m_box(other.m_box)
    {
        if (m_box)
            m_box->refs.ref();
    }
    SharedOptional(SharedOptional&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    ~SharedOptional() { release(); }

    SharedOptional& operator=(const SharedOptional& other)
    {
        // The copy takes its reference before the old box is given up, so self-assignment works.
        // After the swap the old box is released by copy's destructor.
        SharedOptional copy(other);
        std::swap(m_box, copy.m_box);
        return *this;
    }
    SharedOptional& operator=(SharedOptional&& other) noexcept
    {
        // The old box passes to other and is held until other is destroyed or assigned again.
        std::swap(m_box, other.m_box);
        return *this;
    }
    SharedOptional& operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }

    // The plain optional, for code written against one.
    operator std::optional<T>() const // NOLINT(google-explicit-constructor)
    {
        return m_box ? std::optional<T>(m_box->value) : std::nullopt;
    }
    std::optional<T> toOptional() const { return *this; }

    bool has_value() const { return m_box != nullptr; }
    explicit operator bool() const { return m_box != nullptr; }
    // Needs a value: without one this reads through a null pointer. value() checks first and
    // throws.
    const T& operator*() const { return m_box->value; }
    const T* operator->() const { return &m_box->value; }
    const T& value() const
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }
    template <typename U> T value_or(U&& fallback) const
    {
        return m_box ? m_box->value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset()
    {
        release();
        m_box = nullptr;
    }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b)
    {
        // The same box, or both empty: equal without comparing the values.
        if (a.m_box == b.m_box)
            return true;
        return a && b ? *a == *b : false;
    }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a; }
    friend bool operator==(const SharedOptional& a, const std::optional<T>& b)
    {
        // Unless both hold a value, they are equal only when both are empty.
        return a && b ? *a == *b : a.has_value() == b.has_value();
    }
    template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, SharedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>) friend bool
    operator==(const SharedOptional& a, const U& b)
    {
        return a && *a == b;
    }

private:
    struct Box {
        QAtomicInt refs;
        T value;
    };
    // Gives up this object's reference but leaves m_box pointing at the box. An object that lives
    // on must clear the pointer, as reset() does, or its destructor would count down a second
    // time.
    void release()
    {
        if (m_box && !m_box->refs.deref())
            delete m_box;
    }

    Box* m_box = nullptr;
};
