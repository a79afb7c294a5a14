#include "widgets/debug_windows.h"

#include <cstdio>

#include "console/console_registry.h"
#include "fileio/bin_saver.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"
#include "ui/ui_factory.h"
#include "ui/ui_records.h"

namespace NWidgets
{
namespace
{
NUI::IWindow *MakeWindow(NDb::CRecordRef<NDb::SWindow> NDb::SUIGameConsts::*member)
{
	const NDb::SUIGameConsts *consts = NUI::GetGameConsts();
	if (!consts || !(consts->*member))
		return nullptr;
	return NUI::CreateWindowByDesc((consts->*member).GetPtr());
}

// True when the first argument reads as the number 1.
bool FirstArgumentIsOne(const nstl::vector<nstl::wstring> &args)
{
	nstl::string text;
	NStr::ToNarrow(text, args[0]);
	return NStr::ParseInt(text.c_str()) == 1;
}

void DebugCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	IDebugSingleton *debug = GetSingleton<IDebugSingleton>(IDebugSingleton::CLASS_ID);
	if (debug && !args.empty())
		debug->SetDebugVisible(FirstArgumentIsOne(args));
}

void StatsCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	IDebugSingleton *debug = GetSingleton<IDebugSingleton>(IDebugSingleton::CLASS_ID);
	if (debug && !args.empty())
		debug->ShowStats(FirstArgumentIsOne(args));
}

const bool registered = (RegisterDebugCommands(), true);
} // namespace

void RegisterDebugCommands()
{
	CObj<NGlobal::CRecordsMap> map = NGlobal::GetRecordsMap();
	if (map->records.find("Debug") == map->records.end())
		NGlobal::RegisterCommand("Debug", &DebugCommand, nullptr);
	if (map->records.find("Stats") == map->records.end())
		NGlobal::RegisterCommand("Stats", &StatsCommand, nullptr);
}

NUI::IWindow *CDebugSingleton::GetConsoleWindow()
{
	if (!pConsole)
		pConsole = MakeWindow(&NDb::SUIGameConsts::consoleWindow);
	return pConsole;
}

NUI::IWindow *CDebugSingleton::GetDebugContainer()
{
	if (!pDebugContainer)
	{
		pDebugContainer = MakeWindow(&NDb::SUIGameConsts::debugContainer);
		if (pDebugContainer)
			pDebugContainer->Show(nDebugVisible != 0);
	}
	return pDebugContainer;
}

void CDebugSingleton::SetDebugVisible(bool visible)
{
	nDebugVisible = visible ? 1 : 0;
	if (NUI::IWindow *container = GetDebugContainer())
		container->Show(visible);
}

NUI::IWindow *CDebugSingleton::GetStatsWindow()
{
	if (!pStats)
		pStats = MakeWindow(&NDb::SUIGameConsts::statsWindow);
	return pStats;
}

void CDebugSingleton::ShowStats(bool show)
{
	if (NUI::IWindow *stats = GetStatsWindow())
		stats->Show(show);
}

NUI::IWindow *CDebugSingleton::GetDebugWindow(int32_t index)
{
	if (!pDebugContainer)
		return nullptr;
	char name[32];
	snprintf(name, sizeof(name), "DebugWindow%i", index);
	return pDebugContainer->GetChild(name, false);
}

IStatsSystemWindow *CDebugSingleton::GetStatsSystem() { return dynamic_cast<IStatsSystemWindow *>(GetStatsWindow()); }

int CDebugSingleton::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pConsole);
	saver.AddObj(2, &pDebugContainer);
	saver.AddObj(3, &pStats);
	uint8_t shown = nDebugVisible != 0 ? 1 : 0;
	saver.Add(4, &shown);
	nDebugVisible = shown;
	return 0;
}
} // namespace NWidgets
