#pragma once
// The lexer of the script compiler: turns the bytes of a chunk into tokens
// with one token of lookahead, counts lines, and formats every compile-time
// error message (the message, the last token read, the line and the
// printable chunk name). Collected text goes into the state's scratch buffer.
#include <cstdint>

namespace NScript
{
struct lua_State;
struct TString;
struct ChunkReader;
struct FunctionBuilder;

// Token codes; a single-character token is its character code (0-255).
enum ETokenCode : int32_t
{
	TK_AND = 257,
	TK_BREAK,
	TK_DO,
	TK_ELSE,
	TK_ELSEIF,
	TK_END,
	TK_FOR,
	TK_FUNCTION,
	TK_IF,
	TK_LOCAL,
	TK_NIL,
	TK_NOT,
	TK_OR,
	TK_REPEAT,
	TK_RETURN,
	TK_THEN,
	TK_UNTIL,
	TK_WHILE,
	TK_NAME,   // 275
	TK_CONCAT, // ..
	TK_DOTS,   // ...
	TK_EQ,     // ==
	TK_GE,     // >=
	TK_LE,     // <=
	TK_NE,     // ~=
	TK_NUMBER,
	TK_STRING,
	TK_EOS, // 284, end of chunk
};
constexpr int32_t FIRST_RESERVED = TK_AND;
constexpr int32_t NUM_RESERVED = TK_WHILE - TK_AND + 1;
// The reserved words in token order ("and" .. "while"); the state interns
// word i with the mark word 3 + i.
extern const char *const RESERVED_WORDS[NUM_RESERVED];

// Longest token text (with its zero) that TokenToText writes.
constexpr int32_t TOKEN_TEXT_SIZE = 12;
// The text of a token for messages; empty for names, numbers and strings,
// whose text is what the scratch buffer last collected.
void TokenToText(int32_t token, char out[TOKEN_TEXT_SIZE]);

struct SToken
{
	int32_t token = TK_EOS;
	double number = 0;          // TK_NUMBER
	TString *text = nullptr;    // TK_NAME and TK_STRING
};

struct Lexer
{
	int32_t current = -1;       // current character, -1 at the end of the chunk
	SToken t;                   // current token
	SToken lookahead;           // TK_EOS when there is none
	FunctionBuilder *builder = nullptr;
	lua_State *L = nullptr;
	ChunkReader *reader = nullptr;
	int32_t lineNumber = 1;
	int32_t lastLine = 1;       // the line number when the current token was taken
	TString *source = nullptr;  // chunk name
	int32_t collected = 0;      // bytes of the token text in the scratch buffer
	int32_t syntaxDepth = 0;    // statements and expressions being parsed inside each other
};

// Starts reading a chunk; a first line starting with "#" is skipped.
void SetInput(lua_State *L, Lexer *lexer, ChunkReader *reader, TString *source);
// Moves to the next token (the lookahead when there is one).
void NextToken(Lexer *lexer);
// Reads the token after the current one into the lookahead slot.
void Lookahead(Lexer *lexer);

// The compile errors. They raise through FormatError and never return: the
// compiler runs only inside a protected run, which catches the throw.
[[noreturn]] void LexError(Lexer *lexer, const char *message, int32_t token);
[[noreturn]] void LexErrorText(Lexer *lexer, const char *message, const char *tokenText);
// Fails with "too many <what> (limit=<limit>)" when value exceeds limit.
void CheckLimit(Lexer *lexer, int32_t value, int32_t limit, const char *what);
} // namespace NScript
