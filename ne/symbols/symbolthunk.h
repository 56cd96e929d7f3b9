#pragma once

#include "ne/script/basic.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>
#include <type_traits>

// Thunks that turn a member function into an SMemberFn slot. The object
// address they get is already adjusted to the class that owns the member.
namespace SymbolThunk {

template <typename T> struct SMemberTraits;
template <typename R, typename C> struct SMemberTraits<R (C::*)() const>
{
    using Class = C;
    using Result = R;
};
template <typename R, typename C> struct SMemberTraits<R (C::*)()>
{
    using Class = C;
    using Result = R;
};
template <typename R, typename C, typename A> struct SMemberTraits<R (C::*)(A)>
{
    using Class = C;
    using Result = R;
    using Arg = A;
};

// The object as the class that owns the member: through CBasic for engine
// classes, so that the compiler applies any base-class offset.
template <typename C> C *PObject(void *pvThis)
{
    if constexpr (std::is_base_of_v<CBasic, C>)
        return static_cast<C *>(static_cast<CBasic *>(pvThis));
    else
        return static_cast<C *>(pvThis);
}

// A getter hands its reader a borrowed value: the reader takes its own reference at once. A
// counted handle returned by value (a string made for the call) would be released when the
// call ends, so the thunk keeps it, per thread, until the same getter runs again there.
template <auto Mfn> void *Get(void *pvThis, void *pvValue, int32_t)
{
    using T = SMemberTraits<decltype(Mfn)>;
    using R = typename T::Result;
    if constexpr (std::is_reference_v<R> || std::is_trivially_copyable_v<R>) {
        R value = (PObject<typename T::Class>(pvThis)->*Mfn)();
        std::memcpy(pvValue, &value, sizeof(std::remove_reference_t<R>));
    } else {
        thread_local R t_valueKept;
        t_valueKept = (PObject<typename T::Class>(pvThis)->*Mfn)();
        std::memcpy(static_cast<void *>(pvValue), static_cast<const void *>(&t_valueKept), sizeof(R));
    }
    return nullptr;
}

template <auto Mfn> void *Set(void *pvThis, void *pvValue, int32_t)
{
    using T = SMemberTraits<decltype(Mfn)>;
    std::remove_cvref_t<typename T::Arg> value;
    std::memcpy(&value, pvValue, sizeof(value));
    (PObject<typename T::Class>(pvThis)->*Mfn)(value);
    return nullptr;
}

template <auto Mfn> void *Resolve(void *pvThis, void *, int32_t fWrite)
{
    using T = SMemberTraits<decltype(Mfn)>;
    return (PObject<typename T::Class>(pvThis)->*Mfn)(fWrite);
}

template <auto Mfn> constexpr SMemberFn Getter(int32_t dThis = 0) { return {&Get<Mfn>, dThis}; }
template <auto Mfn> constexpr SMemberFn Setter(int32_t dThis = 0) { return {&Set<Mfn>, dThis}; }
template <auto Mfn> constexpr SMemberFn Resolver(int32_t dThis = 0) { return {&Resolve<Mfn>, dThis}; }

} // namespace SymbolThunk

// The byte offset of a member in our own layout of its class.
template <typename C, typename M> int32_t IbMemberOf(M C::*pm)
{
    alignas(C) static unsigned char s_ab[sizeof(C)];
    const C *pc = reinterpret_cast<const C *>(s_ab);
    return int32_t(reinterpret_cast<const char *>(&(pc->*pm)) - reinterpret_cast<const char *>(pc));
}
