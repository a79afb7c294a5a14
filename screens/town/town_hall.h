#pragma once
// The town hall: a flat grid of every building of the open town, each entry
// naming the level that would be built next with a picture over it that
// tells why it cannot rise now, and the game date. A click on an entry opens
// the building information window; its purchase brings a "close_window"
// with value 1 back here, which becomes the build command for that
// building. Any "close_window" closes the hall. It shows no 3D scene and
// changes the world only through commands on the transceiver.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "screens/base/base_screen.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// Where the i-th entry of the hall's grid stands: five entries a row.
CVec2 GetHallEntryPosition(int32_t index, float width, float height);

class CTownHall : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CTownHall);

public:
	static constexpr uint32_t CLASS_ID = 0x2D148441;
	static constexpr int32_t SCREEN_RECORD = 15;
	static constexpr int32_t ENTRY_RECORD = 66;
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_ELSEWHERE = 1;

	CTownHall();

	// False when the screen window cannot be built.
	bool Init(NWorld::IPlayer *player, NWorld::IWorld *world, NWorld::ITransceiver *transceiver);

	void Step(bool active) override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }
	void AfterLoad() override {}

	// The entry window of the building, null when the hall shows none.
	IWindow *GetEntry(const nstl::string &key) const;
	int GetEntryCount() const { return static_cast<int>(entries.size()); }
	// The building whose information window was opened last; empty before.
	const nstl::string &GetChosenBuilding() const { return szChosen; }
	// The picture record drawn over the building's entry now (0 for none).
	int32_t GetStatusPicture(const nstl::string &key) const;

	// Chunks 1 base part, 2-5 the status pictures, 6 window record (always
	// empty), 7 player, 8 world, 9 entries, 10 transceiver, 11 the chosen building.
	int Serialize(IBinSaver &saver) override;

private:
	bool OnCloseWindow(const SGameMessage &message);
	bool OnLeftButtonDown(const SGameMessage &message);

	NDb::CRecordRef<NDb::STexture> pictures[4];
	NDb::CRecordRef<NDb::SWindowSimple> pWindowRecord;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	nstl::hash_map<nstl::string, CObj<IWindow>> entries;
	CObj<NWorld::ITransceiver> pTransceiver;
	// The purchase of the information window builds this one: the hall keeps
	// its own copy of the key, so it outlives the window that showed it.
	nstl::string szChosen;
};
} // namespace NUI
