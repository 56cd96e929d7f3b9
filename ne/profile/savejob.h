#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct SProfileData;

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

    std::atomic<int32_t> m_state{SAVEJOB_Idle};
    int32_t m_op = -1;
    std::unique_ptr<uint8_t[]> m_pbBuffer;
    int32_t m_cbBuffer = 0;
    int32_t m_cbFile = 0; // the file built, or the bytes a load read
    int32_t m_slot = -1;
    uint8_t m_fUrgent = 0;
    int32_t m_cBackup = 0;
};
