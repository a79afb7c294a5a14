/*
 * Splits a chunk into tokens for the parser, reading bytes with one character held ahead in
 * lexer->current. SetInput must run first, as it loads that character; NextToken then moves on by
 * taking the stored lookahead token or calling ReadToken. Token text is gathered in the scratch
 * buffer of the lua_State, which each new text overwrites, so values are turned into strings or
 * numbers before the next token is read. Errors leave by exception through LexErrorText, and the
 * scanning code relies on those calls not returning.
 */
#include "script/lexer.h"

#include <cstdio>
#include <cstring>

#include "script/script_chunk.h"
#include "script/script_collector.h"
#include "script/script_error.h"
#include "script/script_state.h"
#include "script/script_string.h"

namespace NScript
{
// TokenToText indexes this by token minus FIRST_RESERVED, so the order must follow the token
// numbering.
const char *const RESERVED_WORDS[NUM_RESERVED] = {
	"and", "break", "do", "else", "elseif", "end", "for", "function", "if",
	"local", "nil", "not", "or", "repeat", "return", "then", "until", "while",
};

namespace
{
// Texts of the tokens after the reserved words, from TK_NAME on; names,
// numbers and strings show the text the scratch buffer last collected.
const char *const OTHER_TOKEN_TEXTS[] = { "", "..", "...", "==", ">=", "<=", "~=", "", "", "<eof>" };

constexpr int32_t END_OF_CHUNK = -1;
constexpr int32_t MAX_LINES = 2147483645;
// Room the scratch buffer keeps beyond the collected text, and how much it
// grows by when that room runs short.
constexpr int32_t SCRATCH_SPARE = 10;
constexpr int32_t SCRATCH_GROWTH = 138;

// Character classes of the C locale, so that compiling never depends on the
// process locale.
bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(int32_t c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsControl(int32_t c) { return (c >= 0 && c < 32) || c == 127; }

void ReadChar(Lexer *lexer) { lexer->current = lexer->reader->ReadByte(); }

// Discards the previous text. The buffer needs at least one byte before the terminator can be
// written, hence the size check first.
void StartText(Lexer *lexer)
{
	lexer->collected = 0;
	if (lexer->L->scratch.size() < size_t(SCRATCH_SPARE))
		GrowScratch(lexer->L, SCRATCH_GROWTH);
	lexer->L->scratch[0] = 0;
}

// Appends one byte to the collected text and keeps it zero-terminated.
void Save(Lexer *lexer, int32_t c)
{
	lua_State *L = lexer->L;
	// The spare room covers both the byte and the terminator written below. Growing may move the
	// buffer, so a pointer from CollectedText must not be kept across a call to Save.
	if (L->scratch.size() < size_t(lexer->collected) + SCRATCH_SPARE)
		GrowScratch(L, size_t(lexer->collected) + SCRATCH_GROWTH);
	L->scratch[lexer->collected++] = char(c);
	L->scratch[lexer->collected] = 0;
}

void SaveAndRead(Lexer *lexer)
{
	Save(lexer, lexer->current);
	ReadChar(lexer);
}

const char *CollectedText(Lexer *lexer) { return lexer->L->scratch.data(); }

// Skips a line feed and counts the line.
void NewLine(Lexer *lexer)
{
	ReadChar(lexer);
	// Testing before the increment keeps the counter from overflowing int32_t. The feed itself is
	// not saved, so string readers save it before calling here.
	if (lexer->lineNumber >= MAX_LINES)
	{
		char buffer[100];
		snprintf(buffer, sizeof(buffer), "too many %.50s (limit=%d)", "lines in a chunk", MAX_LINES);
		LexError(lexer, buffer, lexer->t.token);
	}
	++lexer->lineNumber;
}

// pointRead means that ReadToken has already consumed a leading point, as in .5, so it is put back
// into the text. The scan only gathers characters of a plausible shape; StrToNumber decides
// whether they form a number, for instance when an exponent has no digits.
void ReadNumber(Lexer *lexer, bool pointRead, SToken *token)
{
	StartText(lexer);
	if (pointRead)
		Save(lexer, '.');
	while (IsDigit(lexer->current))
		SaveAndRead(lexer);
	if (lexer->current == '.')
	{
		SaveAndRead(lexer);
		// 1..2 is rejected instead of being read as a concatenation; a space after the 1 avoids
		// this. Both points are saved first so that the message shows them.
		if (lexer->current == '.')
		{
			SaveAndRead(lexer);
			LexError(lexer, "ambiguous syntax (decimal point x string concatenation)", TK_NUMBER);
		}
	}
	while (IsDigit(lexer->current))
		SaveAndRead(lexer);
	if (lexer->current == 'e' || lexer->current == 'E')
	{
		SaveAndRead(lexer);
		if (lexer->current == '+' || lexer->current == '-')
			SaveAndRead(lexer);
		while (IsDigit(lexer->current))
			SaveAndRead(lexer);
	}
	if (!StrToNumber(CollectedText(lexer), &token->number))
		LexError(lexer, "malformed number", TK_NUMBER);
}

// Both quotes are collected with the text, so an error message shows the opening one, and are
// dropped at the end: "abc" collects 5 bytes, and the value starts at offset 1 with length 3.
void ReadString(Lexer *lexer, int32_t quote, SToken *token)
{
	StartText(lexer);
	SaveAndRead(lexer);
	while (lexer->current != quote)
	{
		switch (lexer->current)
		{
		case END_OF_CHUNK:
		case '\n':
			LexError(lexer, "unfinished string", TK_STRING);
		case '\\':
			ReadChar(lexer); // the backslash is not kept
			switch (lexer->current)
			{
			case 'a': Save(lexer, '\a'); ReadChar(lexer); break;
			case 'b': Save(lexer, '\b'); ReadChar(lexer); break;
			case 'f': Save(lexer, '\f'); ReadChar(lexer); break;
			case 'n': Save(lexer, '\n'); ReadChar(lexer); break;
			case 'r': Save(lexer, '\r'); ReadChar(lexer); break;
			case 't': Save(lexer, '\t'); ReadChar(lexer); break;
			case 'v': Save(lexer, '\v'); ReadChar(lexer); break;
			case '\n':
				Save(lexer, '\n');
				NewLine(lexer);
				break;
			case END_OF_CHUNK:
				LexError(lexer, "unfinished string", TK_STRING);
			default:
				if (IsDigit(lexer->current))
				{
					// At most three decimal digits belong to the escape: \0651 gives byte 65 and
					// then an ordinary 1, while \300 is refused because it exceeds a byte.
					int32_t value = 0;
					int32_t digits = 0;
					do
					{
						value = value * 10 + (lexer->current - '0');
						ReadChar(lexer);
					} while (++digits < 3 && IsDigit(lexer->current));
					if (value > 255)
						LexError(lexer, "escape sequence too large", TK_STRING);
					Save(lexer, value);
				}
				else
					SaveAndRead(lexer); // \\, \", \' and any other character stand for themselves
			}
			break;
		default:
			SaveAndRead(lexer);
		}
	}
	SaveAndRead(lexer); // the closing quote
	// The value is the text between the quotes, cut at a zero byte.
	token->text = NewString(lexer->L, CollectedText(lexer) + 1, size_t(lexer->collected - 2));
}

// Called with the second bracket in current; the first was consumed by ReadToken, so it is saved
// by hand. Inner [[ ]] pairs must balance and stay in the value, backslashes have no special
// meaning, and a newline right after the opening brackets is kept.
void ReadLongString(Lexer *lexer, SToken *token)
{
	StartText(lexer);
	Save(lexer, '[');
	SaveAndRead(lexer); // the second '['
	int32_t nesting = 0;
	for (;;)
	{
		switch (lexer->current)
		{
		case END_OF_CHUNK:
			LexError(lexer, "unfinished long string", TK_STRING);
		case '[':
			SaveAndRead(lexer);
			if (lexer->current == '[')
			{
				++nesting;
				SaveAndRead(lexer);
			}
			continue;
		case ']':
			SaveAndRead(lexer);
			if (lexer->current == ']')
			{
				// This leaves only the switch; the break after the switch then ends the loop. The
				// other cases use continue, so they never reach it. The final bracket is still in
				// current.
				if (nesting == 0)
					break;
				--nesting;
				SaveAndRead(lexer);
			}
			continue;
		case '\n':
			Save(lexer, '\n');
			NewLine(lexer);
			continue;
		default:
			SaveAndRead(lexer);
			continue;
		}
		break;
	}
	SaveAndRead(lexer); // the second ']'
	// Two brackets are cut from each end: [[hi]] collects 6 bytes and yields 2 from offset 2.
	token->text = NewString(lexer->L, CollectedText(lexer) + 2, size_t(lexer->collected - 4));
}

// Returns the token code and fills token only for names, strings and numbers. On return current is
// the first character after the token, which is why one-character tokens read on before returning.
int32_t ReadToken(Lexer *lexer, SToken *token)
{
	for (;;)
	{
		switch (lexer->current)
		{
		case ' ':
		case '\t':
		case '\r':
			ReadChar(lexer);
			continue;
		case '\n':
			NewLine(lexer);
			continue;
		case '$':
			LexError(lexer, "unexpected `$' (pragmas are no longer supported)", '$');
		case '-':
			ReadChar(lexer);
			if (lexer->current != '-')
				return '-';
			// The newline that ends a comment is left in current so that the next round counts it.
			while (lexer->current != '\n' && lexer->current != END_OF_CHUNK)
				ReadChar(lexer);
			continue;
		case '[':
			ReadChar(lexer);
			if (lexer->current != '[')
				return '[';
			ReadLongString(lexer, token);
			return TK_STRING;
		case '=':
			ReadChar(lexer);
			if (lexer->current != '=')
				return '=';
			ReadChar(lexer);
			return TK_EQ;
		case '<':
			ReadChar(lexer);
			if (lexer->current != '=')
				return '<';
			ReadChar(lexer);
			return TK_LE;
		case '>':
			ReadChar(lexer);
			if (lexer->current != '=')
				return '>';
			ReadChar(lexer);
			return TK_GE;
		case '~':
			ReadChar(lexer);
			if (lexer->current != '=')
				return '~';
			ReadChar(lexer);
			return TK_NE;
		case '"':
		case '\'':
			ReadString(lexer, lexer->current, token);
			return TK_STRING;
		case '.':
			ReadChar(lexer);
			if (lexer->current == '.')
			{
				ReadChar(lexer);
				if (lexer->current != '.')
					return TK_CONCAT;
				ReadChar(lexer);
				return TK_DOTS;
			}
			if (!IsDigit(lexer->current))
				return '.';
			ReadNumber(lexer, true, token);
			return TK_NUMBER;
		case END_OF_CHUNK:
			return TK_EOS;
		default:
			if (IsDigit(lexer->current))
			{
				ReadNumber(lexer, false, token);
				return TK_NUMBER;
			}
			if (IsAlpha(lexer->current) || lexer->current == '_')
			{
				StartText(lexer);
				while (IsNameChar(lexer->current))
					SaveAndRead(lexer);
				TString *name = NewString(lexer->L, CollectedText(lexer), size_t(lexer->collected));
				// Reserved words are recognised by the mark on their string: its distance from
				// STRING_MARK_RESERVED is the word's place after FIRST_RESERVED. Marks and token
				// codes must therefore keep the same order.
				if (name->mark >= STRING_MARK_RESERVED)
					return FIRST_RESERVED + name->mark - STRING_MARK_RESERVED;
				token->text = name;
				return TK_NAME;
			}
			if (IsControl(lexer->current))
			{
				char text[12];
				snprintf(text, sizeof(text), "0x%02X", unsigned(lexer->current & 0xFF));
				LexErrorText(lexer, "invalid control char", text);
			}
			// Copied because ReadChar overwrites current. Any other character is its own token,
			// leaving the parser to accept or reject it.
			const int32_t c = lexer->current;
			ReadChar(lexer);
			return c;
		}
	}
}
} // namespace

// Gives an empty text for names, numbers and strings, which LexError takes as the sign to show the
// scratch buffer instead. TOKEN_TEXT_SIZE must hold the longest table entry with its terminator.
void TokenToText(int32_t token, char out[TOKEN_TEXT_SIZE])
{
	if (token < FIRST_RESERVED)
	{
		out[0] = char(token);
		out[1] = 0;
	}
	else if (token < TK_NAME)
		strcpy(out, RESERVED_WORDS[token - FIRST_RESERVED]);
	else if (token <= TK_EOS)
		strcpy(out, OTHER_TOKEN_TEXTS[token - TK_NAME]);
	else
		out[0] = 0;
}

// Leaves the lexer before the first token: t holds nothing useful until NextToken is called.
void SetInput(lua_State *L, Lexer *lexer, ChunkReader *reader, TString *source)
{
	lexer->L = L;
	lexer->reader = reader;
	lexer->source = source;
	lexer->builder = nullptr;
	lexer->lookahead = SToken();
	lexer->t = SToken();
	lexer->lineNumber = 1;
	lexer->lastLine = 1;
	StartText(lexer);
	ReadChar(lexer);
	// The newline is not consumed here, so the line after a skipped first line is still numbered
	// 2.
	if (lexer->current == '#')
	{
		// A first line starting with "#" (an interpreter line) is ignored.
		do
			ReadChar(lexer);
		while (lexer->current != '\n' && lexer->current != END_OF_CHUNK);
	}
}

void NextToken(Lexer *lexer)
{
	// Taken before reading, since ReadToken may cross newlines.
	lexer->lastLine = lexer->lineNumber;
	// TK_EOS marks an empty lookahead slot, so a default SToken must carry it. A real end of chunk
	// found by Lookahead looks empty too, but reading again is harmless: current stays at the end
	// and gives TK_EOS once more.
	if (lexer->lookahead.token != TK_EOS)
	{
		lexer->t = lexer->lookahead;
		lexer->lookahead = SToken();
	}
	else
	{
		// Filling a local copy keeps the previous token in lexer->t, where NewLine can still
		// report it if reading fails.
		SToken token;
		token.token = ReadToken(lexer, &token);
		lexer->t = token;
	}
}

// Holds a single token: a second call before NextToken would overwrite the first and lose it.
// lexer->t stays as it is, but lineNumber moves on with the reading.
void Lookahead(Lexer *lexer)
{
	SToken token;
	token.token = ReadToken(lexer, &token);
	lexer->lookahead = token;
}

void LexErrorText(Lexer *lexer, const char *message, const char *tokenText)
{
	char chunkName[80];
	ChunkId(chunkName, lexer->source->GetText(), sizeof(chunkName));
	FormatError(lexer->L, "%.99s;\n  last token read: `%.30s' at line %d in %.80s", message, tokenText,
		lexer->lineNumber, chunkName);
	// FormatError throws inside the protected compile; reaching here means
	// the compiler was called unprotected, which must not go on either.
	throw int(LUA_ERRRUN);
}

void LexError(Lexer *lexer, const char *message, int32_t token)
{
	char text[TOKEN_TEXT_SIZE];
	TokenToText(token, text);
	// The text last collected stands in for a name, number or string; the buffer may still have no
	// storage at all.
	if (text[0] == 0)
		LexErrorText(lexer, message, lexer->L->scratch.empty() ? "" : lexer->L->scratch.data());
	LexErrorText(lexer, message, text);
}

void CheckLimit(Lexer *lexer, int32_t value, int32_t limit, const char *what)
{
	// A value equal to the limit passes. The error names the current token, not the item that was
	// counted.
	if (value > limit)
	{
		char buffer[100];
		snprintf(buffer, sizeof(buffer), "too many %.50s (limit=%d)", what, limit);
		LexError(lexer, buffer, lexer->t.token);
	}
}
} // namespace NScript
