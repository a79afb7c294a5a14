// The console's own commands: "help", "exec" and "setvar".
#include "console/console_registry.h"

#include "console/console_stream.h"
#include "misc/string_utils.h"

#include <algorithm>

namespace NGlobal
{
namespace
{
void HelpCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	nstl::vector<nstl::string> names;
	ListNames(&names);
	std::sort(names.begin(), names.end(), IsNameLess);
	CConsoleStream &out = GetConsoleOut();
	out << EConsoleColor::Blue << "Commands:" << CConsoleStream::EndLine;
	for (const nstl::string &name : names)
		out << name << CConsoleStream::EndLine;
	out << EConsoleColor::Blue << "Total:" << static_cast<int>(names.size()) << CConsoleStream::EndLine;
}

// File names are relative to the profiles folder's parent, as typed.
void ExecCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	for (const nstl::wstring &arg : args)
	{
		nstl::string fileName;
		NStr::ToNarrow(fileName, arg);
		const nstl::string path = nstl::string("..\\") + fileName;
		ExecuteFile(path.c_str(), STORE_KEEP);
	}
}

// "setvar name = value"; a quoted value keeps its spaces and loses its quotes.
void SetVarCommand(const nstl::string &command, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.size() < 3)
	{
		GetConsoleOut() << "usage: " << command << " 'name' = 'value'" << CConsoleStream::EndLine;
		return;
	}
	if (args[1] != nstl::wstring(u"="))
		return;
	nstl::string name;
	NStr::ToNarrow(name, args[0]);
	const nstl::wstring text = Unquote(args[2]);
	SetVar(name.c_str(), CValue(ParseWideFloat(text), text), STORE_KEEP);
}
} // namespace

void RegisterBuiltinCommands()
{
	RegisterCommand("help", &HelpCommand, nullptr);
	RegisterCommand("exec", &ExecCommand, nullptr);
	RegisterCommand("setvar", &SetVarCommand, nullptr);
}
} // namespace NGlobal
