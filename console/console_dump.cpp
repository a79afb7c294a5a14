/*
 * Mirrors console lines into a text file while a bound flag is on. The change callback registered
 * at start-up flips the flag, and DumpConsoleLine tests it before it does any work, strips the
 * tags, converts the text to narrow and writes it.
 */
#include "console/console_dump.h"

#include "console/console_registry.h"
#include "fileio/text_file_writer.h"
#include "misc/string_utils.h"

namespace NConsole
{
namespace
{
const char CONSOLE_DUMP_FILE[] = "console.txt";

// Constant-initialised, so it is valid before the registration below binds its address.
constinit bool consoleDumpOn = false;

// Bound to "game_writelog" before the program's entry.
const int gameWriteLogRegistration =
	NGlobal::RegisterVar("game_writelog", &NGlobal::FloatIsOne, &consoleDumpOn, NGlobal::CValue(0), NGlobal::STORE_NONE);

struct SDumpFile
{
	CTextFileWriter writer;
	bool tried = false;
};

SDumpFile &GetDumpFile()
{
	static SDumpFile dump;
	return dump;
}
} // namespace

nstl::wstring StripMarkupTags(const nstl::wstring &text)
{
	nstl::wstring result;
	bool inTag = false;
	for (char16_t c : text)
	{
		if (inTag)
			inTag = c != u'>';
		else if (c == u'<')
			inTag = true;
		else
			result.push_back(c);
	}
	return result;
}

bool IsConsoleDumpOn()
{
	(void)gameWriteLogRegistration;
	return consoleDumpOn;
}

void DumpConsoleLine(const nstl::wstring &text)
{
	if (!consoleDumpOn)
		return;
	SDumpFile &dump = GetDumpFile();
	if (!dump.tried)
	{
		// Set before the open, so a failed open is not repeated for each later line.
		dump.tried = true;
		dump.writer.Open(CONSOLE_DUMP_FILE, false);
	}
	if (!dump.writer.IsOpen())
		return;
	nstl::string narrow;
	NStr::ToNarrow(narrow, StripMarkupTags(text));
	dump.writer.WriteLine(narrow);
}
} // namespace NConsole
