#pragma once

#include "ne/core/platform_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct SProfileData;
namespace qv {
class IQvSave;
}

// What the save job reports; the worker writes it last.
enum : int32_t
{
    SAVEJOB_Idle = 0,
    SAVEJOB_Running = 1,
    SAVEJOB_Finished = 2,
    SAVEJOB_NothingFound = 3,
    SAVEJOB_Failed = 4,
};

// The kinds of save-flow requests.
enum : int32_t
{
    SAVEREQK_Save = 0,
    SAVEREQK_LoadAuto = 1, // the start-up load
    SAVEREQK_NewGame = 2,
    SAVEREQK_NewGamePlus = 3,
    SAVEREQK_SaveToSlot = 4,
    SAVEREQK_SwitchSlot = 5,
    SAVEREQK_LoadSlot = 6,
    SAVEREQK_LoadNewest = 7,
    SAVEREQK_RestartAtObject = 8,
    SAVEREQK_ListSaves = 9,
    SAVEREQK_DeleteSlot = 10,
};

// The job's file operations.
enum : int32_t
{
    SAVEOP_ReadAuto = 0,
    SAVEOP_ReadSlot = 1,
    SAVEOP_WriteAutoReadSlot = 2,
    SAVEOP_WriteNewGame = 3,
    SAVEOP_WriteAuto = 4,
    SAVEOP_WriteSlot = 6,
    SAVEOP_LoadNewest = 7,
    SAVEOP_RestartAtObject = 8,
    SAVEOP_List = 9,
    SAVEOP_Delete = 10,
};

// What became of a request.
enum : int32_t
{
    SAVEREQSTATE_Queued = 0,
    SAVEREQSTATE_Running = 1,
    SAVEREQSTATE_Failed = 2, // failed or dropped
    SAVEREQSTATE_Done = 3,
};

// Request flags.
enum : uint8_t
{
    SAVEREQF_Force = 1,  // commit the masked sections even when they have not changed
    SAVEREQF_Urgent = 8, // back the automatic slot up after writing it
};

constexpr int kcSaveRequestPathMax = 5;

// One wish of the save flow, queued on the profile until it is done. Main thread.
class CSaveRequest
{
public:
    int32_t m_reqk = SAVEREQK_Save;
    int32_t m_state = SAVEREQSTATE_Queued;
    uint8_t m_grf = 0;        // SAVEREQF_*
    uint8_t m_grfSection = 0; // ProfileSectionk bits
    uint8_t m_fFull = 0;      // all four sections were asked for while some had changed
    int32_t m_slot = -1;
    uint64_t m_apath[kcSaveRequestPathMax] = {};
    int32_t m_cpath = 0;
};

// The file name of a save slot: "auto.sav", "backup_%02i.sav", "manual_%04i.sav", "debug_%i.sav",
// else "unknown_%i.sav".
void SaveSlotFileName(int32_t slot, char (&ach)[32]);

// The save job: the one buffer that a save is built in and a load lands in, allocated once with
// the profile. The main thread builds and applies it; the worker thread touches only the job and
// runs only while the main thread leaves the buffer alone.
class CSaveJob
{
public:
    CSaveJob();
    ~CSaveJob();
    CSaveJob(const CSaveJob &) = delete;
    CSaveJob &operator=(const CSaveJob &) = delete;

    // Builds the whole file of the record in the buffer, closing it with the display values in use
    // now. False, with nothing to store (m_cbFile 0), when the body does not fit.
    bool WriteSaveBuffer(const SProfileData &data);

    // Runs m_op on the worker thread; the state turns from running to its result, written last.
    void Start();
    // Waits for a started worker; nothing when none runs.
    void Join();
    // The file work of m_op through m_psave (any thread); the job's end state.
    int32_t Run();

    std::atomic<int32_t> m_state{SAVEJOB_Idle};
    int32_t m_op = -1;
    std::unique_ptr<uint8_t[]> m_pbBuffer;
    int32_t m_cbBuffer = 0;
    int32_t m_cbFile = 0; // the file built, or the bytes a load read
    int32_t m_slot = -1;
    uint8_t m_fUrgent = 0;
    int32_t m_cBackup = 0;
    qv::IQvSave *m_psave = nullptr; // the save service the file work goes through

private:
    static int ThreadMain(void *pvJob);
    int32_t ReadSlot(int32_t slot);
    int32_t WriteSlot(int32_t slot);

    ksd::Platform::Thread m_thread;
    bool m_fThreadStarted = false;
};
