/*
 * Builds the decode tables of the participant rows: a tree pairs field codes with the members that
 * take the values and with stamp rules. Each tree is a function-local static, so the first call
 * constructs it once, even when threads race for it, and later calls return the same object. Both
 * modes share one tree except for CLClientCode, which has a separate TextTree. A new member stays
 * at its default in these trees until it gets an entry here.
 */
#include "tables/rows/AccountRows.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

VL_DEFINE_ROW_CLASS(CLAccount)
VL_DEFINE_ROW_CLASS(CLUser)
VL_DEFINE_ROW_CLASS(CLFirm)
VL_DEFINE_ROW_CLASS(CAFirm)
VL_DEFINE_ROW_CLASS(CLClientCode)
VL_DEFINE_ROW_CLASS(CLDefaultBind)

namespace FC = FieldCode;
using S = StampRule;

// The header's TextTree returns this same tree, so an entry added or removed here changes text
// mode as well. NAME takes the trimming variant, while the codes and account numbers go through
// plain DecodeText.
const DecodeTree& CLAccount::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLAccount::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLAccount::TRDACCID>(FC::TRDACCID, S::None),
        DecodeText<&CLAccount::MAINTRDACCID>(FC::MAINTRDACCID, S::None),
        DecodeText<&CLAccount::TYPE>(FC::TYPE, S::None),
        DecodeTrimmedText<&CLAccount::NAME>(FC::NAME, S::None),
        DecodeText<&CLAccount::BANKACCOUNT>(FC::BANKACCOUNT, S::None),
        DecodeText<&CLAccount::DEPOACCOUNT>(FC::DEPOACCOUNT, S::None),
        DecodeText<&CLAccount::BANKCODE>(FC::BANKCODE, S::None),
        DecodeText<&CLAccount::DEPOCODE>(FC::DEPOCODE, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLUser::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLUser::USERID>(FC::USERID, S::None),
        DecodeTrimmedText<&CLUser::USERNAME>(FC::USERNAME, S::None),
        DecodeText<&CLUser::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLUser::STATUS>(FC::STATUS, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// These entries name CLFirm's own text members. The function is static, not virtual: a call
// through CLFirm gives this tree even when the row is a CAFirm, so the caller must pick the class.
const DecodeTree& CLFirm::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLFirm::FIRMID>(FC::FIRMID, S::None),
        DecodeTrimmedText<&CLFirm::FIRMNAME>(FC::FIRMNAME, S::None),
        DecodeText<&CLFirm::STATUS>(FC::STATUS, S::None),
        DecodeText<&CLFirm::EXCHANGE>(FC::EXCHANGE, S::None),
        DecodeText<&CLFirm::CLIENTCODE>(FC::CLIENTCODE, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// FIRMID here is the int32_t that hides CLFirm's text member of the same name, hence DecodeInt32.
// STATUS alone is stamped by field; the other values are stamped by row.
const DecodeTree& CAFirm::BinaryTree()
{
    static const DecodeTree tree{
        DecodeInt32<&CAFirm::FIRMID>(FC::FIRMID, S::Row),
        DecodeText<&CAFirm::FIRMNAME>(FC::FIRMNAME, S::Row, kDecodeMarkOnChange),
        DecodeText<&CAFirm::EXCHANGE>(FC::EXCHANGE, S::Row, kDecodeMarkOnChange),
        DecodeText<&CAFirm::STATUS>(FC::STATUS, S::Field, kDecodeMarkOnChange),
        DecodeRowState(kDecodeMarkOnDelete),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

const DecodeTree& CLClientCode::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLClientCode::CLIENTCODE>(FC::CLIENTCODE, S::None),
        DecodeText<&CLClientCode::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLClientCode::DETAILS>(FC::DETAILS, S::None),
        DecodeText<&CLClientCode::CLIENTTYPE>(FC::CLIENTTYPE, S::None),
        DecodeText<&CLClientCode::SUBDETAILS>(FC::SUBDETAILS, S::None),
        DecodeText<&CLClientCode::QINVESTOR>(FC::QINVESTOR, S::None),
        DecodeText<&CLClientCode::STATUS>(FC::STATUS, S::None),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// Repeats the value entries of BinaryTree without the two revision entries. A field added to one
// tree has to be added to the other, or the modes fill different members.
const DecodeTree& CLClientCode::TextTree()
{
    static const DecodeTree tree{
        DecodeText<&CLClientCode::CLIENTCODE>(FC::CLIENTCODE, S::None),
        DecodeText<&CLClientCode::FIRMID>(FC::FIRMID, S::None),
        DecodeText<&CLClientCode::DETAILS>(FC::DETAILS, S::None),
        DecodeText<&CLClientCode::CLIENTTYPE>(FC::CLIENTTYPE, S::None),
        DecodeText<&CLClientCode::SUBDETAILS>(FC::SUBDETAILS, S::None),
        DecodeText<&CLClientCode::QINVESTOR>(FC::QINVESTOR, S::None),
        DecodeText<&CLClientCode::STATUS>(FC::STATUS, S::None),
    };
    return tree;
}

// STATUS is stamped as a field, the identifying texts and the description as the row.
const DecodeTree& CLDefaultBind::BinaryTree()
{
    static const DecodeTree tree{
        DecodeText<&CLDefaultBind::BROKERID>(FC::BROKERID, S::Row),
        DecodeText<&CLDefaultBind::ACCOUNT>(FC::ACCOUNT, S::Row),
        DecodeText<&CLDefaultBind::STATUS>(FC::STATUS, S::Field),
        DecodeText<&CLDefaultBind::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}
