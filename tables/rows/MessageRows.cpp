/*
 * Tells the decoder which member of a message, news or event row an incoming field fills, and by
 * which rule. Messages and news have one tree for text values and another for binary values, while
 * events use a single tree for both modes. A tree is built on its first call and then shared by
 * all rows of the class, so it must hold nothing that belongs to one row. Members with no rule in
 * the tree in use are not filled by decoding.
 */
#include "tables/rows/MessageRows.h"

#include "core/iface/MicexCodes.h"
#include "platform/ThreadId.h"
#include "tables/RowFactory.h"
#include "tables/rows/FieldRules.h"

VL_DEFINE_ROW_CLASS(CLMessage)
VL_DEFINE_ROW_CLASS(CLNews)
VL_DEFINE_ROW_CLASS(CLEvent)

namespace FC = FieldCode;
using S = StampRule;
using R = ParseRule;
using namespace field_rules;

// Replaces the header's initial 0, so an event made inside the program names its thread even if
// nothing is decoded into it. A THREADID field that arrives later overwrites this value.
CLEvent::CLEvent() : CItem(kKind), THREADID(CurrentThreadId32()) {}

// Covers only five members. TOUSER, REPLYTO and the client and firm numbers are not filled in text
// mode, so readers of a message must accept empty text and 0 there.
const DecodeTree& CLMessage::TextTree()
{
    static const DecodeTree tree{
        DecodeField<R::IntegerText, &CLMessage::MESSAGENO>(FC::MESSAGENO, S::None),
        DecodeText<&CLMessage::FROMUSER>(FC::FROMUSER, S::None),
        DecodeText<&CLMessage::URGENCY>(FC::URGENCY, S::None),
        DecodeField<R::TimeText, &CLMessage::MSGTIME>(FC::MSGTIME, S::None),
        DecodeTrimmedText<&CLMessage::MSGTEXT>(FC::MSGTEXT, S::None),
    };
    return tree;
}

// FROMUSER uses the trimmed rule here but the plain one in text mode, so the same sender may
// differ in padding between the modes. MSGTIME arrives as a 32-bit number instead of a time text.
const DecodeTree& CLMessage::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CLMessage::MESSAGENO>(FC::MESSAGENO, S::None),
        DecodeInt32<&CLMessage::CLIENTIDFROM>(FC::CLIENTIDFROM, S::None),
        DecodeInt32<&CLMessage::CLIENTIDTO>(FC::CLIENTIDTO, S::None),
        DecodeInt32<&CLMessage::FIRMIDFROM>(FC::FIRMIDFROM, S::None),
        DecodeInt32<&CLMessage::FIRMIDTO>(FC::FIRMIDTO, S::None),
        DecodeInt32<&CLMessage::REPLYTO>(FC::REPLYTO, S::None),
        DecodeTrimmedText<&CLMessage::FROMUSER>(FC::FROMUSER, S::None),
        DecodeTrimmedText<&CLMessage::TOUSER>(FC::TOUSER, S::None),
        DecodeTrimmedText<&CLMessage::MSGTEXT>(FC::MSGTEXT, S::None),
        DecodeText<&CLMessage::URGENCY>(FC::URGENCY, S::None),
        DecodeInt32Widened<&CLMessage::MSGTIME>(FC::MSGTIME, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLNews::TextTree()
{
    static const DecodeTree tree{
        DecodeField<R::IntegerText, &CLNews::NEWSNO>(FC::NEWSNO, S::None),
        DecodeField<R::TimeText, &CLNews::TIME>(FC::TIME, S::None),
        DecodeTrimmedText<&CLNews::CONTENTTYPE>(FC::CONTENTTYPE, S::None),
        DecodeTrimmedText<&CLNews::SOURCE>(FC::SOURCE, S::None),
        DecodeTrimmedText<&CLNews::SUBJECT>(FC::SUBJECT, S::None),
        DecodeTrimmedText<&CLNews::BODY>(FC::BODY, S::None),
    };
    return tree;
}

const DecodeTree& CLNews::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CLNews::NEWSNO>(FC::NEWSNO, S::None),
        DecodeInt32Widened<&CLNews::TIME>(FC::TIME, S::None),
        DecodeTrimmedText<&CLNews::CONTENTTYPE>(FC::CONTENTTYPE, S::None),
        DecodeTrimmedText<&CLNews::SOURCE>(FC::SOURCE, S::None),
        DecodeTrimmedText<&CLNews::SUBJECT>(FC::SUBJECT, S::None),
        DecodeTrimmedText<&CLNews::BODY>(FC::BODY, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLEvent::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CLEvent::ID>(FC::ID, S::None),
        DecodeInt32<&CLEvent::TIME2>(FC::TIME2, S::None),
        DecodeInt32Widened<&CLEvent::TIME>(FC::TIME, S::None),
        DecodeInt32<&CLEvent::THREADID>(FC::THREADID, S::Row),
        DecodeText<&CLEvent::SOURCE>(FC::SOURCE, S::None),
        DecodeText<&CLEvent::CATEGORY>(FC::CATEGORY, S::None),
        DecodeText<&CLEvent::LOGIN>(FC::LOGIN, S::None),
        DecodeText<&CLEvent::EVENT>(FC::EVENT, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}
