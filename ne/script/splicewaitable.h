#pragma once

// Per frame, just before the script threads resume: completes every polled waitable whose
// clock runs and whose condition holds. Main thread.
void PollSpliceWaitablesTick();
