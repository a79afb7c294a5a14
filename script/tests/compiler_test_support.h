#pragma once
// A script state for compiler tests: compiles text under protection, keeps
// the last compile error the script's error handler received, and lists code.
#include <string>

#include "script/code_listing.h"
#include "script/parser.h"
#include "script/script_api.h"
#include "script/script_chunk.h"
#include "script/script_error.h"
#include "script/script_state.h"

namespace NScript::NTest
{
class CCompilerState
{
	struct SCompileJob
	{
		ChunkReader *reader;
		int32_t proto;
	};

	static void CompileStep(lua_State *L, void *data)
	{
		SCompileJob *job = static_cast<SCompileJob *>(data);
		job->proto = ParseChunk(L, job->reader);
	}

	static std::string &Messages()
	{
		static std::string messages;
		return messages;
	}
	static int32_t CaptureError(lua_State *L)
	{
		Messages() += lua_tostring(L, 1);
		return 0;
	}

public:
	lua_State *L;

	CCompilerState()
	{
		L = lua_open();
		lua_register(L, "_ERRORMESSAGE", CaptureError);
		Messages().clear();
	}
	~CCompilerState() { lua_close(L); }
	CCompilerState(const CCompilerState &) = delete;
	CCompilerState &operator=(const CCompilerState &) = delete;

	// What the error handler received since the last compile began.
	std::string LastMessage() const { return Messages(); }

	// The main prototype's index, or -1 after a compile error.
	int32_t Compile(const std::string &source, const char *name = "=test")
	{
		Messages().clear();
		ChunkReader reader;
		OpenMemoryReader(&reader, source.data(), source.size(), name);
		SCompileJob job{ &reader, -1 };
		const int32_t status = RunProtected(L, CompileStep, &job);
		return status == LUA_OK ? job.proto : -1;
	}

	// The message the error handler got from the last compile ("" when none).
	std::string Error(const std::string &source, const char *name = "=test")
	{
		if (Compile(source, name) >= 0)
			return "";
		return Messages();
	}

	// The error message without its "last token read" part.
	std::string ShortError(const std::string &source)
	{
		const std::string message = Error(source);
		const size_t end = message.find(";\n");
		return end == std::string::npos ? message : message.substr(0, end);
	}

	std::string Listing(const std::string &source, int32_t flags = 0)
	{
		const int32_t proto = Compile(source);
		if (proto < 0)
			return "error: " + Messages();
		return ListCode(L, proto, flags).c_str();
	}

	Proto *GetMain(const std::string &source)
	{
		const int32_t proto = Compile(source);
		return proto < 0 ? nullptr : GetProto(L, proto);
	}
};
} // namespace NScript::NTest
