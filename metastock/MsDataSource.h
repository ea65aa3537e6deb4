#pragma once
// The MetaStock source of a chart graph or of the editors' MetaStock item:
// the folder, the directory record of the chosen security and whether one
// was chosen. A plain record, copied and compared as a whole.
#include "metastock/MsFiles.h"

#include <QString>

class CMsDataSource {
public:
    CMsDataSource() = default;

    // The folder when a security is set, else "".
    QString GetFolderIfSet() const;
    // The security's data file under the folder; "" when none is set.
    QString GetDataFilePath() const;

    bool operator==(const CMsDataSource& other) const = default;
    // The folder (exactly) or any field of the record differs; whether
    // either is set is not compared.
    static bool Differs(const CMsDataSource& a, const CMsDataSource& b)
    {
        return a.m_strFolder != b.m_strFolder || !(a.m_record == b.m_record);
    }

    QString m_strFolder;
    master_record m_record;
    uint8_t m_bSet = 0;
};

// A source of the folder and record, marked as set.
CMsDataSource MakeMsDataSource(const QString& folder, const master_record& record);
