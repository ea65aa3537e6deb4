#pragma once
// Outcome of an automation call. The value says only whether the call could
// run at all (a missing out-pointer, no memory, no such connection); what the
// call achieved for the client travels in its own result code. The numbers are
// the ones automation clients already know, so that a bridge can pass them on
// unchanged.
#include <cstdint>

using HResult = int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;

inline constexpr HResult E_NOTIMPL = HResult(0x80004001u);
inline constexpr HResult E_NOINTERFACE = HResult(0x80004002u);
inline constexpr HResult E_POINTER = HResult(0x80004003u);
inline constexpr HResult E_FAIL = HResult(0x80004005u);
inline constexpr HResult E_UNEXPECTED = HResult(0x8000FFFFu);
inline constexpr HResult E_OUTOFMEMORY = HResult(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = HResult(0x80070057u);

// Creation of an object by its class name.
inline constexpr HResult CLASS_E_NOAGGREGATION = HResult(0x80040110u);
inline constexpr HResult REGDB_E_CLASSNOTREG = HResult(0x80040154u);

// Event connections.
inline constexpr HResult CONNECT_E_NOCONNECTION = HResult(0x80040200u);
inline constexpr HResult CONNECT_E_ADVISELIMIT = HResult(0x80040201u);
inline constexpr HResult CONNECT_E_CANNOTCONNECT = HResult(0x80040202u);

inline constexpr bool Succeeded(HResult hr) { return hr >= 0; }
inline constexpr bool Failed(HResult hr) { return hr < 0; }
