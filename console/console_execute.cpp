// Executing console lines and files against the registry.
#include "console/console_registry.h"

#include "console/console_buffer.h"
#include "console/console_buffer.h"
#include "console/console_stream.h"
#include "console/console_stream.h"
#include "fileio/file.h"
#include "fileio/file_paths.h"
#include "misc/string_utils.h"

namespace NGlobal
{
namespace
{
constinit int executionStoreLevel = STORE_KEEP;
// Files that "exec" each other (or themselves) would recurse until the stack
// runs out; nesting stops at this depth with a console line.
constexpr int MAX_EXEC_DEPTH = 16;
constinit int execDepth = 0;

bool IsSeparator(char16_t c)
{
	return c == u' ' || c == u'\t' || c == u'\r';
}

bool StartsWith(const nstl::wstring &text, const char16_t *prefix)
{
	size_t i = 0;
	for (; prefix[i] != 0; ++i)
	{
		if (i >= text.size() || text[i] != prefix[i])
			return false;
	}
	return true;
}

bool IsCommentLine(const nstl::string &line)
{
	return (!line.empty() && line[0] == ';') || (line.size() >= 2 && line[0] == '/' && line[1] == '/');
}

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char *path, nstl::string *text)
{
	NFile::CFile file;
	// A missing file is reported once, by the caller, not as a failed open too.
	if (!NFile::FileExists(path) || !file.Open(path, NFile::FILE_READ | NFile::FILE_SHARE_READ))
		return false;
	const int size = file.GetSize();
	if (size < 0)
		return false;
	text->resize(static_cast<size_t>(size));
	return size == 0 || file.Read(text->data(), size) == size;
}

// Runs a file's lines in order; restores the level of an enclosing file
// afterwards, so an "exec" inside a configuration file does not make the rest
// of it forget its level.
class CExecutionLevel
{
	int saved;

public:
	explicit CExecutionLevel(int level) : saved(executionStoreLevel) { executionStoreLevel = level; }
	~CExecutionLevel() { executionStoreLevel = saved; }
	CExecutionLevel(const CExecutionLevel &) = delete;
	CExecutionLevel &operator=(const CExecutionLevel &) = delete;
};
} // namespace

int GetExecutionStoreLevel()
{
	return executionStoreLevel;
}

void SplitCommandLine(const nstl::wstring &line, nstl::vector<nstl::wstring> *words)
{
	words->clear();
	nstl::wstring word;
	bool quoted = false;
	for (char16_t c : line)
	{
		if (c == u'"')
			quoted = !quoted;
		if (!quoted && IsSeparator(c))
		{
			words->push_back(word);
			word.clear();
		}
		else
			word.push_back(c);
	}
	words->push_back(word);
}

nstl::wstring Unquote(const nstl::wstring &word)
{
	if (word.size() >= 2 && word[0] == u'"' && word[word.size() - 1] == u'"')
		return word.substr(1, word.size() - 2);
	return word;
}

void ProcessCommandLine(const nstl::wstring &line)
{
	nstl::vector<nstl::wstring> split;
	SplitCommandLine(line, &split);
	nstl::vector<nstl::wstring> words;
	for (const nstl::wstring &word : split)
	{
		if (word.empty())
			continue;
		if (StartsWith(word, u"//"))
			break;
		words.push_back(word);
	}
	if (words.empty())
		return;

	nstl::string name;
	NStr::ToNarrow(name, words[0]);
	const nstl::vector<nstl::wstring> args(words.begin() + 1, words.end());

	CObj<CRecordsMap> map = GetRecordsMap();
	auto it = map->records.find(name);
	if (it == map->records.end())
	{
		CConsoleStream &out = GetConsoleOut();
		out << EConsoleColor::Red << "Unknow command name'" << line << "'" << CConsoleStream::EndLine;
		out << EConsoleColor::Red << "Type 'help' to list available commands." << CConsoleStream::EndLine;
		return;
	}
	// A handler may register or unregister names: run over a copy.
	const nstl::vector<SRegistration> registrations = it->second.registrations;
	bool handled = false;
	for (const SRegistration &registration : registrations)
	{
		if (registration.handler == nullptr)
			continue;
		registration.handler(name, args, registration.data);
		handled = true;
	}
	if (!handled)
		VarCommand(name, args);
}

void VarCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args)
{
	if (!args.empty())
	{
		const nstl::wstring text = Unquote(args[0]);
		SetVar(name.c_str(), CValue(ParseWideFloat(text), text), STORE_KEEP);
		return;
	}
	const CValue value = GetVar(name.c_str(), CValue());
	GetConsoleOut() << name << " string = '" << value.GetString() << "' float = '" << value.GetFloat() << "'"
					<< CConsoleStream::EndLine;
}

bool ExecuteFile(const char *path, int storeLevel)
{
	if (execDepth >= MAX_EXEC_DEPTH)
	{
		GetConsoleOut() << EConsoleColor::Red << "exec nested deeper than " << MAX_EXEC_DEPTH << " files, not executed: "
						<< path << CConsoleStream::EndLine;
		return false;
	}
	struct SDepth
	{
		SDepth() { ++execDepth; }
		~SDepth() { --execDepth; }
	} depth;
	CExecutionLevel level(storeLevel);
	nstl::string text;
	const bool read = ReadWholeFile(path, &text);
	if (read)
		GetConsoleOut() << "Executing " << path << CConsoleStream::EndLine;
	else
	{
		GetConsoleOut() << "Can't open " << path << CConsoleStream::EndLine;
		text.clear();
	}

	nstl::vector<nstl::string> lines;
	NStr::SplitString(text, lines, '\n');
	for (nstl::string &line : lines)
	{
		if (line.empty())
			continue;
		while (!line.empty() && (line[0] == '\r' || line[0] == '\n'))
			line.erase(0, 1);
		NStr::TrimRight(line, "\r\n");
		if (IsCommentLine(line))
			continue;
		nstl::wstring wide;
		NStr::ToWide(wide, line);
		ProcessCommandLine(wide);
	}
	return read;
}
} // namespace NGlobal
