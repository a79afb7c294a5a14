#pragma once
// The saved form of a script state inside saved games: every pool with its
// indices, the threads with their stacks and frames, the string table,
// references and tag methods. Strings are written as their text and interned
// again when read; native entries as the name they were registered under.
//
// A state read from a file is checked before it is used (see
// script_heap_check.h): the thread objects it refers to are read by the
// serializer after the state itself, so the check runs at the first use.
#include <cstdint>

class IBinSaver;

namespace NScript
{
struct lua_State;
struct TObject;
class CLuaThread;

// A value in a chunk of its own: chunk 2 the type tag, chunk 3 the payload.
void SerializeValue(IBinSaver &saver, uint8_t id, TObject *o, int index);

// Writes or reads the state's chunks; reading fills a freshly opened state.
void SerializeState(IBinSaver &saver, lua_State *L);
// The state into which strings being read are interned (the state whose
// serialization began most recently); a state that closes stops being it.
lua_State *GetReadingState();
// The state is read (or closes): it stops being the reading state and its
// threads stop naming it as their owner.
void ForgetReadingState(lua_State *L);
// A thread that goes stops naming an owner.
void ForgetReadingThread(const CLuaThread *thread);
} // namespace NScript
