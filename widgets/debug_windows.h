#pragma once
// The debug service: the windows every screen shows as its own children, the
// console window, the container of debug windows ("DebugWindow0" to
// "DebugWindow5") and the statistics window, each made on first need from the
// window the interface's constants name. It is the singleton the screens ask
// for these windows, and it serves the console commands "Debug" and "Stats"
// (1 shows, anything else hides).
#include <cstdint>

#include "ui/widget_interfaces.h"
#include "ui/window.h"
#include "widgets/window_stats_system.h"

namespace NWidgets
{
class IDebugSingleton : public CObjectBase, public NUI::IDebugWindows
{
public:
	static constexpr uint32_t CLASS_ID = 0x11095440;

	virtual void SetDebugVisible(bool visible) = 0;
	virtual void ShowStats(bool show) = 0;
	// The container's child "DebugWindow<i>"; null without a container.
	virtual NUI::IWindow *GetDebugWindow(int32_t index) = 0;
	virtual IStatsSystemWindow *GetStatsSystem() = 0;
};

class CDebugSingleton : public IDebugSingleton
{
	OBJECT_BASIC_METHODS(CDebugSingleton);

public:
	NUI::IWindow *GetConsoleWindow() override;
	NUI::IWindow *GetDebugContainer() override;
	NUI::IWindow *GetStatsWindow() override;
	void SetDebugVisible(bool visible) override;
	void ShowStats(bool show) override;
	NUI::IWindow *GetDebugWindow(int32_t index) override;
	IStatsSystemWindow *GetStatsSystem() override;

	// 1 to 3 the windows, data 4 the shown flag (one byte).
	int Serialize(IBinSaver &saver) override;

private:
	CObj<NUI::IWindow> pConsole;
	CObj<NUI::IWindow> pDebugContainer;
	int32_t nDebugVisible = 0;
	CObj<NUI::IWindow> pStats;
};

// Registers "Debug" and "Stats"; done once before the program's entry when
// this unit is linked, and safe to call again.
void RegisterDebugCommands();
} // namespace NWidgets
