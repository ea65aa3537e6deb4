/*
 * Builds a description of broker tables in memory and has rowtest::Load turn it into the
 * CMicexIface the row tests use. One list of tables serves both modes: a field is given by name
 * and kind letter, and Field turns the letter into the size and type of the chosen mode.
 */
#include "support/BrokerIface.h"

#include "support/RowTesting.h"

namespace broker {

testkit::FieldDescription Field(const char* name, char kind, bool textMode, bool key)
{
    testkit::FieldDescription f;
    f.name = QString::fromLatin1(name);
    switch (kind) {
    case 'i': f.size = textMode ? 10 : 4; f.type = textMode ? 1 : 18; break;
    case 'l': f.size = textMode ? 20 : 8; f.type = textMode ? 1 : 19; break;
    case 'b': f.size = 1; f.type = textMode ? 1 : 16; break;
    // The same in both modes: the length word stays a 4-byte binary integer even where the other
    // numbers are text.
    case 'n': f.size = 4; f.type = 18; break;
    default: f.size = 10; f.type = textMode ? 0 : 26; break;
    }
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

std::unique_ptr<CMicexIface> LoadIface(bool textMode)
{
    // Carries textMode into every entry below. The POSITIONS field sizes, for example, add up to
    // 76 bytes in binary (4 + 10 + 10 + 6 * 8 + 4) and to 154 in text (10 + 10 + 10 + 6 * 20 + 4).
    auto F = [textMode](const char* name, char kind, bool key = false) { return Field(name, kind, textMode, key); };
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Broker Structure");
    // A nested group is the last field of its table, so no fixed field has to be found behind its
    // length word.
    d.tables = {
        {QStringLiteral("POSITIONS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("TAG", 't'), F("ACCCODE", 't'), F("FREE", 'l'), F("FREE2", 'l'),
          F("OPENBAL", 'l'), F("PREVLIMIT", 'l'), F("CURRENTPOS", 'l'), F("CBPLIMIT", 'l'), F("TNMONEY", 'n')}},
        {QStringLiteral("MONEY"), {}, 0, {},
         {F("TN", 'i'), F("CLIENTID", 'i'), F("OPENBAL", 'l'), F("CURRENTPOS", 'l'), F("MARGINLEVEL", 'i'),
          F("REVID", 'l')}},
        {QStringLiteral("SHARES"), {}, 0, {},
         {F("TN", 'i'), F("CLIENTID", 'i'), F("SECCODE", 't'), F("OPENBAL", 'l'), F("CURRENTPOS", 'l')}},
        {QStringLiteral("HOLDING"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("SECCODE", 't', true), F("OPENBAL", 'l'), F("STARTNET", 'l'),
          F("CURRENTPOS", 'l'), F("QTYNET", 'l'), F("OPENBUYS", 'l'), F("PLANNEDPOSBUY", 'l'),
          F("TNSHARES", 'n')}},
        {QStringLiteral("SVR_CLIENTS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("LOGIN", 't'), F("FULLNAME", 't'), F("FREE", 'l'), F("ROWSTATE", 'b'),
          F("TNMONEY", 'n')}},
        {QStringLiteral("SVR_POSITIONS"), {}, testkit::TableClearable, {},
         {F("CLIENTID", 'i', true), F("SECCODE", 't', true), F("CURRENTPOS", 'l')}},
        {QStringLiteral("DEPOACCOUNTS"), {}, 0, {},
         {F("CLIENTID", 'i', true), F("DEPOID", 't', true), F("TRDACCID", 't')}},
    };
    return rowtest::Load(d);
}

} // namespace broker
