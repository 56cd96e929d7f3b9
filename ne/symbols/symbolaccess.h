#pragma once

#include <cstdint>

class CBasic;
struct SBuiltinSymbol;

// The form in which a member access was compiled.
enum symacck : int32_t
{
    symacckRead,  // a direct read
    symacckGet,   // a read through a getter call
    symacckWrite, // a direct write
    symacckSet,   // a write through a setter call
};

// The form an access is bound to when the pack links.
enum symbindk : int32_t
{
    symbindkUnresolved, // reads give zero, writes do nothing
    symbindkMember,     // read: the bytes at the member
    symbindkGetter,
    symbindkCopy,        // write: the value's bytes copied to the member
    symbindkCountedStore, // write: retain the new value, release the old
    symbindkSetter,
};

struct SSymbolBinding
{
    symbindk m_symbindk = symbindkUnresolved;
    const SBuiltinSymbol *m_psym = nullptr; // null when unresolved
    bool m_fResolve = false;                // the resolver runs before the access
};

// The access flags of a record that our code binds now: an accessor flag counts only with
// its function, a member flag only with a member our layouts place (and, behind a
// resolver, the resolver). A record of a class we do not serve yet names paths it has not.
uint64_t SymfBindable(const SBuiltinSymbol &sym);

// Whether a value of typeSub may stand where typeBase is asked: the same
// type, or a class that is typeBase's class or derives from it.
bool FSpliceTypeFits(int32_t typeSub, int32_t typeBase);

// Binds an access compiled in form acck with the expected type to the form
// that record psym (null when the lookup failed) allows now. The access stays
// bound when the record's type equals the expected one, or both are classes
// and the expected class is the record's class or derives from it.
SSymbolBinding BindSymbolAccess(const SBuiltinSymbol *psym, symacck acck, int32_t typeExpected);

// Runs a bound read into pvValue (native form of the record's type; an
// unresolved read writes the zero value of typeExpected). False when the
// object or the resolved sub-object is null: pvValue holds zero and the
// caller aborts the script thread as a null-object access.
bool FRunSymbolRead(const SSymbolBinding &bind, CBasic *pbasic, void *pvValue, int32_t typeExpected);
// Runs a bound write of the value in native form at pvValue; an unresolved
// write does nothing. False on a null object or sub-object (nothing written).
bool FRunSymbolWrite(const SSymbolBinding &bind, CBasic *pbasic, const void *pvValue);
