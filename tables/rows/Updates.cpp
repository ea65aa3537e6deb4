/*
 * Decodes the update offers and their file blocks, and checks a block before its bytes are used.
 * The decode trees map field codes to members, and text and binary rows share them. An offer's
 * FILENAME passes through its own rule, which stores a name only if it is plain. A block goes from
 * hexadecimal text in DATA through GetBlockBytes to CheckValue, and IsIntact runs both and
 * compares the result with the CRC member. Decoding must therefore fill DATA and CRC before
 * IsIntact is asked.
 */
#include "tables/rows/Updates.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "core/WebCodecs.h"
#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

#include <zlib.h>

#include <algorithm>

VL_DEFINE_ROW_CLASS(CLUpdateInfo)
VL_DEFINE_ROW_CLASS(CLUpdateData)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;

namespace {

// FILENAME: the name as sent when it is a plain file name, else empty (the
// updater then has no file to write) and a log line.
bool FileNameRule(CItem& row, const FieldInput& in)
{
    // The cast is unchecked, so this rule may stand only in a tree that decodes CLUpdateInfo rows.
    auto& r = static_cast<CLUpdateInfo&>(row);
    // The name ends at the first NUL or, when it fills the field, at the field's width.
    qsizetype n = 0;
    while (n < in.width && in.value[n] != '\0')
        ++n;
    QString name;
    if (n > 0)
        AssignCp1251(name, in.value, n);
    if (!name.isEmpty() && !CLUpdateInfo::IsPlainFileName(name)) {
        LogTrace(QStringLiteral("Update file name refused (not a plain file name): \"%1\"").arg(name));
        name.clear();
    }
    // Compared after the refusal: a refused name over an empty FILENAME is no change, but over an
    // accepted name it clears that name and reports a change.
    const bool changed = name != r.FILENAME;
    r.FILENAME = name;
    return changed;
}

} // namespace

// --- CLUpdateInfo -----------------------------------------------------------------

bool CLUpdateInfo::IsPlainFileName(const QString& name)
{
    // The test for ".." looks anywhere in the name, so "a..b" is refused as well as "..".
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

const DecodeTree& CLUpdateInfo::BinaryTree()
{
    using C = CLUpdateInfo;
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const DecodeTree tree{
        DecodeText<&C::UPDATEID>(FC::UPDATEID, S::Row),
        DecodeText<&C::NAME>(FC::NAME, S::Row),
        DecodeCustom(FC::FILENAME, &FileNameRule, S::Row),
        DecodeText<&C::VERSION>(FC::VERSION, S::Row),
        DecodeText<&C::RELEASE>(FC::RELEASE, S::Row),
        DecodeText<&C::PLATFORM>(FC::PLATFORM, S::Row),
        DecodeText<&C::TYPE>(FC::TYPE, S::Row),
        DecodeText<&C::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeText<&C::STATUS>(FC::STATUS, S::Field),
        DecodeInt32<&C::IMPORTANCE>(FC::IMPORTANCE, S::Field),
        DecodeField<R::IntegerByType, &C::TIME>(FC::TIME, S::Row),
        DecodeField<R::IntegerByType, &C::TIMECREATED>(FC::TIMECREATED, S::Row),
        DecodeField<R::IntegerByType, &C::TIMEMODIFIED>(FC::TIMEMODIFIED, S::Row),
        DecodeField<R::IntegerByType, &C::TIMEACCESSED>(FC::TIMEACCESSED, S::Row),
        DecodeInt32<&C::TOTALBLOCKS>(FC::TOTALBLOCKS, S::Row),
        DecodeInt32<&C::SIZE>(FC::SIZE, S::Row),
        DecodeInt32<&C::CRC>(FC::CRC, S::Row),
        DecodeInt32<&C::FILEATTRIBUTES>(FC::FILEATTRIBUTES, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// --- CLUpdateData -----------------------------------------------------------------

const DecodeTree& CLUpdateData::BinaryTree()
{
    using C = CLUpdateData;
    static const DecodeTree tree{
        DecodeText<&C::UPDATEID>(FC::UPDATEID, S::Row),
        DecodeText<&C::DATA>(FC::DATA, S::Row),
        DecodeInt32<&C::BLOCKID>(FC::BLOCKID, S::Row),
        DecodeInt32<&C::CRC>(FC::CRC, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

bool CLUpdateData::GetBlockBytes(QByteArray& bytes) const
{
    bytes.clear();
    // A block's digits come in pairs; an odd count is a damaged block, not a
    // last digit to drop.
    if (WideToCp1251(DATA).size() % 2 != 0)
        return false;
    // Decoded into a local first, so digits read before a bad character never reach the caller.
    QByteArray out;
    if (!HexDecode(DATA, out))
        return false;
    bytes = out;
    return true;
}

uint32_t CLUpdateData::CheckValue(const QByteArray& bytes)
{
    // The server's check value is the CRC-32 register before its final
    // inversion, i.e. the complement of the standard CRC-32.
    uLong crc = crc32(0L, Z_NULL, 0);
    const char* p = bytes.constData();
    for (qsizetype left = bytes.size(); left > 0;) {
        // zlib takes a uInt length, which can be narrower than qsizetype, so large input goes in
        // pieces of at most 1 GiB. The running crc carries over, which gives the same result as
        // one call.
        const uInt n = uInt(std::min<qsizetype>(left, qsizetype(1) << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), n);
        p += n;
        left -= n;
    }
    // For the bytes "123456789" the standard CRC-32 is 0xCBF43926 and this returns 0x340BC6D9.
    // Empty input skips the loop and returns 0xFFFFFFFF.
    return ~uint32_t(crc);
}

bool CLUpdateData::IsIntact(QByteArray* bytes) const
{
    QByteArray data;
    // CRC is signed but compared by its 32 bits, so -1 matches 0xFFFFFFFF. On failure the caller's
    // buffer keeps what it held.
    if (!GetBlockBytes(data) || CheckValue(data) != uint32_t(CRC))
        return false;
    if (bytes)
        *bytes = data;
    return true;
}
