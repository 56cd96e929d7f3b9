#pragma once

// Per frame, after the world's timers fire: resumes the suspended script threads whose wait
// is over. Main thread.
void ResumeSpliceThreadsTick();
