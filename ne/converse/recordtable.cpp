#include "ne/converse/recordtable.h"

#include "ne/boot/worldcatalog.h"

bool CRecordTable::FStart()
{
    // Nothing can fail here: the table starts empty.
    return true;
}

void CRecordTable::Update()
{
    // Records may name worlds and packs: the catalog is read again on its next lookup.
    PWorldCatalog()->Invalidate();
}
