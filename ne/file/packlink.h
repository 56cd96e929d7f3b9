#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

class CPack;
struct SBuiltinSymbol;

// Links one chunk stream of a pack's link section: class ids, script type codes, internal
// and external links, script bindings and the check of the pack's code, chunk by chunk
// until "END ". Places outside the pack's loaded sections are skipped. The stream is
// outside input: a chunk or record that does not fit its container ends the stream; false
// then, and when the pack's code fails its check (the pack must not load).
bool PackLinkFixup(CPack *ppack, uint8_t *pbStream, uint64_t cbMax);

// The "ILNK" and "SPLP" chunks' payloads (false: a count or length does not fit the payload).
bool PackLinkInternal(CPack *ppack, uint8_t *pbPayload, uint64_t cbPayload);
bool PackLinkScript(CPack *ppack, uint8_t *pbPayload, uint64_t cbPayload);
// Binds one symbol call: its handler goes into the slot after the instruction's mask, and a
// call that is unbound or needs its arguments converted goes through a call-site record
// (opcode 28). pbCall is the 48-byte symbol call, pbArgs the argument area.
void PackLinkResolveSymbol(uint8_t *pbInsn, const uint8_t *pbCall, uint8_t *pbArgs, uint64_t cbArgs,
                           CPack *ppack);

// The script type code of a link record: -1 for an unknown name or a category above 3.
splicetype TypeCodeFromLink(uint8_t category, uint64_t hashType, uint8_t fList, uint8_t fRemote);

// The address an export table gives the 16-byte id, or null; the table and everything it
// points at must lie inside the exporting pack.
void *ExportTableFind(const CPack *ppackExporter, const void *pvTable, const uint8_t *pbId);

// Binds the member access instruction at pbInsn (pbEnd: the end of its section) to member
// hashMember of class row, rewriting it to the form the member allows, or to the form
// that does nothing (zeroes a load) when it cannot be bound. False when it was not bound.
bool PackLinkBindMember(uint8_t *pbInsn, const uint8_t *pbEnd, int32_t row, uint64_t hashMember,
                        CPack *ppack);
// The same for a symbol record already found (null: none), which the link copies as it stands.
bool PackLinkBindMemberTo(uint8_t *pbInsn, const uint8_t *pbEnd, const SBuiltinSymbol *psym, CPack *ppack);
