#pragma once

// The task-graph compiler: turns a text graph into a task-graph blob (see
// ne/mission/taskgraphimage.h) or into a pack holding the graph as its task-graph data
// object, which the engine loads and binds. The tests build their graphs with it too.
//
// The text, one statement a line, '#' starting a comment; names are task names, hashed with
// the engine's name hash; instances and nodes are referred to by their labels:
//   node LABEL [name=NAME] [parent=LABEL] [alias] [closeonfinish] [kind=N] [reward=N] [weight=N]
//        [pool=N] [first=INST] [last=INST]
//       a task group or mission; its first and last instances default to the first and last
//       instance declared under it
//   inst LABEL [name=NAME|unnamed] [node=LABEL] [join=all|any|N] [save=N] [outcome=N]
//        [mode=N] [hostonly] [carry] [branch=N] [lists]
//       an instance; instances are numbered in the order they are declared
//   next FROM TO...        TO are successors of FROM (each declared after it)
//   branch NODE KEY INST...  the node's next dynamic-branch slot (numbered from 0 in the order
//                          declared): its key and the instances that may be picked for it
//   close INST A [B]       close kind 0 (closed while A is complete) or 1 (while A is
//                          complete and B is not); A and B get INST as a watcher
//   fact NAME bool|int|float VALUE          an initial mission fact
//   elem INST fact NAME set bool|int|float VALUE | add N | sub N
//   elem INST rule TERM...  an availability rule: every term must hold. Terms: int:NAME=V,
//                          bool:NAME=0|1, range:NAME=LO..HI, task:A|B|C=STATE, each negated by a
//                          leading '!'
//   elem INST auto [ngp] [lastgame] [activity] an auto-complete element
//   elem INST flag                           a flag element with its flag byte set
//   elem INST trigger KIND NAME              a completion trigger (kinds 13, 14, 25, 26, 29)
//   elem INST world NAME                     the world the task starts in (its id the name's hash)
//   elem INST kind K [amount=N] [threshold=N] any other element (its first and second int)
//   entry INST...          instances that start the game
//   autoroot INST...       the auto-complete roots
//   pool N                 reward pool N weighs every node 1
//   config KEY...          one online-configuration list with these keys

#include <cstdint>
#include <string>
#include <vector>

struct SXppsPack;

// Compiles the text into blob bytes; false with a message naming the line on a mistake.
bool TgcCompile(const std::string &text, std::vector<uint8_t> *pblob, std::string *pstrError);

// The pack form of a blob, for the pack writer: a pack of the given kind whose one object, in
// its one group, is the task-graph data object holding the image. Its data section holds the
// object table {uint64 count 1; object address} at 0 and the image at 16, whose first 24 bytes
// (unread by the manager) are the object's loadable header with its class id at 16; its link
// section follows at the next multiple of 256 and links every pointer of the image. False
// with a message for a damaged blob.
bool FTgcPackFromBlob(const std::vector<uint8_t> &blob, int16_t kind, SXppsPack *ppack,
                      std::string *pstrError);
// Compiles the text straight into the bytes of such a pack.
bool TgcCompilePack(const std::string &text, int16_t kind, std::string *pbytes, std::string *pstrError);

// Faults a compiled blob can be given, each one an image the manager must refuse.
enum TGCFAULTK
{
    TGCFAULTK_InstCount,      // more than 32,767 instances
    TGCFAULTK_NodeIndex,      // an instance's node past the nodes
    TGCFAULTK_LinkRange,      // a successor range past the link pool
    TGCFAULTK_LinkIndex,      // a link naming an instance past the instances
    TGCFAULTK_SuccessorBelow, // a successor below its instance
    TGCFAULTK_ParentCycle,    // a node that is its own grandparent
    TGCFAULTK_ParentDeep,     // a node chain six deep
    TGCFAULTK_CloseIndex,     // a close condition naming an instance past the instances
    TGCFAULTK_RangeEnd,       // a node range past the instances
    TGCFAULTK_PointerOutside, // an instance pointer past the image
    TGCFAULTK_BranchIndex,    // a branch candidate past the instances
    TGCFAULTK_Max,
};

const char *PszTgcFault(TGCFAULTK faultk);
// Gives the blob's image the fault; false when the graph lacks what the fault needs (two
// instances linked by a successor, a node, a close condition).
bool TgcApplyFault(std::vector<uint8_t> *pblob, TGCFAULTK faultk);
