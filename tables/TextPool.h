#pragma once
// The repeated short texts of one field of a replica (board, security code,
// side, settlement code): one text per distinct value, which every row that
// carries the value shares instead of holding a copy of its own. A field whose
// values do not repeat fills its pool and is then left alone.
//
// The texts are the process's shared copies (SharedText.h): the pool only
// finds one by the value's bytes without taking the store's lock.
#include "tables/SharedText.h"

#include <QString>

#include <cstdint>
#include <memory>

class TextPool {
public:
    // Values longer than this are not pooled.
    static constexpr qsizetype kLongest = sharedtext::kLongest;
    // Distinct values a field may pool.
    static constexpr uint32_t kMostTexts = 4096;

    explicit TextPool(uint32_t mostTexts = kMostTexts) : m_most(mostTexts) {}
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The text of `n` value bytes (code page 1251), pooled; none when the
    // value is empty or too long, or the pool or the process's store is full
    // (then for every value).
    sharedtext::Ref Intern(const char* value, qsizetype n) { return Intern(value, n, n); }
    // The same, with `readable` (at least n) bytes at `value` that may be
    // read, so that the value's bytes are taken a word at a time.
    sharedtext::Ref Intern(const char* value, qsizetype n, qsizetype readable);
    // A field value by the field's bytes as they arrived: its whole `width`
    // (1 to 16 bytes) in two words, the bytes past it 0. A value met before
    // is found without measuring it; a new one is measured by `length()` (its
    // text is that many bytes at `value`). `n` receives the text's length.
    // None as Intern gives none.
    template <class Length>
    sharedtext::Ref InternBytes(const uint64_t (&bytes)[2], int width, const char* value, Length&& length,
                                qsizetype& n)
    {
        Key key;
        key.words[0] = bytes[0];
        key.words[1] = bytes[1];
        key.length = uint32_t(width) | kBytesKey;
        const uint32_t hash = HashOfBytes(key);
        if (const Entry* e = Find(key, hash)) {
            n = e->textLength;
            return e->text;
        }
        n = length();
        if (n <= 0 || n > kLongest || m_count >= m_most)
            return {};
        return Add(key, hash, value, n);
    }
    void Clear();
    uint32_t Count() const { return m_count; }

private:
    // Marks a key of a field's bytes, which no key of a text equals.
    static constexpr uint32_t kBytesKey = 1u << 31;
    static constexpr int kWords = int(kLongest / 8);
    // A value's bytes, zero-padded to whole words, and its length: compared
    // a word at a time.
    struct Key {
        uint64_t words[kWords] = {};
        uint32_t length = 0;
        bool operator==(const Key& other) const
        {
            return length == other.length && words[0] == other.words[0] && words[1] == other.words[1]
                   && words[2] == other.words[2];
        }
    };
    struct Entry {
        Key key;
        uint32_t hash = 0;  // 0: an empty entry
        uint32_t textLength = 0;
        sharedtext::Ref text;
    };
    static uint32_t HashOf(const Key& key);
    // A key of a field's bytes is looked up for most rows of a field of many
    // values (a security's code): a lighter hash, as two words need less mixing.
    static uint32_t HashOfBytes(const Key& key)
    {
        uint64_t h = (key.words[0] ^ key.length) * 0x9E3779B97F4A7C15ull ^ key.words[1] * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return uint32_t(h >> 32) | 1;  // 0 marks an empty entry
    }
    const Entry* Find(const Key& key, uint32_t hash)
    {
        if (!m_capacity)
            return nullptr;
        for (uint32_t j = hash & (m_capacity - 1);; j = (j + 1) & (m_capacity - 1)) {
            const Entry& e = m_entries[j];
            if (!e.hash)
                return nullptr;
            if (e.hash == hash && e.key == key) {
                m_last = &e;
                return &e;
            }
        }
    }
    // Shares the `n` bytes at `value` and files them under the key.
    sharedtext::Ref Add(const Key& key, uint32_t hash, const char* value, qsizetype n);
    void Grow();

    std::unique_ptr<Entry[]> m_entries;
    const Entry* m_last = nullptr;  // the value met last: rows repeat it often
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint32_t m_most = kMostTexts;
};
