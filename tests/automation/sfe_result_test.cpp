// Result codes and their texts as methods hand them to clients.
#include "automation/SfeResult.h"
#include "tests/core/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QSet>

// Checks how a result reaches a client: the text looked up for a code, the filling of optional
// outputs, and the fixed answer of unsupported methods. The returned S_OK or E_POINTER only tells
// whether the call could answer; the outcome itself travels in the code and text written through
// the pointers.
TEST(SfeResultTest, EveryCodeHasItsOwnTextAndOthersAnEmptyOne)
{
    struct Case {
        int32_t code;
        const char* text;
    };
    for (const Case& c : {Case{SFE_OK, "OK"}, Case{SFE_SLOTNOTCONNECTED, "Slot is not connected to server"},
                          Case{SFE_TABLENOTFOUND, "Table is not found in the COM-Server list"},
                          Case{SFE_METHODNOTSUPPORTED, "Method is not supported"},
                          Case{SFE_WRONGHIDDEN, "Wrong Hidden value"}})
        EXPECT_EQ(GetSfeMessage(c.code), QString::fromLatin1(c.text)) << c.code;

    QSet<QString> texts;
    // Covers 0 up to kSfeCodeCount - 1, so raising the count without supplying a distinct,
    // non-empty text fails here.
    for (int32_t code = 0; code < kSfeCodeCount; ++code) {
        EXPECT_FALSE(GetSfeMessage(code).isEmpty()) << code;
        texts.insert(GetSfeMessage(code));
    }
    EXPECT_EQ(texts.size(), kSfeCodeCount) << "no two codes share a text";

    // As each code below kSfeCodeCount must have a text, an empty one for 36 means the count is at
    // most 36. Growing past that requires another number here and in the SetSfeResult cases.
    for (int32_t code : {36, -1, 1000}) {
        const QString text = GetSfeMessage(code);
        EXPECT_TRUE(text.isEmpty()) << code;
        EXPECT_FALSE(text.isNull()) << code << ": clients receive an empty text, never a null one";
    }
}

TEST(SfeResultTest, SetSfeResultFillsTheHalvesItIsGiven)
{
    struct Case {
        int32_t code;
        bool withCode;
        bool withText;
        const char* text;
    };
    // A null pointer means that half is not wanted and is no error. Codes without a text, 36 and
    // -1, are still stored unchanged, with an empty text beside them.
    const Case cases[] = {
        {SFE_WRONGSECURITY, true, true, "Wrong Security"},
        {36, true, true, ""},
        {-1, true, true, ""},
        {SFE_WRONGSECURITY, false, true, "Wrong Security"},
        {SFE_WRONGSECURITY, true, false, nullptr},
        {SFE_WRONGSECURITY, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Both starting values differ from every expected result, so an output that should have
        // been left alone shows any write.
        int32_t retCode = 12345;
        QString msg = QStringLiteral("untouched");
        EXPECT_EQ(SetSfeResult(c.code, c.withCode ? &retCode : nullptr, c.withText ? &msg : nullptr), S_OK);
        EXPECT_EQ(retCode, c.withCode ? c.code : 12345) << c.code;
        EXPECT_EQ(msg, c.withText ? QString::fromLatin1(c.text) : QStringLiteral("untouched")) << c.code;
        // Needed besides the comparison above, since QString treats null and empty strings as
        // equal.
        EXPECT_FALSE(msg.isNull());
    }
}

TEST(SfeResultTest, UnsupportedMethodsClearTheirOutValuesOrRefuseMissingPointers)
{
    int32_t retCode = -7;
    QString msg;
    EXPECT_EQ(MethodNotSupported(&msg, &retCode), S_OK);
    EXPECT_EQ(retCode, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(msg, u"Method is not supported");

    int32_t newId = 99;
    retCode = -7;
    msg.clear();
    // The overload with an id also resets it, here from 99 to 0, so the caller keeps no stale id.
    EXPECT_EQ(MethodNotSupported(&newId, &msg, &retCode), S_OK);
    EXPECT_EQ(newId, 0);
    EXPECT_EQ(retCode, SFE_METHODNOTSUPPORTED);
    EXPECT_EQ(msg, u"Method is not supported");

    // A missing out-pointer: E_POINTER and nothing written.
    newId = 99;
    retCode = -7;
    msg = QStringLiteral("kept");
    EXPECT_EQ(MethodNotSupported(nullptr, &retCode), E_POINTER);
    EXPECT_EQ(MethodNotSupported(&msg, nullptr), E_POINTER);
    EXPECT_EQ(MethodNotSupported(nullptr, &msg, &retCode), E_POINTER);
    EXPECT_EQ(MethodNotSupported(&newId, nullptr, &retCode), E_POINTER);
    // Only the last pointer is missing, yet newId and msg must keep their values: all pointers
    // have to be checked before the first write.
    EXPECT_EQ(MethodNotSupported(&newId, &msg, nullptr), E_POINTER);
    EXPECT_EQ(newId, 99);
    EXPECT_EQ(retCode, -7);
    EXPECT_EQ(msg, u"kept");
}
