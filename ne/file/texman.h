#pragma once

#include "ne/core/ary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CGlobSet;
class CJobBatch;
class CMeshPart;
class CStreamAssetQuery;
class CInStream;
class CTextureView;
class CFaFile;
class CTexmanReadSet;
class CVmRegionHeap;
class CSo;
struct SGrassParametersData;
struct SProxyFileData;
struct STerrainNodeLoaded;
struct SShader;
struct STerrainData;
struct STexmanJobs;
struct STexmanTextureDesc;
struct STexmanMeshDesc;
struct STexmanLod;

// The marks of one level: the textures and meshes a world's stream-asset
// state holds. Main thread.
class CTexmanLevel
{
public:
    // Clears the marks the level's lists name and frees the lists.
    void ClearMarks();
};

// Streaming description of a model (the render front end's; read by the jobs): four parts
// side by side per group, neutral values in unused lanes.
struct STexmanPartGroup
{
    float aflDensity[4];
    float aflArea[4];
    float aflDistMin[4];
    uint16_t aidSet[4];
    uint16_t aimesh[4]; // all 0: no streamed meshes
};

struct STexmanGroupBounds
{
    float aflMinX[4], aflMinY[4], aflMinZ[4];
    float aflMaxX[4], aflMaxY[4], aflMaxZ[4];
};

struct STexmanStreamDesc
{
    uint8_t kind = 0; // 0 per-part boxes, 1 whole-model point, 2 fixed priority
    const STexmanPartGroup *agroup = nullptr;
    const STexmanGroupBounds *abounds = nullptr;
    int32_t cGroup = 0;
};

// A record of another subsystem (a terrain node) that holds a streaming instance.
struct STexmanPendingRecord
{
    const STexmanStreamDesc *pstreamdesc = nullptr;
    int32_t iInstance = -1;
};

// The measure's level of a screen size x in texels: ceil(8 log2 x), from the bits of x^8.
int32_t TexmanLevel(float x);
// A mesh's wanted level at a distance: min(254, trunc(254 sqrt(d / 1,280,000))).
uint8_t TexmanMeshLevel(float d);

// Request classes index one weight each; 1e17 and more makes a read urgent.
float TexmanClassWeight(uint8_t cls);
constexpr float kwTexmanUrgent = 1e17f;

// The quality setting's caps for a request class: the size class above
// which top levels are dropped, and how many.
struct STexmanQualityCaps
{
    uint8_t sizeCap;
    uint8_t cDropForced;
};
STexmanQualityCaps TexmanQualityCaps(int32_t quality, uint8_t cls);

// One texture of a material set: its index and level bias.
struct STexmanMaterialTexture
{
    uint16_t itex = 0;
    int16_t bias = 0; // eighths of a mip
};

// What an owner (a pack, terrain) requested of the manager, created on its
// first request; the owner holds only the pointer.
struct STexmanOwnerItem
{
    uint64_t key;
    uint16_t itex;
    uint8_t cls; // request class
};

struct STexmanOwnerTable
{
    std::unordered_map<uint64_t, int> mpkeyi; // key to item index
    std::vector<STexmanOwnerItem> aitem;
    std::vector<std::pair<void *, uint8_t>> apinned; // pinned instances and their classes
    // The owner's pointer to this table. A shutdown frees the table under its owner and
    // clears this, so the owner's later free finds nothing instead of freeing it twice.
    STexmanOwnerTable **ppholder = nullptr;
};

// What a mesh part of a proxy holds of its streaming; the part lives in its proxy's pack data.
struct STexmanMeshPart
{
    static constexpr uint16_t s_imeshNone = 0xFFFF;
    uint16_t idSlot = 0;
    // On load the index into the proxy's mesh table; while registered the mesh index; none
    // once unregistered.
    uint16_t imesh = s_imeshNone;
    uint8_t threshold = 0; // drawable while the mesh's level is below it
    uint64_t keyLod = 0;   // up to 255: not streamed
    uint8_t *pbData = nullptr;
    uint8_t *apbBuffer[16] = {};
    int32_t cIndex = 0;
    uint32_t drawWord = 0; // low 24 bits primitive count
    uint16_t grf = 0;
    // The render front end's GPU buffer views of the part (their strides and counts come with
    // it); while drawable they are built over the bound buffers. Null: none.
    CMeshPart *pviews = nullptr;
};

// The part groups of a model or a terrain node as their pack lays them out: until resolved,
// the set-id lanes hold shader slots (models) or terrain layer and grass type numbers (terrain
// nodes), the mesh lanes indexes into the owner's mesh-name table; 0xFFFF is an empty lane.
struct STexmanPartTable
{
    static constexpr uint16_t s_laneEmpty = 0xFFFF;
    uint8_t fResolved = 0;
    STexmanPartGroup *agroup = nullptr;
    int32_t cGroup = 0;
};

// What a model's streaming data gives the manager to resolve: its mesh names (short-name
// hashes, resolved into the index table beside them), its shader slots and its part groups.
struct STexmanModelData
{
    const uint64_t *ahashMesh = nullptr;
    uint16_t *aimesh = nullptr; // resolved, one per name
    int32_t cMesh = 0;
    const SShader *const *apshader = nullptr;
    int32_t cShader = 0;
    STexmanPartTable *pparts = nullptr; // null: none
};

// The texture and mesh streaming manager. One global object; main thread
// (the streaming jobs read it only between their submission and FinishJobs).
class CTexman
{
public:
    static constexpr int s_cTextureInitial = 28200;
    static constexpr int s_cMeshMax = 3200;
    static constexpr int s_cMaterialSetInitial = 65536;
    static constexpr uint8_t s_skipNone = 255;    // nothing resident yet
    static constexpr uint8_t s_levelUnseen = 254; // a mesh no view wants
    static constexpr uint16_t s_fPartNotResident = 0x8000;
    static constexpr uint32_t s_cbPage = 0x10000; // mesh pool page
    static constexpr uint64_t s_cbStagingRing = 0x1700000;
    static constexpr uint64_t s_cbUploadMax = 0x1900000;
    static constexpr int s_cUploadMax = 483;
    static constexpr uint64_t s_cbPressureMargin = 0x1E00000;
    static constexpr uint64_t s_cbLoadSlack = 0x500000;
    static constexpr int s_cMaterialSetPerPage = 16383;
    static constexpr int s_cMeshPartSlot = 51200; // mesh-part slot ids 1 to 51,200
    static constexpr int s_cOpenTextureReadMax = 63;
    static constexpr int s_cOpenMeshReadMax = 64;
    static constexpr int s_cListMax = 16;
    static constexpr int s_cFirstLoadMax = 64;

    // Texture flags.
    static constexpr uint8_t s_fReading = 1;
    static constexpr uint8_t s_fFailed = 2;
    static constexpr uint8_t s_fReloaded = 4;

    struct STexture
    {
        // The description, reduced when top levels were dropped.
        uint64_t keyDesc = 0;
        uint8_t type = 0;
        uint8_t format = 0;
        uint8_t kind = 0;
        uint8_t cLevel = 0;
        uint16_t dx = 0;
        uint16_t dy = 0;
        uint16_t dz = 0;
        uint64_t key = 0;
        uint64_t hashName = ~0ull; // -1 until registered
        uint32_t cbResident = 0;
        int16_t iParams = -1;
        uint8_t skipTail = 0;
        uint8_t grf = 0;
        // Offset of skip s for s up to the tail skip, then the end of the data.
        uint32_t aib[18] = {};
        // Links of the resident-texture list by index (the table grows); -1 none.
        int32_t iNext = -1;
        int32_t iPrev = -1;

        uint32_t CbSkip(uint8_t skip) const { return aib[skipTail + 1] - aib[skip]; }
        uint32_t IbEnd() const { return aib[skipTail + 1]; }
    };

    struct STextureState
    {
        float priority = 0.0f;
        uint8_t sizeClass = 0;
        uint8_t desiredSize = 0; // log2 of the resolution the views want; 0: none
        uint8_t skipCur = s_skipNone;
        uint8_t skipTail = 0;
        uint8_t cls = 0;
    };

    struct STextureParams
    {
        float aflDerived[9] = {};
        float aaflPoint[9][3] = {};
    };

    using SMeshPart = STexmanMeshPart;

    struct SMesh
    {
        uint64_t hashName = ~0ull;
        uint64_t hashShort = ~0ull;
        uint8_t *pbBase = nullptr;
        uint32_t cbResident = 0; // a multiple of a page
        uint32_t cbReserved = 0;
        uint32_t ibDataEnd = 0; // in the data file
        uint8_t grf = 0;
        uint32_t aibStepEnd[8] = {};
        uint8_t aThreshold[8] = {};
        uint8_t cStep = 0;
        uint8_t cDecommitPending = 0;
        std::vector<STexmanLod> alod;
        std::vector<uint16_t> aipage;
        std::vector<SMeshPart *> apartUser;
    };

    struct SMeshState
    {
        float priority = 0.0f;
        uint8_t levelWanted = s_levelUnseen;
        uint8_t levelCur = 0;
        uint8_t thresholdLast = 0;
        uint8_t thresholdBase = 0;
    };

    using SMaterialTexture = STexmanMaterialTexture;

    struct SMaterialSet
    {
        SMaterialTexture *pmt = nullptr;
        int32_t c = 0;
    };

    using SOwnerItem = STexmanOwnerItem;
    using SOwnerTable = STexmanOwnerTable;

    // A free list of 16-bit identifiers handed out smallest first.
    struct SIdList
    {
        std::vector<uint16_t> aid;
        uint32_t cCreated = 0;
        uint32_t idFirst = 1; // the first id ever created
        uint32_t idLimit = 65535;
        uint32_t cFreeLowest = ~0u; // the fewest free ids left after a take
    };

    struct SRingBlock
    {
        uint8_t *pb;
        uint64_t cb;
    };

    CTexman();
    ~CTexman();
    CTexman(const CTexman &) = delete;
    CTexman &operator=(const CTexman &) = delete;

    // Start-up phase 2: the manager's tables, budgets, staging ring and mesh pool.
    void Init();
    // Back to the state before Init (tests and process exit).
    void Shutdown();
    bool FInitialised() const { return m_fInit; }
    // Waits for the streaming jobs of the last step; every change to the
    // tables the jobs read calls it first.
    void FinishJobs();
    // The step of the pack tick: the streaming selection and its jobs.
    void Step();
    // Lets finished reads complete while a pack waits for them (after the jobs of the step).
    void PollReads();
    // A new texture budget from the graphics settings; a budget below the
    // start-up one arms a flush at the end of the render frame.
    void NoteMemoryPressure(uint64_t cbBudget);
    void ArmFlush();

    // Streaming instances of poses (an object's model instance) and of pending records (terrain
    // nodes); the owner keeps the instance's position (-1: none).
    void AddPoseInstance(CSo *pso);
    void RemovePoseInstance(CSo *pso);
    void AddPendingInstance(STexmanPendingRecord *prec);
    void RemovePendingInstance(STexmanPendingRecord *prec);
    // Description, bits, class and detail scale from the pose; returns the object's class.
    uint8_t UpdateInstance(CGlobSet *ppose);
    void SetInstanceTransform(CGlobSet *ppose);
    // Private copies of the model's part groups (and bounds) for a pose that changes them.
    void MakeInstanceUnique(CGlobSet *ppose);
    uint16_t SetInstancePartMaterial(CGlobSet *ppose, int32_t iPart);
    // Every part box moved out by the box enclosing the object's attachments (none: no parts).
    void ExpandInstanceBounds(CSo *pso);
    void DropInstanceCopy(CGlobSet *ppose);
    // The object list the view list is built from.
    void AddObject(CSo *pso);
    void RemoveObject(CSo *pso);

    // Material sets of shaders, terrain layers and grass types, bound at their owners' load.
    void RegisterShaderTextures(SShader *pshader);
    void UnregisterShaderTextures(SShader *pshader);
    void RegisterTerrainLayers(STerrainData *pterrain);
    void UnregisterTerrainLayers(STerrainData *pterrain);
    void RegisterGrassTextures(SGrassParametersData *pgrass);
    void UnregisterGrassTextures(SGrassParametersData *pgrass);
    bool FMaterialResident(const SShader *pshader, uint8_t skip);

    // The view of the texture with this key; null when unknown and for the key -1.
    CTextureView *PFindResource(uint64_t key);

    // Owners' requests by texture key.
    void Request(uint64_t key, uint8_t cls, SOwnerTable **ppowner);
    void Release(uint64_t key, SOwnerTable **ppowner);
    void FreeOwnerTable(SOwnerTable **ppowner);
    CTextureView *PResourceAt(uint16_t itex);
    uint16_t FHasResource(uint64_t key) const;
    bool FFindLoaded(uint64_t key, CTextureView **ppview, STexture **pptex, STextureParams **ppparams);
    // Both read the request classes the jobs write: they wait for the jobs first.
    bool FViewSettled(const CTextureView *pview);
    bool FOwnerTexturesReady(const SOwnerTable *powner) const;
    bool FManifestReadPending() const;
    void PManifestForLevel(uint64_t hashPack, const char *pszPack);
    void ClearFailedMarks();

    // Registration.
    uint16_t TextureIndex(uint64_t key);
    // Null when the description is not for the current configuration; cbTail
    // negative: no tail given.
    STexture *RegisterTexture(uint64_t hashName, const STexmanTextureDesc &desc, uint32_t ibData,
                              int64_t cbTail);
    // 0 when the name is too long or the table is full (logged).
    uint16_t MeshIndex(uint64_t hashName, const char *pszName);
    void RegisterMesh(uint16_t imesh, const STexmanMeshDesc &desc);
    void BindMeshPart(SMeshPart *ppart, uint16_t imesh);
    // A proxy's load and unload hooks: its mesh parts get slot ids, resolved meshes and their
    // LOD blocks; unloading lets them go.
    void RegisterProxyMeshes(SProxyFileData *pproxy);
    void UnregisterProxyMeshes(SProxyFileData *pproxy);
    // Part groups from names and slots to material-set ids and mesh indexes.
    void ResolveModelParts(STexmanModelData *pmodel);
    void ResolveTerrainNodeParts(STerrainNodeLoaded *pnode);
    // Drawable or not resident by the mesh's current level.
    void RefreshMeshPart(SMeshPart *ppart, const SMesh &mesh, const SMeshState &state);
    // Not resident, no primitives, and its GPU buffer views released.
    static void SetPartUndrawn(SMeshPart *ppart);
    bool ReadTextureBundle(uint64_t hashName, CInStream &stream, int32_t cbRead);
    bool ReadMeshBundle(uint64_t hashName, CInStream &stream, int32_t cbRead);

    // Takes n ids into aid, the smallest new ones first; false (nothing taken) when the list
    // cannot create enough below its limit.
    static bool TakeIds(SIdList *plist, int n, uint16_t *aid);
    // Material-set ids: page in the top two bits; 0 when the page is exhausted (logged).
    uint16_t TakeMaterialSetId(int iPage);
    void ReturnMaterialSetId(uint16_t id);
    // The next id of a free list, 0 when it is exhausted; and an id given back.
    static uint16_t TakeId(SIdList *pidl);
    static void ReturnId(SIdList *pidl, uint16_t id);
    // The mesh of a short-name hash, 0 when unknown.
    uint16_t MeshOfShortName(uint64_t hashShort) const;

    // What the priority jobs read of an instance.
    struct SInstance
    {
        const STexmanStreamDesc *pdesc = nullptr;
        uint8_t fRebuild = 0;
        uint8_t grf = 0; // 1 fixed priority, 2 full mesh detail, 4 the model's mesh flag, 8 no level cap
        uint8_t cls = 0;
        float scale = 1.0f;   // detail scale
        float aflXform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // rows; translation in row 3
    };
    // Which owner record an instance belongs to; the owner stores the instance's position.
    struct SInstanceRef
    {
        uint8_t kind = 0; // 0 a pose, 1 a pending instance of another subsystem
        int32_t *piPos = nullptr;
        void *prec = nullptr; // the pose or the pending record

    };
    static constexpr int s_cMeasureJob = 5;
    struct STexStat
    {
        int16_t level = -32768; // eighths of a mip; -32768 untouched
        uint8_t cls = 0;
        float priority = 0.0f;
    };
    struct SMeshStat
    {
        float priority = 0.0f;
        uint8_t levelWanted = s_levelUnseen;
    };

    // Instances: appended with their owner's position; removal moves the last one into the gap.
    void AddInstance(uint8_t kind, int32_t *piPos, const SInstance &inst, void *prec = nullptr);
    void RemoveInstance(int32_t *piPos);
    // The views the jobs measure against (step 4 of the step).
    void UpdateViews();
    // 1 / max(field-of-view factor x the render detail scale, 0.05).
    float DetailScaleOf(float fov) const;
    // One snapshot job: states reset (jobs 0 and 1), owners' requests and the view list (job
    // 0), then chunks of instances copied into the snapshot.
    void JobSnapshot(int i);
    // One measure job: instances claimed from the shared cursor into statistics set r.
    void JobMeasure(int r);
    // The query job: satisfied bytes of the triggered queries, kept until FinishJobs applies
    // them (scripts read the bytes while the jobs run).
    void JobQueries();
    void ApplyQueryResults();
    // Rebuilds the private part groups of the instance at a position from its pose's parts.
    void RebuildInstanceParts(int32_t iInst);
    // The pose's private description, made from the model's when it still shares it.
    STexmanStreamDesc *PPrivateDesc(CGlobSet *ppose, bool fBounds);
    void FreeInstanceCopies();
    struct SCopyFree
    {
        const STexmanStreamDesc *pdesc;
        bool fGroups;
        bool fBounds;
    };
    std::vector<SCopyFree> m_acopyFree; // private copies dropped this step
    // Completes the triggered queries that are satisfied or abandoned.
    void PollQueries();
    // The quality drop of a request class at the current texture quality.
    uint8_t QualityDrop(uint8_t cls) const;

    // Selection and budgets.
    void BeginStep();
    void StepTextures();
    void StepMeshes();
    // Carries out the step's commit and decommit commands in order.
    void RunCommands();
    // The priority jobs: owner tables, merge into states and the candidate lists.
    void SubmitJobs();
    void JobTextures();
    void JobMeshes();
    // The texture's quality-forced skip for a request class.
    uint8_t SkipForced(const STexture &tex, const STextureState &state, uint8_t cls) const;
    bool FReserveTextureLoad(uint16_t itex, uint8_t skipCur, uint8_t skipTarget);
    uint8_t *PbTakeRingBlock(uint64_t cb);
    void FreeRingBlock(uint8_t *pb);
    void ResetToDefault(uint16_t itex);
    void RecreateTexture(uint16_t itex, uint8_t skip);
    // Readies the GPU texture for the mip copy of a finished texture read: the texture is made
    // at the read's skip, keeping what was resident as its tail. Returns where the read's levels
    // go in the GPU texture's CPU-side memory and how many bytes fit; null when nothing does.
    uint8_t *PbPrepareMipCopy(uint16_t itex, uint8_t skip, uint64_t *pcb);
    void TextureReadDone(uint16_t itex, uint8_t skip, int result);
    void MeshReadDone(uint16_t imesh, uint8_t step, int result);
    // Prefix of a wanted level: the step index j and the resident bytes.
    uint32_t CbMeshPrefix(const SMesh &mesh, uint8_t level, int *pj) const;
    // Queues the mesh's pages beyond cbKeep for return and its range for decommit.
    void DropMeshTo(uint16_t imesh, uint32_t cbKeep);

    // The resident-texture list: texture 0 is its divider.
    void LinkResident(uint16_t itex);
    void UnlinkResident(uint16_t itex);
    bool FResidentLinked(uint16_t itex) const;

    // Tables. Main thread; the jobs read them between submission and FinishJobs.
    uint32_t m_frame = 0;
    std::vector<STexture> m_atex;
    std::vector<CTextureView> m_aview;
    std::vector<STextureState> m_astate;
    std::vector<STextureParams> m_aparams;
    std::vector<SMaterialSet> m_amatset;
    std::unordered_map<uint64_t, uint16_t> m_mpkeyitex;
    std::unordered_map<uint64_t, int64_t> m_mphashstamp; // the manifest registry
    std::vector<SOwnerTable *> m_apowner;
    std::vector<SMesh> m_amesh;
    std::vector<SMeshState> m_ameshstate;
    std::vector<uint8_t> m_alevelPublished; // each mesh's current level, for the renderer
    std::unordered_map<uint64_t, uint16_t> m_mphashimesh;
    std::vector<uint16_t> m_aitexFailed;
    std::vector<uint16_t> m_aimeshFailed;
    SIdList m_aidlMatset[4];
    SIdList m_idlPartSlot;
    int32_t m_itexResidentHead = -1;
    int32_t m_itexResidentTail = -1;

    // Candidate lists of the jobs.
    struct SCandidate
    {
        uint16_t i;
        float priority;
    };
    std::vector<SCandidate> m_aLoad;
    std::vector<SCandidate> m_aUnload;
    std::vector<uint16_t> m_aitexFirstLoad;
    std::vector<SCandidate> m_aMeshLoad;
    std::vector<SCandidate> m_aMeshUnload;

    // Texture budget bookkeeping, bytes.
    int32_t m_quality = 2;
    int32_t m_iConfig = 0; // the configuration textures are registered for
    uint64_t m_cbBudget = 0;
    uint64_t m_cbBudgetStartup = 0;
    uint64_t m_cbResident = 0;
    uint64_t m_cbHeadroom = 0;
    uint64_t m_cbWanted = 0;
    uint64_t m_cbWantedBeyond = 0;
    uint64_t m_cbRequested = 0;
    uint64_t m_cbUpload = 0;
    int32_t m_cUpload = 0;
    uint16_t m_pressure = 0; // 0 to 64
    bool m_fPressure = false;
    bool m_fStop = false;
    bool m_fBusy = false;
    bool m_fFlushPending = false;
    bool m_fFlush = false;
    bool m_fDefragPending = false; // kept for older callers: mirrors the flush request

    // The frame-parity flags by the frame counter's low bit: 0 from a step's start, 1 once its
    // work is done. Words of the render front end's shared slot table, taken once; the
    // manager's own words when the table has none left.
    uint32_t *m_apwParity[2] = {};
    uint32_t m_awParityOwn[2] = {};

    // Staging ring.
    uint8_t *m_pbRing = nullptr;
    bool m_fRingOwned = false; // from the default heap, not the region heap
    std::vector<SRingBlock> m_aringblock;

    // Mesh pool.
    uint64_t m_cbMeshBudget = 0;
    uint64_t m_cbMeshFree = 0;
    std::unique_ptr<CVmRegionHeap> m_pheapMesh; // ranges over reserved address space
    std::vector<uint16_t> m_aipageFree;
    uint64_t m_cbMeshWanted = 0;
    uint64_t m_cbMeshToAdd = 0;
    uint16_t m_pressureMesh = 0;
    bool m_fPressureMesh = false;
    bool m_fStopMesh = false;
    struct SRangeRelease
    {
        uint32_t cb;
        uint8_t *pb;
    };
    struct SDecommit
    {
        uint32_t cb;
        uint16_t imesh;
        uint8_t *pb;
    };
    struct SRingCounts
    {
        uint32_t cRelease;
        uint32_t cDecommit;
        uint32_t cPage;
    };
    std::vector<SRangeRelease> m_aRelease;
    std::vector<SDecommit> m_aDecommit;
    std::vector<uint16_t> m_aipageReturn;
    std::vector<SRingCounts> m_aringcounts;
    struct SCommand
    {
        uint8_t *pb;
        uint64_t cb;
        uint8_t kind; // 0 commit, 1 decommit
    };
    std::vector<SCommand> m_acmd;

    // Instances and the views the jobs measure.
    std::vector<CStreamAssetQuery *> m_apquery; // triggered, one reference each
    std::vector<SInstance> m_ainst;
    std::vector<SInstanceRef> m_ainstref;
    std::vector<SInstance> m_ainstSnap;
    float m_aflPosMain[3] = {};
    float m_fovMain = 0.9f; // radians, vertical
    float m_scaleMain = 1.0f;
    float m_aflPosSecond[3] = {};
    float m_fovSecond = 0.9f;
    float m_scaleSecond = 1.0f;
    bool m_fSecondView = false;
    bool m_fWarpBusy = false;
    int32_t m_cyRenderHalf = 540; // half the render height in pixels
    std::vector<STexStat> m_aaTexStat[s_cMeasureJob];
    std::vector<SMeshStat> m_aaMeshStat[s_cMeasureJob];
    std::atomic<int32_t> m_iInstCursor{0};
    std::atomic<int32_t> m_iSnapCursor{0};
    int32_t m_cInstSnap = 0; // regular instances in the snapshot; the pinned ones follow
    bool m_fSecondViewPermit = true;
    // The object list and the view list built from it by the snapshot.
    std::vector<CSo *> m_apsoView;
    struct SViewEntry
    {
        float area;
        float density;
        float d2; // squared distance from the main view
        uint16_t idSet;
    };
    std::vector<SViewEntry> m_aviewentry;
    // The triggered queries the query job looks at and what it found (bit 0 textures, bit 1
    // meshes); applied to the queries by FinishJobs.
    std::vector<CStreamAssetQuery *> m_apquerySnap;
    std::vector<uint8_t> m_agrfQuerySnap;
    // The four job batches, in flight from SubmitJobs to FinishJobs.
    std::unique_ptr<STexmanJobs> m_pjobs;
    // Runs every job on the calling thread in order of their dependencies (the reference the
    // workers' results are compared with).
    bool m_fJobsInline = false;

    int32_t m_cReadTexture = 0;
    int32_t m_cReadMesh = 0;
    std::unique_ptr<CTexmanReadSet> m_preads; // read records, file handles and the close thread
    CTexmanLevel m_level; // the current world's marks

    // Reads, first loads or loads are still running (set by the texture and mesh step).
    bool FIsBusy() const { return m_fBusy; }

private:
    bool m_fInit = false;
};

extern CTexman g_texman;

// Ceiling of log2 of the larger side (0 for 1).
uint8_t TexmanSizeClass(uint32_t dx, uint32_t dy);
// The coarsest level a texture registered without tail data keeps.
uint8_t TexmanDefaultTailSkip(uint8_t sizeClass, uint32_t cLevel, uint8_t grf);
// Fills the view's description for the texture at a skip: sizes shifted, levels reduced. False
// for a description the front end cannot lay out.
bool FDescribeTextureView(const CTexman::STexture &tex, uint8_t skip, CTextureView *pview);
