#pragma once
// The securities a MetaStock chart window offers: the records of the folder's
// "EMaster" followed by those of its "XMaster" (either name in any letter
// case), in file order, numbered on from the first. A count in a header
// never reads past the end of its file; a negative XMASTER count reads
// nothing; a file cut inside a record keeps the whole records before the cut.
#include "metastock/MsFiles.h"

#include <QString>

#include <vector>

// Empty when the folder has no "EMaster".
std::vector<master_record> ReadMsDirectoryList(const QString& folder);
