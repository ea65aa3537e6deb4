#pragma once
// Growable byte buffer for wire messages and other binary data. Bytes,
// little-endian 32-bit integers and code page 1251 texts are appended or
// replace the content. When the content outgrows the capacity, the capacity
// becomes 2 x step x (needed / step + 1) with a step of 4096 bytes: the
// first byte reserves 8192, the 8193rd raises it to 24576. The buffer has no
// read position of its own.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/Object.h"

class CDataArray : public CObject {
public:
    VL_DECLARE_RUNTIME_CLASS(CDataArray)

    CDataArray();
    CDataArray(const CDataArray& other);
    ~CDataArray() override;

    // Content becomes a copy of the other's bytes.
    CDataArray& operator=(const CDataArray& other);

    // Each returns the number of bytes appended.
    int AddByte(uint8_t byte);
    int AddInt(int32_t value);
    // Appends the code page 1251 bytes of the text, one per character (a
    // character the code page lacks becomes '?'), without length or
    // terminator.
    int AddString(const QString& text);

    CDataArray& operator<<(int32_t value);
    CDataArray& operator<<(const QString& text);

    // Content becomes the code page 1251 bytes of the text.
    CDataArray& Assign(const QString& text);
    CDataArray& Append(const CDataArray& other);
    CDataArray& Append(const QByteArray& bytes);
    CDataArray& Append(const char* bytes, qsizetype count);

    // Overwrite bytes inside the current content (a length word that is known
    // only after the rest was appended). An offset that does not leave room
    // inside the content throws CInvalidArgException.
    void SetByteAt(qsizetype offset, uint8_t byte);
    void SetIntAt(qsizetype offset, int32_t value);

    // Content becomes exactly the one integer (4 bytes).
    CDataArray& Reset(int32_t value);

    // The byte array underneath.
    const char* GetData() const { return m_pData.get(); }
    char* GetData() { return m_pData.get(); }
    qsizetype GetSize() const { return m_nSize; }
    qsizetype GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nSize == 0; }
    // New size; added bytes are zero. Grows by the buffer's own rule.
    void SetSize(qsizetype size);
    void RemoveAll() { m_nSize = 0; }
    QByteArray ToByteArray() const { return QByteArray(GetData(), m_nSize); }

    static constexpr int64_t kGrowthStep = 4096;

private:
    // Makes room for needed bytes of content (the size is not changed).
    void Reserve(qsizetype needed);
    void CheckInside(qsizetype offset, qsizetype count) const;

    std::unique_ptr<char[]> m_pData;
    qsizetype m_nSize = 0;
    qsizetype m_nCapacity = 0;
    int64_t m_nGrowBy = kGrowthStep;
};
