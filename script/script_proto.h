#pragma once
// Compiled functions. The parser fills a prototype per function of a chunk;
// the interpreter runs its code; the collector and the heap save walk it.
// Prototypes live in the state's prototype pool and are named by index.
#include <cstdint>

#include "misc/nstl/vector.h"

namespace NScript
{
struct TString;
struct lua_State;

// A local variable's name and the instructions where it is in scope.
struct LocVar
{
	TString *name = nullptr;
	int32_t startPc = 0;
	int32_t endPc = 0;
};

// Created with every field zero or empty.
struct Proto
{
	uint8_t completed = 0;                   // set when the parser closes the function
	nstl::vector<double> numberConstants;    // PUSHNUM / PUSHNEGNUM
	nstl::vector<int32_t> nestedProtos;      // prototype indices, in closure order
	nstl::vector<uint32_t> code;             // instructions
	int16_t paramCount = 0;
	int16_t isVararg = 0;
	int16_t maxStackSize = 0;
	int16_t mark = 0;                        // collector: 1 while marked
	nstl::vector<int32_t> lineInfo;          // pcs where lines begin, negative skips, end mark
	nstl::vector<LocVar> localVars;
	nstl::vector<TString *> stringConstants; // PUSHSTRING, GETGLOBAL, GETDOTTED ...
	int32_t lineDefined = 0;
	// Run-time only, never saved: the code as the interpreter runs it, one
	// 64-bit word per instruction (the instruction, and above it the handler
	// that runs it, which may run the following ones with it). Made when the
	// function first runs; see script_vm.cpp.
	nstl::vector<uint64_t> runCode;
};

// The end mark of a prototype's line information.
constexpr int32_t LINEINFO_END_MARK = 2147483645;

// Allocates an empty prototype in the state's pool; returns its index.
int32_t NewProto(lua_State *L);
// The prototype at a pool index (must be live).
Proto *GetProto(lua_State *L, int32_t index);
} // namespace NScript
