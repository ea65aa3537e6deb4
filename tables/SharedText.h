#pragma once
// A short text that rows repeat by the million (board, security code, side,
// settlement code): the member holds the four-byte number of the process's
// single copy of the value instead of a text of its own.
//
// The single copies are never freed, so a row, its copies and whatever reads
// them may keep pointing at one for as long as they like. Only short texts
// are shared, and only so many: a longer value, or any value once the store
// holds its most, is kept by the member itself.
//
// The member reads as a `const QString&` wherever a text is read.
#include <QString>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <type_traits>

class SharedText;

namespace sharedtext {

// Values longer than this are not shared.
constexpr qsizetype kLongest = 24;
// Distinct values the process shares at most.
constexpr qsizetype kMostTexts = qsizetype(1) << 20;

// One of the process's copies and its number (1 up to kMostTexts).
struct Ref {
    const QString* text = nullptr;
    uint32_t id = 0;
};

// The process's copy of `text` (the empty text too); none when the text is
// null or too long, or the store is full. Thread-safe.
Ref Share(const QString& text);
// Distinct values shared so far.
qsizetype Count();
// Slots made so far for texts members own (a slot is used again once its
// member lets it go).
qsizetype OwnedSlots();

// What a member compares with besides another member: kinds of text, told
// by their types alone (asking whether a text compares with T would ask it
// of this member's own comparison again, through its conversion from QString).
template <class T>
concept OtherText = !std::same_as<std::remove_cvref_t<T>, ::SharedText>
                    && (std::is_convertible_v<const T&, QStringView>
                        || std::same_as<std::remove_cvref_t<T>, QLatin1StringView>
                        || std::same_as<std::remove_cvref_t<T>, QChar>
                        || std::is_convertible_v<const T&, const char*>);

namespace detail {
// Texts in pieces of kPiece that never move, found by number without a lock:
// a number is handed out only after its piece is in place.
constexpr uint32_t kPieceBits = 12;
constexpr uint32_t kPiece = 1u << kPieceBits;
// The shared copies by number - 1.
extern std::atomic<QString*> g_shared[kMostTexts / kPiece];
// The texts members own (longer values, or any once the store is full), by
// slot number: a slot is its member's alone until the member gives it back.
constexpr uint32_t kMostOwned = 1u << 31;
extern std::atomic<QString*> g_owned[kMostOwned / kPiece];
inline QString& At(std::atomic<QString*>* pieces, uint32_t n)
{
    return pieces[n >> kPieceBits].load(std::memory_order_acquire)[n & (kPiece - 1)];
}
uint32_t TakeOwnedSlot();
void GiveOwnedSlot(uint32_t slot) noexcept;
} // namespace detail

} // namespace sharedtext

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(const QString& text) { Assign(text); }
    SharedText(QLatin1StringView text) { Assign(QString(text)); }
    SharedText(const SharedText& other) : m_bits(other.IsOwned() ? Own(other.Text()) : other.m_bits) {}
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

    // Takes one of the process's copies (sharedtext::Share gave it).
    // Whether the member is that shared copy.
    bool Holds(sharedtext::Ref shared) const noexcept { return shared.id != 0 && m_bits == shared.id; }
    void SetShared(sharedtext::Ref shared) noexcept
    {
        Drop();
        m_bits = shared.id;
    }

    // Whether the member holds one of the process's copies, which are never
    // freed nor changed: a reader may point at its characters for good.
    bool IsSharedCopy() const noexcept { return m_bits != 0 && !IsOwned(); }

    const QString& Text() const noexcept
    {
        if (!m_bits)
            return Empty();
        if (IsOwned())
            return sharedtext::detail::At(sharedtext::detail::g_owned, m_bits & ~kOwned);
        return sharedtext::detail::At(sharedtext::detail::g_shared, m_bits - 1);
    }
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
        return (a.m_bits == b.m_bits && !a.IsOwned()) || a.Text() == b.Text();
    }
    friend bool operator<(const SharedText& a, const SharedText& b) noexcept { return a.Text() < b.Text(); }
    template <class T>
        requires sharedtext::OtherText<T>
    friend bool operator==(const SharedText& a, const T& b)
    {
        return a.Text() == b;
    }
    template <class T>
        requires sharedtext::OtherText<T>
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
    static constexpr uint32_t kOwned = 1u << 31;

    static const QString& Empty() noexcept { return s_empty; }
    static inline const QString s_empty;  // constant-initialised: reading it checks no guard
    static uint32_t Own(const QString& text)
    {
        const uint32_t slot = sharedtext::detail::TakeOwnedSlot();
        sharedtext::detail::At(sharedtext::detail::g_owned, slot) = text;
        return slot | kOwned;
    }
    bool IsOwned() const noexcept { return (m_bits & kOwned) != 0; }
    void Assign(const QString& text)
    {
        if (text.isNull()) {
            m_bits = 0;
            return;
        }
        const sharedtext::Ref shared = sharedtext::Share(text);
        m_bits = shared.id ? shared.id : Own(text);
    }
    void Drop() noexcept
    {
        if (IsOwned())
            sharedtext::detail::GiveOwnedSlot(m_bits & ~kOwned);
        m_bits = 0;
    }
    void Swap(SharedText& other) noexcept
    {
        const uint32_t b = m_bits;
        m_bits = other.m_bits;
        other.m_bits = b;
    }

    // 0: the null text; a shared copy's number; or, with the top bit set, the
    // slot of a text the member owns.
    uint32_t m_bits = 0;
};

// Hashing for QHash and QSet keyed by these members.
inline size_t qHash(const SharedText& text, size_t seed = 0) noexcept { return qHash(text.Text(), seed); }
