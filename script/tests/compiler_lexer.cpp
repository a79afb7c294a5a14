// The script lexer: tokens, values, line counting and its error messages.
#include <gtest/gtest.h>

#include <string>

#include "script/lexer.h"
#include "script/script_string.h"
#include "script/tests/compiler_test_support.h"

using namespace NScript;
using namespace NScript::NTest;

namespace
{
struct STokenizeJob
{
	ChunkReader *reader;
	std::string out;
};

// One word per token: its text (names and strings with their value, numbers
// as %g) and, when the line changed, "@line" before it.
void TokenizeStep(lua_State *L, void *data)
{
	STokenizeJob *job = static_cast<STokenizeJob *>(data);
	Lexer lexer;
	SetInput(L, &lexer, job->reader, NewString(L, job->reader->name.c_str()));
	int32_t line = 1;
	for (;;)
	{
		NextToken(&lexer);
		if (lexer.lineNumber != line)
		{
			line = lexer.lineNumber;
			job->out += "@" + std::to_string(line) + " ";
		}
		const int32_t token = lexer.t.token;
		char text[TOKEN_TEXT_SIZE];
		TokenToText(token, text);
		if (token == TK_NAME)
			job->out += std::string("name:") + lexer.t.text->GetText();
		else if (token == TK_STRING)
			job->out += std::string("str:") + lexer.t.text->GetText();
		else if (token == TK_NUMBER)
		{
			char number[40];
			snprintf(number, sizeof(number), "num:%g", lexer.t.number);
			job->out += number;
		}
		else
			job->out += text;
		if (token == TK_EOS)
			return;
		job->out += " ";
	}
}

std::string Tokenize(CCompilerState &state, const std::string &source)
{
	ChunkReader reader;
	OpenMemoryReader(&reader, source.data(), source.size(), "=test");
	STokenizeJob job{ &reader, "" };
	if (RunProtected(state.L, TokenizeStep, &job) != LUA_OK)
		return "error";
	return job.out;
}
} // namespace

TEST(ScriptLexer, Tokens)
{
	struct SCase
	{
		const char *source;
		const char *tokens;
	};
	const SCase cases[] = {
		{ "and break do else elseif end for function if local nil not or repeat return then until while",
			"and break do else elseif end for function if local nil not or repeat return then until while <eof>" },
		// Reserved words are case sensitive; "in" is a plain name.
		{ "And _x x1 in", "name:And name:_x name:x1 name:in <eof>" },
		{ ".. ... == >= <= ~= = < > ~ . - [ ] { } ( ) ; , : % + * / ^ #",
			".. ... == >= <= ~= = < > ~ . - [ ] { } ( ) ; , : % + * / ^ # <eof>" },
		{ "3 3.0 3.5e2 .5 5e-1 0.1E+1 1e400", "num:3 num:3 num:350 num:0.5 num:0.5 num:1 num:inf <eof>" },
		{ "a..b a-b -1", "name:a .. name:b name:a - name:b - num:1 <eof>" },
		// Escapes: the letters, three decimal digits at most, others stand for themselves.
		{ "'a\\65b' \"\\0651\" \"q\\\"q\" '\\\\' \"x\\qy\"", "str:aAb str:A1 str:q\"q str:\\ str:xqy <eof>" },
		{ "\"\\a\\b\\f\\n\\r\\t\\v\"", "str:\a\b\f\n\r\t\v <eof>" },
		// A zero byte ends the string's value.
		{ "\"ab\\0cd\" x", "str:ab name:x <eof>" },
		// A backslash before a line feed keeps the line feed and counts the line.
		{ "\"a\\\nb\" x", "@2 str:a\nb name:x <eof>" },
		// Long strings nest and keep their line feeds (also a first one).
		{ "[[a[[b]]c]] x", "str:a[[b]]c name:x <eof>" },
		{ "[[\nx]] y", "@2 str:\nx name:y <eof>" },
		{ "[[]] [[a]b]]", "str: str:a]b <eof>" },
		// Comments run to the end of the line or of the chunk.
		{ "x -- comment\ny --last", "name:x @2 name:y <eof>" },
		// A first line starting with "#" is skipped but counted.
		{ "#!/usr/bin/script x y\nz", "@2 name:z <eof>" },
		{ "#only", "<eof>" },
		// Carriage returns, tabs and spaces are white space.
		{ "a\r\n\tb", "name:a @2 name:b <eof>" },
	};
	CCompilerState state;
	for (const SCase &c : cases)
		EXPECT_EQ(Tokenize(state, c.source), c.tokens) << c.source;
}

TEST(ScriptLexer, Errors)
{
	struct SCase
	{
		const char *source;
		const char *message;
	};
	const SCase cases[] = {
		{ "x = 1\x01", "invalid control char;\n  last token read: `0x01' at line 1 in test" },
		{ "x = \x7f", "invalid control char;\n  last token read: `0x7F' at line 1 in test" },
		{ "x = \f", "invalid control char;\n  last token read: `0x0C' at line 1 in test" },
		{ "x = 3..2", "ambiguous syntax (decimal point x string concatenation);\n  last token read: `3..' at line 1 in test" },
		{ "x = 1e+", "malformed number;\n  last token read: `1e+' at line 1 in test" },
		{ "x = 5e", "malformed number;\n  last token read: `5e' at line 1 in test" },
		{ "x = [[abc\n[[d]]", "unfinished long string;\n  last token read: `[[abc\n[[d]]' at line 2 in test" },
		{ "x = \"abc\ny\"", "unfinished string;\n  last token read: `\"abc' at line 1 in test" },
		{ "x = 'abc", "unfinished string;\n  last token read: `'abc' at line 1 in test" },
		{ "x = 'abc\\", "unfinished string;\n  last token read: `'abc' at line 1 in test" },
		{ "x = \"a\\256\"", "escape sequence too large;\n  last token read: `\"a' at line 1 in test" },
		{ "\n$debug", "unexpected `$' (pragmas are no longer supported);\n  last token read: `$' at line 2 in test" },
	};
	CCompilerState state;
	for (const SCase &c : cases)
		EXPECT_EQ(state.Error(c.source), c.message) << c.source;
}

TEST(ScriptLexer, ChunkNamesInMessages)
{
	CCompilerState state;
	// The name of a chunk read from a file, and a token that is a name.
	EXPECT_EQ(state.Error("\n\nx = {1 foo}", "@a.lua"),
		"`}' expected;\n  last token read: `foo' at line 3 in file `a.lua'");
	// A chunk named by its own text shows its first line.
	const std::string source = "x = = 1";
	EXPECT_EQ(state.Error(source, source.c_str()),
		"<expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\"");
	const std::string twoLines = "print(1)\nx = = 1";
	EXPECT_EQ(state.Error(twoLines, twoLines.c_str()),
		"<expression> expected;\n  last token read: `=' at line 2 in string \"print(1)...\"");
}

TEST(ScriptLexer, LongTokensGrowTheScratchBuffer)
{
	CCompilerState state;
	const std::string longName(5000, 'n');
	const std::string longText(70000, 's');
	EXPECT_EQ(Tokenize(state, longName + " '" + longText + "'"), "name:" + longName + " str:" + longText + " <eof>");
	EXPECT_GE(state.L->scratch.size(), longText.size() + 2);
}

namespace
{
struct SLineLimitJob
{
	ChunkReader *reader;
};

void CountToTheLineLimit(lua_State *L, void *data)
{
	SLineLimitJob *job = static_cast<SLineLimitJob *>(data);
	Lexer lexer;
	SetInput(L, &lexer, job->reader, NewString(L, "=test"));
	lexer.lineNumber = 2147483644; // as if that many lines came before
	for (;;)
	{
		NextToken(&lexer);
		if (lexer.t.token == TK_EOS)
			return;
	}
}
} // namespace

TEST(ScriptLexer, LineLimit)
{
	CCompilerState state;
	const std::string source = "a\nb\nc";
	ChunkReader reader;
	OpenMemoryReader(&reader, source.data(), source.size(), "=test");
	SLineLimitJob job{ &reader };
	EXPECT_EQ(RunProtected(state.L, CountToTheLineLimit, &job), LUA_ERRRUN);
	EXPECT_EQ(state.LastMessage(),
		"too many lines in a chunk (limit=2147483645);\n  last token read: `b' at line 2147483645 in test");
}
