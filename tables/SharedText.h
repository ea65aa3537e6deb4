#pragma once
// A short text that rows repeat by the million (board, security code, side,
// settlement code): the member holds one pointer to the process's single copy
// of the value instead of a text of its own.
//
// The single copies are never freed, so a row, its copies and whatever reads
// them may keep pointing at one for as long as they like. Only short texts
// are shared, and only so many: a longer value, or any value once the store
// holds its most, is kept by the member itself.
//
// The member reads as a `const QString&` wherever a text is read.
#include <QString>

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace sharedtext {

// Values longer than this are not shared.
constexpr qsizetype kLongest = 24;
// Distinct values the process shares at most.
constexpr qsizetype kMostTexts = qsizetype(1) << 20;

// The process's copy of `text` (the empty text too); null when the text is
// null or too long, or the store is full. Thread-safe.
const QString* Intern(const QString& text);
// Distinct values shared so far.
qsizetype Count();

} // namespace sharedtext

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(const QString& text) { Assign(text); }
    SharedText(QLatin1StringView text) { Assign(QString(text)); }
    SharedText(const SharedText& other) : m_bits(other.IsOwned() ? Own(*other.Ptr()) : other.m_bits) {}
    SharedText(SharedText&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
    ~SharedText() { Drop(); }

    SharedText& operator=(const SharedText& other)
    {
        if (this != &other) {
            SharedText copy(other);
            Swap(copy);
        }
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    SharedText& operator=(const QString& text)
    {
        // Rows are often given the value they hold (a trade linked to its
        // security takes the security's code): that costs no look-up.
        if (m_bits && !text.isNull() && Text() == text)
            return *this;
        Drop();
        Assign(text);
        return *this;
    }
    SharedText& operator=(QLatin1StringView text) { return *this = QString(text); }

    // Takes one of the process's copies (sharedtext::Intern gave it).
    void SetShared(const QString* shared) noexcept
    {
        Drop();
        m_bits = reinterpret_cast<uintptr_t>(shared);
    }

    const QString& Text() const noexcept { return m_bits ? *Ptr() : Empty(); }
    operator const QString&() const noexcept { return Text(); }
    operator QStringView() const noexcept { return Text(); }

    // The reading side of a text, as the rows' readers use it.
    bool isEmpty() const noexcept { return Text().isEmpty(); }
    bool isNull() const noexcept { return Text().isNull(); }
    qsizetype size() const noexcept { return Text().size(); }
    qsizetype length() const noexcept { return Text().size(); }
    QChar at(qsizetype i) const { return Text().at(i); }
    QChar operator[](qsizetype i) const { return Text()[i]; }
    const QChar* constData() const noexcept { return Text().constData(); }
    QString trimmed() const { return Text().trimmed(); }
    QByteArray toLatin1() const { return Text().toLatin1(); }
    QByteArray toUtf8() const { return Text().toUtf8(); }
    template <class T>
    bool startsWith(const T& s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return Text().startsWith(s, cs); }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept
    {
        return a.m_bits == b.m_bits || a.Text() == b.Text();
    }
    friend bool operator<(const SharedText& a, const SharedText& b) noexcept { return a.Text() < b.Text(); }
    template <class T>
        requires(!std::same_as<std::remove_cvref_t<T>, SharedText> && requires(const QString& s, const T& t) { s == t; })
    friend bool operator==(const SharedText& a, const T& b)
    {
        return a.Text() == b;
    }
    template <class T>
        requires(!std::same_as<std::remove_cvref_t<T>, SharedText> && requires(const QString& s, const T& t) { s < t; })
    friend bool operator<(const SharedText& a, const T& b)
    {
        return a.Text() < b;
    }
    friend QString operator+(const SharedText& a, const QString& b) { return a.Text() + b; }
    friend QString operator+(const QString& a, const SharedText& b) { return a + b.Text(); }
    friend QString operator+(const SharedText& a, const SharedText& b) { return a.Text() + b.Text(); }
    friend QString operator+(const SharedText& a, QLatin1StringView b) { return a.Text() + b; }
    friend QString operator+(QLatin1StringView a, const SharedText& b) { return a + b.Text(); }

private:
    static constexpr uintptr_t kOwned = 1;

    static const QString& Empty() noexcept { return s_empty; }
    static inline const QString s_empty;  // constant-initialised: reading it checks no guard
    static uintptr_t Own(const QString& text) { return reinterpret_cast<uintptr_t>(new QString(text)) | kOwned; }
    bool IsOwned() const noexcept { return (m_bits & kOwned) != 0; }
    const QString* Ptr() const noexcept { return reinterpret_cast<const QString*>(m_bits & ~kOwned); }
    void Assign(const QString& text)
    {
        if (text.isNull()) {
            m_bits = 0;
            return;
        }
        const QString* shared = sharedtext::Intern(text);
        m_bits = shared ? reinterpret_cast<uintptr_t>(shared) : Own(text);
    }
    void Drop() noexcept
    {
        if (IsOwned())
            delete Ptr();
        m_bits = 0;
    }
    void Swap(SharedText& other) noexcept
    {
        const uintptr_t b = m_bits;
        m_bits = other.m_bits;
        other.m_bits = b;
    }

    // 0: the empty text; a shared copy's address; or, with the low bit set,
    // the address of a text the member owns.
    uintptr_t m_bits = 0;
};

// Hashing for QHash and QSet keyed by these members.
inline size_t qHash(const SharedText& text, size_t seed = 0) noexcept { return qHash(text.Text(), seed); }
