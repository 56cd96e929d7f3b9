#pragma once

// Ends the process with exit code 1 when the file layer has recorded its
// fatal error code; called once per frame, at the frame's tail. Main thread.
void ExitOnFatalFileError();
