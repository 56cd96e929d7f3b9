#include "ne/converse/recordtable.h"

bool CRecordTable::FStart()
{
    // Nothing can fail here: the table starts empty.
    return true;
}

void CRecordTable::Update()
{
    // No record is loaded yet, so nothing has changed that others must re-read.
}
