#pragma once

#include "tools/xpps/xppswriter.h"

#include <string>

// The text description of a pack that `xpps build` reads, one statement a line ('#' starts a
// comment; values are decimal or 0x hex, or hash:NAME for a name hash):
//   kind K                        the pack kind (0..35)
//   section KIND OFFSET           starts a section at OFFSET of the pack's offset space
//   u8|u16|u32|u64 V...           values at the section's cursor, little-endian
//   f32 V...                      floats
//   zero N | align N | at IB      padding, alignment, or the cursor moved to IB in the section
//   fixup TYPE TARGET [VALUE]     a fix-up record of the section (TARGET in the offset space)
//   code FILE [frame N] [locals N]
//                                 script code assembled from FILE (relative to the text's
//                                 folder) at the cursor; its native calls and the code's
//                                 check go into the link stream
//   group FIRST COUNT [SCOPE]     an object group
//   link OFFSET                   the link section, at OFFSET (after every data section)
//   ilnk TYPE PLACE...            internal links of one type
//   cid PLACE NAME                the class id of NAME at PLACE
// Code needs a link section. False with "line N: ..." on the first error.
bool FXppsParse(const std::string &strText, const std::string &strFolder, SXppsPack *ppack,
                std::string *pstrError);

// A script type code as link data names it: category, flags and a name hash whose value in
// the name table is the code's index. False when no name has that value.
bool FXppsLinkTypeOf(int32_t type, SXppsLinkType *ptype);

// Where a pack file keeps its areas and how many records its contents hold.
struct SXppsFileView
{
    uint64_t ibToc, cbToc, ibData, cbData;
    uint64_t csection, cfixup, cgroup;
    uint64_t ibFixups; // the first fix-up record in the file
    // The little-endian value of cb bytes at ib; 0 past the end of the file.
    uint64_t Rd(const std::string &bytes, uint64_t ib, int cb) const;
};
// False with a message when the header's areas or the contents' counts do not fit the file.
bool FXppsFileView(const std::string &bytes, SXppsFileView *pview, std::string *pstrError);

// A readable listing of a pack file: header, sections, fix-ups, groups and the chunks of
// its link streams. False with a message when the file is not a pack this reader can list.
bool FXppsDump(const std::string &bytes, std::string *pstrOut, std::string *pstrError);
