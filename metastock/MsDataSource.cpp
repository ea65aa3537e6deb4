/*
 * Answers for the folder and the data file path by the set flag first, so a source not marked as
 * set yields a null string even if its folder is filled.
 */
#include "metastock/MsDataSource.h"

QString CMsDataSource::GetFolderIfSet() const
{
    return m_bSet ? m_strFolder : QString();
}

QString CMsDataSource::GetDataFilePath() const
{
    return m_bSet ? MsDataFilePath(m_strFolder, m_record) : QString();
}

CMsDataSource MakeMsDataSource(const QString& folder, const master_record& record)
{
    CMsDataSource source;
    source.m_strFolder = folder;
    source.m_record = record;
    source.m_bSet = 1;
    return source;
}
