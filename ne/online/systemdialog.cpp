#include "ne/online/systemdialog.h"

CSystemDialogQueue *PSystemDialogQueue()
{
    static CSystemDialogQueue s_systemdialogqueue;
    return &s_systemdialogqueue;
}

void CSystemDialogQueue::Update()
{
    // Nothing pushes a dialog yet: the queue is empty.
}
