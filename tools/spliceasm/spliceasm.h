#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A text assembler for script bytecode. It lays the code into one 16-aligned buffer and
// writes every code address, data address and host thunk pointer absolute, as loaded code
// holds them after linking, so the result runs in place.
//
// One statement a line; ';' starts a comment.
//   name:                      a label: the address of what follows
//   MNEMONIC [x=V] [y=V] [z=V] [yz=V]
//                              an instruction word (MNEMONIC is a name of the table or
//                              "opN"); yz=@label is the label's distance from the word
//   .u8 .u16 .i16 .u32 .i32 .u64 .i64 .f32 V...
//                              inline items, each at its own alignment after what came
//                              before; in .u64/.i64 @label is the label's address and
//                              &name a host thunk's; in .i16 @label is the label's
//                              distance from the item itself
//   .align N, .zero N          padding
//   .native NAME [mask=N] [-> RESULT [ARG:TYPE ...]]
//                              the operands of a global native call (after gcall): the
//                              supplied mask and the thunk slot. Without "->" the call is
//                              declared as the native table declares NAME; with it, as
//                              given (types are primitive names, OID, TBID, ANID, list:T or
//                              numeric type codes; an argument named "_" has hash 0). The
//                              call is linked as a loaded pack's would be: bound directly,
//                              adapted through a call-site record, or bound to nothing.
// After an instruction's items the next instruction starts at the next 4-aligned address.
// Values are decimal or 0x hex integers, floats in .f32, or the names set with ".set NAME V".

class CAllocLinear;
struct SCallSiteEntry;

struct SSpliceAsmThunk
{
    const char *pszName;
    const void *pv;
};

// Owns the 16-aligned code buffer.
class CSpliceAsmImage
{
public:
    CSpliceAsmImage() = default;
    CSpliceAsmImage(const CSpliceAsmImage &) = delete;
    CSpliceAsmImage &operator=(const CSpliceAsmImage &) = delete;
    ~CSpliceAsmImage();

    const uint8_t *PbCode() const { return m_pb; }
    size_t Cb() const { return m_cb; }
    // The address of a label, or null when it is not defined.
    const uint8_t *PbLabel(const char *pszLabel) const;
    // Offsets of the instruction words, in order.
    const std::vector<uint32_t> &AryInsn() const { return m_aryibInsn; }

    uint8_t *m_pb = nullptr;
    size_t m_cb = 0;
    std::vector<std::pair<std::string, uint32_t>> m_aryLabel;
    std::vector<uint32_t> m_aryibInsn;
    CAllocLinear *m_pallocLink = nullptr; // the call-site records of linked native calls

    // The native calls of an image assembled unlinked, as a pack's link data names them.
    struct SNativeSite
    {
        uint32_t ibInsn;
        uint64_t hash;
        int32_t typeResult;
        std::vector<std::pair<uint64_t, int32_t>> aryarg; // name hash, type code
    };
    std::vector<SNativeSite> m_arynative;
};

// False with a message "line N: ..." on the first error; the image is then empty. A thunk
// name missing from the table is an error unless fAllowMissingThunks, when it writes 0.
bool FSpliceAssemble(const std::string &strText, const SSpliceAsmThunk *athunk, int cthunk,
                     CSpliceAsmImage *pimage, std::string *pstrError, bool fAllowMissingThunks = false);

// The same, leaving native calls unlinked (their thunk slots empty) and listing them in the
// image, for code that a pack's linker binds when it loads.
bool FSpliceAssembleUnlinked(const std::string &strText, CSpliceAsmImage *pimage, std::string *pstrError);

// The opcode of a mnemonic or "opN", or -1.
int SpliceAsmOpcode(const std::string &strName);
// The mnemonic of an opcode ("opN" when it has none).
std::string SpliceAsmMnemonic(int op);
