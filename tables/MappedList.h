#pragma once
// The securities replica: a replica whose rows are also found in constant
// time by security number, by security key text (board and code) and by code
// alone. Every part of the program that needs the security of a board and
// code goes through these maps, so they must never hold a row that is gone:
// every path by which a row leaves the replica (release, removal, clearing,
// destruction) takes it out of the maps first.
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"
#include "tables/MteList.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// The lookup maps of a mapped replica and, per mapped row, what it was
// entered under (so it leaves the maps exactly, whatever its fields did
// since). Security numbers and row ids are separate lookup spaces: a row
// without a security number is found by its row id, and neither can shadow
// an entry of the other. The maps hold borrowed pointers.
class CRowLookupMaps {
public:
    // Enters the row: under secId when it is not 0, else under its row id; the
    // key (replacing an earlier row); the code, unless a row already has it.
    // Mapping a row again first takes out what it was entered under before.
    void Map(CItem* row, int64_t secId, const QString& key, const QString& code, const CObListEx& list);
    // Takes the row out of every entry it holds. When it held a code entry,
    // the entry passes to another mapped row of `list` with that code (the
    // first in list order), if any.
    void Unmap(const CItem* row, const CObListEx& list);
    void Clear();

    // The security number space first, then the row id space.
    CItem* FindById(int64_t id) const
    {
        if (CItem* row = m_secIds.Find(id))
            return row;
        return m_rowIds.Find(id);
    }
    CItem* FindBySecId(int64_t secId) const { return m_secIds.Find(secId); }
    CItem* FindByRowId(int64_t rowId) const { return m_rowIds.Find(rowId); }
    CItem* FindByKey(const QString& key) const { return m_keyMap.value(key, nullptr); }
    CItem* FindByCode(const QString& code) const { return m_codeMap.value(code, nullptr); }
    bool IsMapped(const CItem* row) const { return m_entries.contains(row); }

    qsizetype MappedRows() const { return m_entries.size(); }
    qsizetype IdEntries() const { return m_secIds.Size() + m_rowIds.Size(); }
    qsizetype KeyEntries() const { return m_keyMap.size(); }
    qsizetype CodeEntries() const { return m_codeMap.size(); }

private:
    struct Entry {
        int64_t id = 0;
        bool bySecId = false;
        QString key;
        QString code;
    };

    // Rows by number. Every trade and order of a block asks for its
    // security by number, and security numbers are small: those are found
    // in a table by place, the rest by hash.
    class IdMap {
    public:
        CItem* Find(int64_t id) const
        {
            if (uint64_t(id) < uint64_t(kDirect))
                return uint64_t(id) < m_direct.size() ? m_direct[size_t(id)] : nullptr;
            return m_other.value(id, nullptr);
        }
        // Enters the row under id, replacing any row there.
        void Insert(int64_t id, CItem* row);
        // Takes the entry out when it holds `row`.
        void Erase(int64_t id, const CItem* row);
        void Clear();
        qsizetype Size() const { return m_directCount + m_other.size(); }

    private:
        static constexpr int64_t kDirect = int64_t(1) << 16;
        std::vector<CItem*> m_direct;  // by id, for ids 0..kDirect-1
        qsizetype m_directCount = 0;
        QHash<int64_t, CItem*> m_other;
    };

    IdMap m_secIds;
    IdMap m_rowIds;
    QHash<QString, CItem*> m_keyMap;
    QHash<QString, CItem*> m_codeMap;
    QHash<const CItem*, Entry> m_entries;
};

// The lookup maps of a mapped replica, reachable from the replica whatever
// its row class and base: code that only has the replica as a CTableList asks
// Of() whether it carries maps (a client-code replica entering its rows, say).
class CMappedRows {
public:
    CMappedRows(const CMappedRows&) = delete;
    CMappedRows& operator=(const CMappedRows&) = delete;

    // The maps of a replica that has them, null for any other replica.
    static CMappedRows* Of(CTableList* list) { return dynamic_cast<CMappedRows*>(list); }

    // A row that is not a security (a client code row): by its row id, and
    // by its client code as both key and code. A row without a client code
    // text is left out.
    void MapRowById(CItem* row)
    {
        QString text;
        if (row && CTableList::ReadTextMember(*row, FieldCode::CLIENTCODE, text))
            m_maps.Map(row, 0, text, text, m_mappedRows);
    }
    void UnmapRow(const CItem* row)
    {
        if (row)
            m_maps.Unmap(row, m_mappedRows);
    }
    const CRowLookupMaps& Maps() const { return m_maps; }

protected:
    explicit CMappedRows(const CObListEx& rows) : m_mappedRows(rows) {}
    virtual ~CMappedRows() = default;

    CRowLookupMaps m_maps;
    const CObListEx& m_mappedRows;  // the replica's own rows
};

// The replica of SECURITIES and CROSSRATES (CMappedList<CLSecurity>). Rows
// created by a block read enter the maps when the table model calls MapRow
// for them; the other operations keep the maps in step with the list.
// Base is the replica class it extends: the table model's replica in the
// program (see tablemodel/SecuritiesList.h); the engine's own list where no
// table model is linked.
template <class Row, class Base = CMteList>
class CMappedList : public Base, public CMappedRows {
public:
    const char* GetRuntimeClassName() const override { return "CMappedList<CLSecurity>"; }

    CMappedList() : CMappedRows(static_cast<const CObListEx&>(*this)) {}
    ~CMappedList() override
    {
        m_maps.Clear();
        this->RemoveAllRows();
    }
    CMappedList(const CMappedList&) = delete;
    CMappedList& operator=(const CMappedList&) = delete;

    // Enters a security row: by SECID (or its row id when SECID is 0), by
    // GetKey() and, when no row has its code yet, by GetCode().
    void MapRow(Row* row)
    {
        if (row)
            m_maps.Map(row, row->SECID, row->GetKey(), row->GetCode(), *this);
    }
    using CMappedRows::MapRowById;
    using CMappedRows::UnmapRow;

    Row* FindById(int64_t id) const { return AsRow(m_maps.FindById(id)); }
    // The key text as MakeSecurityKey builds it.
    Row* FindByKey(const QString& keyText) const { return AsRow(m_maps.FindByKey(keyText)); }
    // By code alone when the board is empty (the code as given), else by
    // MakeSecurityKey(board, code).
    Row* FindSecurity(const QString& board, const QString& code) const
    {
        if (board.isEmpty())
            return AsRow(m_maps.FindByCode(code));
        // Rows link to their securities one after another: the key's memory
        // stays with the thread.
        static thread_local QString key;
        MakeSecurityKey(key, board, code);
        return AsRow(m_maps.FindByKey(key));
    }
    using CMappedRows::Maps;

    // --- Replica operations that keep the maps in step ---------------------
    void RemoveAllRows() override
    {
        m_maps.Clear();
        Base::RemoveAllRows();
    }
    // Every row that leaves the replica is released here, whichever path
    // took it out: it leaves the maps before it is deleted.
    int ReleaseRow(CItem* row) override
    {
        if (!row)
            return -1;
        UnmapRow(row);
        if (row == m_detaching) {
            if (row->IsVisible() && this->m_nVisibleRows > 0)
                --this->m_nVisibleRows;
            return row->m_nId;
        }
        return Base::ReleaseRow(row);
    }
    // By security number (or row id for rows without one), not by a walk.
    CItem* FindRow(int rowId) const override { return m_maps.FindById(rowId); }

    // Adds a filled row and maps it; returns its position.
    qsizetype AddHead(Row* row)
    {
        MapRow(row);
        CObListEx::AddHead(row);
        return 0;
    }
    qsizetype AddTail(Row* row)
    {
        MapRow(row);
        CObListEx::AddTail(row);
        return this->GetCount() - 1;
    }
    // Unlinks the row at the position from the list and every map and hands
    // it to the caller (not deleted). A position outside the list is an
    // invalid argument.
    CItem* RemoveAt(qsizetype position)
    {
        if (!this->GetAt(position))
            throw CInvalidArgException(QStringLiteral("No row at position %1").arg(position));
        return Detach(position);
    }
    // Null when the list is empty.
    CItem* RemoveHead() { return this->IsEmpty() ? nullptr : Detach(0); }
    CItem* RemoveTail() { return this->IsEmpty() ? nullptr : Detach(this->GetCount() - 1); }

private:
    static Row* AsRow(CItem* row) { return RowCast<Row>(row); }

    // The replica's own removal at a position (which also clears the
    // replica's key map), keeping the row alive.
    CItem* Detach(qsizetype position)
    {
        CItem* row = this->GetAt(position);
        m_detaching = row;
        this->RemoveRowAt(position);
        m_detaching = nullptr;
        return row;
    }

    const CItem* m_detaching = nullptr;
};
