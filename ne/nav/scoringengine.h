#pragma once

#include "ne/math/xform.h"
#include "ne/nav/pathmgr.h"
#include "ne/phys/xpquery.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CHeatMap;
class CScoringFunctionSet;
struct SScoringFunctionSetData;

constexpr int32_t kcidScoringEngine = 611;

// Spot search kinds ("spotsearchk").
enum spotsearchk : int32_t
{
    SPOTSEARCHK_Xo = 0,
    SPOTSEARCHK_XoList = 1,
    SPOTSEARCHK_XoIndexList = 2,
    SPOTSEARCHK_SpotList = 3,
    SPOTSEARCHK_PosList = 4,
    SPOTSEARCHK_PosIndexList = 5,
    SPOTSEARCHK_SiteSlots = 6,
};

// Variable types ("scorevark").
enum scorevark : int8_t
{
    SCOREVARK_Unresolved = -1,
    SCOREVARK_Pos = 0,
    SCOREVARK_Mat = 1,
    SCOREVARK_Sphere = 2,
    SCOREVARK_Box = 3,
    SCOREVARK_Xo = 4,
    SCOREVARK_Step = 5,
    SCOREVARK_Hero = 6,
    SCOREVARK_Volume = 7,
    SCOREVARK_HeatMap = 8,
    SCOREVARK_Cone = 9,
    SCOREVARK_None = 10,
};

// A spot search: an engine scores candidate spots for its owner with the scoring rules of its
// definition, inline or as a job that the frame passes drive; script threads that started a
// search wait on it. Lower totals are better. Counted; records from the slot heap
// "CScoringEngine". Main thread only.
class CScoringEngine final : public CBasic, public CXpQueryListener, public CSpliceWaitable
{
public:
    // States ("spotsearchstk"): 0 ready, 1 searching, 2 searched, 3-5 line of sight, 6 sorted,
    // 7 finishing, 8 succeeded, 9 failed, 10 aborting.
    static constexpr int32_t kstateSucceeded = 8;
    static constexpr int32_t kstateFailed = 9;
    static constexpr int32_t kstateAborting = 10;

    // One place or thing a variable names.
    struct SVarEntry
    {
        SVarEntry() = default;
        SVarEntry(const SVarEntry &entry);
        SVarEntry &operator=(const SVarEntry &entry);
        ~SVarEntry();
        // A weak reference to the object and its world matrix and heading.
        void InitFromObject(CBasic *pbasic);

        CBasic *m_pbasic = nullptr; // weak
        SXform m_xform = g_xformIdentity; // translation: the entry's position
        float m_heading = 0.0f;
        SVec4 m_posMin = {}, m_posMax = {}; // boxes
        SVec4 m_sphere = {};                // centre and radius
        SPoolHandle m_hsection = g_handleInvalid;
        bool m_fXformGiven = false;
        // Characters: of the head and of the eyes they perceive with, above their position.
        float m_heightHead = 0.0f;
        float m_heightPerception = 0.0f;
        // Heroes: where they look from and toward.
        SVec4 m_posView = {};
        float m_headingView = 0.0f;
        // Cones: the half-angle either side of the heading, about the position as apex.
        float m_radConeHalf = 0.0f;
        CHeatMap *m_pheatmap = nullptr; // counted
        int32_t m_level = 1; // movement level: which section kinds its walks may enter
    };

    // A named input of the rules: positions, transforms, spheres, boxes or objects.
    struct SVariable
    {
        static SVariable InitEmpty(int32_t id);
        static SVariable InitPos(int32_t id, const SVec4 &pos);
        static SVariable InitPosList(int32_t id, const SVec4 *apos, int cpos);
        static SVariable InitMat(int32_t id, const SXform &mat, float radius);
        static SVariable InitSphereList(int32_t id, const SVec4 *asphere, int csphere, float radius);
        static SVariable InitBoxList(int32_t id, const SVec4 *aposMinMax, int cbox, float radius);
        static SVariable InitHeatMapList(int32_t id, CHeatMap *const *apheatmap, int cheatmap);
        static SVariable InitXo(int32_t id, CBasic *pbasic, float radius);
        static SVariable InitXoList(int32_t id, CBasic *const *apbasic, int cbasic, float radius);

        // 10 without entries; else from the entries' objects: heroes 6, characters 5, volumes
        // 7, other objects 4.
        void ResolveType();
        // Re-reads the objects' transforms; false when an object is gone.
        bool FRefreshEntries();
        // Smallest distance from the point (in x and y only for fXY); false when the type
        // cannot measure it.
        bool Distance(const SVec4 &pos, bool fXY, float *pdist) const;
        // Signed vertical offset from the nearest entry.
        bool DistanceZ(const SVec4 &pos, float *pdist) const;
        // Whether the point lies inside a sphere, box or volume of the variable.
        bool FInsideBounds(const SVec4 &pos, uint8_t *pbInside) const;
        // Whether an entry's section is connected to the section.
        bool FWalkable(SPoolHandle hsection) const;
        // Whether an entry's section reaches the section.
        bool FReachable(SPoolHandle hsection) const;
        // Smallest distance from the entries to the segment from posFrom to pos.
        bool ClosestApproach(const SVec4 &posFrom, const SVec4 &pos, float *pdist) const;
        // Signed elevation of the point seen from the entry nearest to level with it.
        bool TiltAngle(const SVec4 &pos, float *pangle) const;
        // Signed angle between the heading and the direction from an entry (at least 10 away
        // in the plane) to the point, nearest to 0; false when no entry is that far.
        bool CoverHeadingAngle(const SVec4 &pos, float heading, float *pangle) const;
        // The angle by which the point lies outside an entry's heading plus or minus its cone
        // half-angle, nearest to 0; 0 at once for an entry nearer than 10 in the plane.
        bool ViewHeadingAngle(const SVec4 &pos, float *pangle) const;
        // Horizontal distance from the point to the nearest cone: 0 inside one's angle, else to
        // its nearer edge ray (its apex when the point lies behind it); the largest float
        // without cones.
        float ConePointDistance(const SVec4 &pos) const;
        // Horizontal distance from the segment to the nearest cone, measured across the edge it
        // passes; 0 when it meets one; the largest float without cones.
        float ConeSegmentDistance(const SVec4 &posA, const SVec4 &posB) const;
        // Whether a straight walk over the navigation grid from some entry, in its section, reaches
        // the point.
        bool FDirectPath(const SVec4 &pos) const;
        // Heat maps: the highest heat at the point, the highest along the segment from posFrom to
        // it, or the sum along that segment over the maps; false for other types.
        bool HeatAtPoint(const SVec4 &pos, float *pheat) const;
        bool HeatAlongLine(const SVec4 &posFrom, const SVec4 &pos, bool fSum, float *pheat) const;
        // The rule kinds of which the type can measure (bit k for kind k).
        int32_t GrfCapability() const;
        // A character's head and perception heights from its skeleton.
        static void RefreshHeights(SVarEntry *pentry);
        // The local hero looks through the current view; other heroes along their own heading.
        static void RefreshView(SVarEntry *pentry);
        // Smallest angle between an entry's view heading and the direction from its view
        // position to the point, in the plane.
        bool HeadingAngle(const SVec4 &pos, float *pangle) const;
        // The range [*pdistMin, *pdistMax] of the entries' distances to a flat block in the plane;
        // false when the type cannot measure distance.
        bool FDistanceRangeToBlock(const SVec4 &posMin, const SVec4 &posMax, float *pdistMin, float *pdistMax) const;
        // Whether an entry's region may touch the flat block (*pbTouch 1); false when the type has
        // no regions or the variable no entries.
        bool FBoundsTouchBox(const SVec4 &posMin, const SVec4 &posMax, uint8_t *pbTouch) const;

        int32_t m_id = 0;
        int8_t m_type = SCOREVARK_Unresolved;
        std::vector<SVarEntry> m_aentry;
        int32_t m_grfKind = 0;   // rule kinds that read it
        uint8_t m_status = 255;  // 0 being built, 2 set but not usable, 3 usable, 255 not set
        float m_radius = 0.0f;
    };

    struct SCandidate
    {
        SXform m_xform = g_xformIdentity; // translation: the candidate's position, w 1
        SPoolHandle m_hsection = g_handleInvalid;
        float m_heading = 0.0f;
        int32_t m_slotType = -1; // the site slot's kind, -1 for other searches
        uint8_t m_grf = 0;       // bit 0: the heading is meaningful
        uint8_t m_fValid = 1;
    };
    struct SResult : SCandidate
    {
        float m_total = 0.0f;
        int32_t m_iSource = -1;          // into the candidates or candidate objects
        int32_t m_idBlock = 0x7fff7fff;  // a registry spot's cell key
        int32_t m_revisionChunk = -1;    // its bucket's revision when it was found
    };

    // One ray of a sight rule, shared by up to 16 results in nearly its direction.
    struct SSightCluster
    {
        SVec4 m_dir;    // unit
        float m_length; // the farthest member's
        int32_t m_aiResult[16];
        float m_adist[16];
        int32_t m_cMember = 0;
        int32_t m_iSegment = -1;
    };
    // The rays of one sight rule and the query casting them (-1 when none is pending); the two
    // objects whose shapes never block them: the placed character and the viewer.
    struct SSightBatch
    {
        int32_t m_irule = -1;
        int32_t m_idQuery = -1;
        std::vector<SSightCluster> m_acluster;
        std::vector<SRaySegment> m_aseg;
        const CBasic *m_apbasicIgnored[2] = {};
    };

    explicit CScoringEngine(CScoringFunctionSet *pscrfns);
    ~CScoringEngine() override;
    QM_CLASS_IDENTITY(kcidScoringEngine)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    bool FPoll() override { return m_state >= kstateSucceeded && m_state <= kstateFailed; }

    // Before the world update, while simulating: the active searches take their next step.
    static void UpdateEarly();
    // Near the end of the frame, after the world update: finished jobs are taken in.
    static void UpdateLate();
    // The searches that run over frames.
    static int CActive();

    // The definition of its owner, or null once the owner is gone.
    const SScoringFunctionSetData *PData() const;
    // The variable of the same id takes the new one; ignored for ids the definition does not
    // declare. Usable (status 3) when its entries can be read.
    void SetVariable(const SVariable &var);
    const SVariable *PFindUsableVariable(int32_t id) const;

    // Requests: each starts a new search and is true unless the engine ended the call failed.
    // A wait mode of 0 runs the search inside the call; 1 lets the frame passes run it; 2 also
    // completes the engine as a waitable with the kind's script result when the search ends.
    // Positions: kinds 4 (SPOTSEARCHK_PosList) and 5 (SPOTSEARCHK_PosIndexList).
    bool RequestPositions(const SVec4 *apos, int cpos, int cResult, int32_t mode,
                          int32_t searchk = SPOTSEARCHK_PosList);
    // Objects at their world transforms: kinds 0, 1 (SPOTSEARCHK_XoList) and 2. Characters do
    // not keep what they saw yet, so the observer's view of them is their true place.
    bool RequestObjects(CBasic *const *apbasic, int cbasic, int cResult, CBasic *pbasicObserver, int32_t mode,
                        int32_t searchk = SPOTSEARCHK_XoList);
    // Registry spots in the box (strictly valid), after the previous best and the positions.
    bool RequestSpots(const SVec4 &posMin, const SVec4 &posMax, const SVec4 *apos, int cpos, int cResult,
                      int32_t mode);
    bool RequestSiteSlots(const SVec4 &posMin, const SVec4 &posMax, int32_t grfSite, int cResult, int32_t mode);
    // Ends a running search as failed.
    void Abort();

    void SetState(int32_t state);
    // Moves the search on as far as it can go now.
    int32_t Advance();

    // The best result, or null.
    const SResult *PBest() const { return m_aresult.empty() ? nullptr : &m_aresult.front(); }
    // The candidate object of a result's source, or null.
    CBasic *PCandidateObject(int32_t iSource) const;

    int32_t m_searchk = -1;
    int32_t m_mode = 0;                       // 0 inline, 1 job, 2 job with a waiting script thread
    CScoringFunctionSet *m_pscrfns = nullptr; // weak
    uint8_t m_fTightenBound = 1;              // a full result list lowers the score bound
    uint8_t m_fKeepFailing = 0;               // rejected candidates enter the results too
    int32_t m_state = -1;                     // -1 until a search starts
    float m_scoreBound;                       // a running total that reaches it is rejected
    int32_t m_ivarSelf = -1;
    int32_t m_grfSite = 0; // site kinds of a site-slot search
    SVec4 m_posBoxMin = {}, m_posBoxMax = {};
    int32_t m_cResultMax = 0;
    bool m_fDirty = false;
    std::vector<SVariable> m_avar; // one per declaration, in declaration order
    std::vector<SCandidate> m_acandidate;
    std::vector<CBasic *> m_apbasicCandidate; // weak; parallel to the candidates of site searches
    std::vector<SVec4> m_asphereExclusion;
    std::vector<SResult> m_aresult; // ascending totals
    std::vector<SSightBatch> m_asightbatch; // while sight queries are pending
    int32_t m_fSightSync = 0;               // cast sight rays at once even in the frame passes
    SResult m_resultPrev;           // the previous search's best; m_fValid 0 when there is none
    CBasic *m_pbasicPrev = nullptr; // weak: its object

private:
    void BeginRequest();
    void EnsureVariables();
    void BuildExclusionSpheres();
    void FailPreparation();
    // Wait mode 2: the kind's script result becomes the waitable's and it completes.
    void CompleteScriptWait();
    // One candidate per position: no heading, its section when rules need sections.
    void SetCandidatesFromPositions(const SVec4 *apos, int cpos);
    // A request's common end: results reserved, requested, advanced.
    bool FStartSearch(int cResult);
    void ClearCandidateObjects();
    void RunSearch();
    void SearchSiteSlots();
    // Every candidate, in order, scored and kept when it may enter the results.
    void ScoreCandidates();
    void SearchSpots();
    // The smallest total the rules can give a spot of the registry cell; false when it reaches
    // the score bound.
    bool FBlockLowerBound(uint32_t idBlock, float *pbound) const;
    // The definition's fail flags: walkable and reachable from the self variable, outside the
    // exclusion spheres; a failing result takes the fail score limit.
    bool FPassesPreFilters(SResult &result) const;
    // At the end of spot and site searches: the results' sections and pre-filters again.
    void RecheckFilters();
    bool FEvaluateCandidate(SResult &result) const;
    bool FAddResult(const SResult &result);
    void FilterAndSortResults();
    void FailLostObjects();
    void JoinActive();
    // Line of sight: one batch of rays per sight rule, shared by results in nearly the same
    // direction, cast at once (fSynchronous) or queued to the physics query world; the results
    // gain the rules' penalties as the hits arrive. True when a batch exists afterwards.
    bool FQueueSightQueries(bool fSynchronous);
    // The batch's clusters and segments; false when the rule has no usable variables or no result
    // to test.
    bool FillSightRays(SSightBatch *pbatch);
    void ApplySightResults(const SSightBatch &batch, const float *auHit);
    // Every pending query is cancelled and the batches freed.
    void ReleaseSightBatches();
    bool FSightPending() const;
    void OnQueryComplete(int32_t idQuery, int cseg, const float *auHit) override;

    bool m_fActive = false;
};

// A new engine for the definition (which may be null); null when the slot heap cannot grow.
// Callers take a reference.
CScoringEngine *PScoringEngineNew(CScoringFunctionSet *pscrfns);
