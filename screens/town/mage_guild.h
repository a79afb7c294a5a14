#pragma once
// The mage guild: the room of the open town's guild (a window tree), with
// the icons of the spells its level teaches laid over the room's place
// windows, the name of the spell under the cursor and the game date. It
// reads the world only and closes on "MB_Button_Ok" or "close_window".
#include <cstdint>

#include "main/interface_commands.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "world/records/db_spell.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// The spell records a guild of that level teaches, in the order they fill the places.
nstl::vector<int32_t> GetGuildSpellRecords(int32_t level);
// The names of the twenty place windows, in the order of filling.
nstl::vector<nstl::string> GetGuildPlaceNames();

// Opens the guild over the town screen.
class CCreateMageGuild : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateMageGuild);

public:
	static constexpr uint32_t CLASS_ID = 0x2D149B80;

	CCreateMageGuild() = default;
	CCreateMageGuild(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
		: pPlayer(player), pWorld(world), pTransceiver(transceiver)
	{
	}

	void Exec() override;
	// Chunks 2 player, 3 world, 4 transceiver.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::ITransceiver> pTransceiver;
};

IInterfaceCommand *CreateMageGuildCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

class CMageGuild : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CMageGuild);

public:
	static constexpr uint32_t CLASS_ID = 0x2D149B81;
	static constexpr int32_t SCREEN_RECORD = 16;
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_ELSEWHERE = 1;

	// A spell and the place window its icon is drawn over.
	struct SSpellPlace
	{
		NDb::CRecordRef<NDb::SSpell> spell;
		CObj<IWindow> place;

		// Chunks 1 the spell record, 2 the place window.
		int Serialize(IBinSaver &saver);
	};

	CMageGuild();

	// False when the screen window cannot be built.
	bool Init(NWorld::IPlayer *player, NWorld::IWorld *world, NWorld::ITransceiver *transceiver);

	void Step(bool active) override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }
	void AfterLoad() override {}

	const nstl::vector<SSpellPlace> &GetSpellPlaces() const { return spellPlaces; }
	IWindow *GetRoomWindow(const char *name) const;

	// Chunks 1 base part, 2 window record (always empty), 3 player, 4 world,
	// 5 transceiver, 6 the spells with their places, 7 the "MB_Yes" flag.
	int Serialize(IBinSaver &saver) override;

private:
	bool OnLeftButtonDown(const SGameMessage &message);
	bool OnLeftButtonUp(const SGameMessage &message);
	bool OnMouseMove(const SGameMessage &message);
	bool OnYes(const SGameMessage &message);
	bool OnClose(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pWindowRecord;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	CObj<NWorld::ITransceiver> pTransceiver;
	nstl::vector<SSpellPlace> spellPlaces;
	uint8_t bYes = 0;
};
} // namespace NUI
