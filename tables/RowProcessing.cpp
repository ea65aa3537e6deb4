// What a replica keeps beside its rows once a row has been read, and the
// entry of the terminal's own orders into an order table.
#include "tables/TableList.h"

#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Client.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Holding.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

#include <QMutexLocker>

#include <memory>

namespace {

// AddOrderRow repeats these four codes when it picks the class of a new row. A code added only
// there would get an empty key from BuildOrderKey.
bool IsOrderTable(int32_t tableCode)
{
    return tableCode == TableCode::ORDERS || tableCode == TableCode::NEGDEALS || tableCode == TableCode::QUOTES
           || tableCode == TableCode::STOPORDERS;
}

// A list flag of the user's profile; the default when there is no profile.
bool ProfileFlag(const QString& section, const QString& entry, int defaultValue)
{
    // The stored number counts as set when it is anything but 0, and the default goes through the
    // same test.
    const CProfile* profile = AppProfile();
    return (profile ? profile->GetProfileInt(section, entry, defaultValue) : defaultValue) != 0;
}

} // namespace

// Expects m_bNew to be set already: flags and links are made only on a row's first reading, while
// the order map and the holdings stamps follow every reading. The maps keep plain pointers to the
// rows, so a row must leave them before it is destroyed.
void CTableList::ProcessReadRow(CItem& row)
{
    // Every order row read, new or updated, keeps the map of active orders.
    if (row.m_nKind == CLOrder::kKind) {
        if (auto* order = RowCast<CLOrder>(&row)) {
            // Only status "O" counts as active. An order read first with "O" is entered, and taken
            // out when it is read again with any other status.
            if (order->STATUS == QLatin1String("O"))
                m_activeOrders.insert(order->ORDERNO, order);
            else
                m_activeOrders.remove(order->ORDERNO);
            // Counts readings, not orders: one order read three times adds three.
            ++m_nOrderRows;
        }
    }

    if (row.m_bNew) {
        switch (row.m_nKind) {
        case CLSecurity::kKind:
            if (auto* security = RowCast<CLSecurity>(&row)) {
                // Board and code are joined without a separator, so "AB" and "CD1" look up the
                // entry "ABCD1".
                const QString entry = security->SECBOARD + security->SECCODE;
                // With no entry in the profile a security is personal but not hot: the defaults
                // are 1 here and 0 below.
                security->m_bPersonal = ProfileFlag(QStringLiteral("PersonalLists\\SECURITIES"), entry, 1) ? 1 : 0;
                security->m_bHot = ProfileFlag(QStringLiteral("HotLists\\SECURITIES"), entry, 0) ? 1 : 0;
                security->LoadPersonalList();
                security->LoadUserVolatility();
            }
            break;
        case CLIndex::kKind:
            if (auto* index = RowCast<CLIndex>(&row))
                index->m_bPersonal = ProfileFlag(QStringLiteral("PersonalLists\\INDEXES"), index->INDEXCODE, 1) ? 1 : 0;
            break;
        case CAClient::kKind:
            if (auto* client = RowCast<CAClient>(&row))
                m_clientMap.insert(client->CLIENTID, client);
            break;
        case CLHolding::kKind:
            if (auto* holding = RowCast<CLHolding>(&row)) {
                // A client not read yet gives null, which the cast passes on, and the holding is
                // not linked. The link is made only while the holding is new, so clients have to
                // be read before their holdings.
                if (auto* client = dynamic_cast<CAClient*>(m_clientMap.value(holding->CLIENTID, nullptr)))
                    client->m_holdings.insert(holding->SECCODE, holding);
            }
            break;
        case CLDepoAccount::kKind:
            if (auto* account = RowCast<CLDepoAccount>(&row)) {
                if (auto* client = dynamic_cast<CAClient*>(m_clientMap.value(account->CLIENTID, nullptr))) {
                    // The client number is padded with zeros to ten digits: client 42 with DEPOID
                    // 7 gives "0000000042 7".
                    const QString key = QStringLiteral("%1 %2")
                                            .arg(account->CLIENTID, 10, 10, QLatin1Char('0'))
                                            .arg(account->DEPOID);
                    client->m_depoAccounts.insert(key, account);
                }
            }
            break;
        default:
            break;
        }
    }

    // A holding read again still tells its client that the holdings moved.
    if (row.m_nKind == CLHolding::kKind) {
        // Outside the test for new rows, so first readings stamp the client too.
        if (auto* holding = RowCast<CLHolding>(&row)) {
            if (auto* client = dynamic_cast<CAClient*>(m_clientMap.value(holding->CLIENTID, nullptr))) {
                client->m_nHoldingsRowSeq = m_nRowSeq;
                client->m_nHoldingsFieldSeq = m_nFieldSeq;
            }
        }
    }
}

// Joins the key fields in table order: the order number as plain digits, any other key field as
// blanks of its width. With a four-wide key field before ORDERNO, order 1234 gives four blanks and
// "1234". Without a table, or for a table that holds no orders, the key is empty.
QString CTableList::BuildOrderKey(const CLOrder& order) const
{
    QString key;
    if (!m_pTable || !IsOrderTable(m_nTableCode))
        return key;
    const CMicexFields& fields = m_pTable->GetOutFields();
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* field = fields.GetFieldByIndex(i);
        if (!field || !field->m_bKey)
            continue;
        if (field->m_nCode == FieldCode::ORDERNO)
            key += QString::number(order.ORDERNO);
        else if (field->m_nSize > 0)
            key += QString(field->m_nSize, QLatin1Char(' '));
    }
    return key;
}

// Returns the row already entered under the order's key, its order fields left as they were, or
// appends a new one built from the order. The list keeps the row; the caller gets only a pointer,
// null when the table is not an order table.
CItem* CTableList::AddOrderRow(const CLOrder& order)
{
    // Held from the search to the insertion, so two threads cannot both miss a key and enter it
    // twice.
    QMutexLocker lock(&m_cs);

    // Digits and blanks always have their code page bytes, so a keyed table
    // always has a key to look up and enter.
    QByteArray key;
    // A table without key fields skips the search, and each call then appends a row.
    const bool keyed = m_pTable && m_pTable->GetOutFields().GetLastKeyField() >= 0
                       && KeyIndex::KeyFromText(BuildOrderKey(order), key);
    CItem* row = keyed ? m_keyMap.Find(std::string_view(key.constData(), size_t(key.size()))) : nullptr;

    const bool isNew = row == nullptr;
    if (isNew) {
        std::unique_ptr<CItem> created;
        if (m_nTableCode == TableCode::ORDERS || m_nTableCode == TableCode::NEGDEALS
            || m_nTableCode == TableCode::QUOTES)
            created = std::make_unique<CLOrder>(order);
        else if (m_nTableCode == TableCode::STOPORDERS)
            created = std::make_unique<CLStopOrder>(order);
        // Reached when the table code is none of the four above, since make_unique throws rather
        // than returning null.
        if (!created) {
            SetError(kTableErrorNoRow, QStringLiteral("Insufficient memory for table %1").arg(m_nTableCode));
            return nullptr;
        }
        row = created.release();
        // Taken before the row is appended, so ids start at 0: with five rows in the list the new
        // one gets 5.
        row->m_nId = int(GetCount());
        AddTail(row);
        if (keyed)
            m_keyMap.Insert(std::string_view(key.constData(), size_t(key.size())), row);
    }

    row->m_bNew = isNew ? 1 : 0;
    row->m_nMarks &= kMarksKeptAcrossReads;
    if (isNew) {
        // Only a new row advances the sequence; one found by its key keeps its number and is not
        // counted as visible again.
        row->m_nRowSeq = ++m_nRowSeq;
        if ((row->m_nState & (kStateDeleted | kStateHidden | kStateNotCounted)) == 0)
            ++m_nVisibleRows;
    }
    m_strError.clear();
    m_nError = kTableErrorNone;
    return row;
}
