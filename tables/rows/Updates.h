#pragma once
// Rows of the broker server's update offers: UPDATE_INFO lists the files on
// offer, UPDATE_DATA carries their contents in blocks of hexadecimal text,
// each with its own check value. CLUpdateInfo is also the updater's working
// record: its copies carry the assembled file bytes and the offering slot.
#include "core/DataArray.h"
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QByteArray>
#include <QString>

// UPDATE_INFO.
class CLUpdateInfo : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLUpdateInfo)
    static constexpr uint8_t kKind = 118;
    CLUpdateInfo() : CItem(kKind) {}
    // A copy takes every member, the file bytes and the slot included, and
    // the row header; never the change map.
    CLUpdateInfo(const CLUpdateInfo&) = default;
    CLUpdateInfo& operator=(const CLUpdateInfo&) = default;
    ~CLUpdateInfo() override = default;

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    // Whether the name is a bare file name that cannot leave the folder it is
    // written to: not empty, no path separator or drive colon, no "..", no
    // control character, not ".". A FILENAME from the server that is not is
    // refused (left empty) and logged.
    static bool IsPlainFileName(const QString& name);

    QString UPDATEID;
    QString NAME;
    QString FILENAME;
    QString VERSION;
    QString RELEASE;
    QString PLATFORM;
    QString TYPE;
    QString STATUS;
    int32_t IMPORTANCE = 0;
    TimeValue TIME = 0;
    TimeValue TIMECREATED = 0;
    TimeValue TIMEMODIFIED = 0;
    TimeValue TIMEACCESSED = 0;
    int32_t FILEATTRIBUTES = 0;
    QString DESCRIPTION;
    int32_t TOTALBLOCKS = 0;
    int32_t SIZE = 0;
    int32_t CRC = 0;
    // Empty in table rows; the updater's copies hold the assembled file.
    CDataArray FileData;
    // 0 in table rows; the update check sets the offering slot.
    int32_t SlotIndex = 0;
    ChangeMap m_changeMap;
};

// UPDATE_DATA.
class CLUpdateData : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLUpdateData)
    static constexpr uint8_t kKind = 119;
    CLUpdateData() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    // The block's bytes: DATA as code page 1251 read as hexadecimal pairs
    // (either case). False, with `bytes` empty, for an odd count of digits or
    // a character that is not one.
    bool GetBlockBytes(QByteArray& bytes) const;
    // The block check value: the CRC-32 register after the bytes, started
    // at 0xFFFFFFFF and not inverted at the end.
    static uint32_t CheckValue(const QByteArray& bytes);
    // Whether DATA decodes and its check value equals CRC; the bytes in
    // `bytes` when it does.
    bool IsIntact(QByteArray* bytes = nullptr) const;

    QString UPDATEID;
    int32_t BLOCKID = 0;
    QString DATA;
    int32_t CRC = 0;
    int64_t m_nReserved = 0;  // filled by nothing; copied
};
