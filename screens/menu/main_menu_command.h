#pragma once
// The command that opens the main menu, and the console command "mainmenu"
// (an optional integer: non-zero skips the scenario's introduction when the
// menu starts the single-player game) that queues it.
#include <cstdint>

#include "main/interface_commands.h"

namespace NUI
{
// When run: the loading picture, then the main menu built and pushed over
// the screens there are. A menu whose window cannot be built is not pushed.
class CCreateMainMenuScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateMainMenuScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D121B41;

	CCreateMainMenuScreen() = default;
	explicit CCreateMainMenuScreen(bool skipCutscene) : bSkipCutscene(skipCutscene ? 1 : 0) {}

	void Exec() override;
	// Chunk 2 the skip cut-scene flag (one byte).
	int Serialize(IBinSaver &saver) override;

	bool SkipsCutscene() const { return bSkipCutscene != 0; }

private:
	uint8_t bSkipCutscene = 0;
};

// Registers "mainmenu"; done before the program's entry when this unit is
// linked, and safe to call again.
void RegisterMainMenuCommand();
} // namespace NUI
