#pragma once
// The fog of war of the adventure map: the current player's explored map of
// the shown floor made into a mask of the tile corners (255 where the four
// tiles round a corner are explored, 0 where none is, 128 between) and
// handed to the game view, each change cross-faded over one second.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "screens/cursor/map_display_view.h"
#include "world/kingdom/player.h"

namespace NUI
{
struct SFogDisplay
{
	static constexpr uint32_t FADE_MS = 1000;

	bool bForceRefresh = true;
	bool bFading = false;
	bool bFogOff = false;
	uint32_t nFadeStart = 0;
	int32_t nFloor = -1;
	CPtr<CRMBoolArray2D> pExploredMap;
	int32_t nShownVersion = 0;

	// Every frame: the player, the shown floor, the view and the screen time.
	void Update(NWorld::IPlayer *player, int32_t floor, IMapDisplayView *view, uint32_t time);
	void SetFogOff(bool off, IMapDisplayView *view);

	// Chunks 1 fading, 2 fog off, 3 fade start, 4 floor, 5 explored map,
	// 6 shown version; a loaded display builds its mask again at once.
	int Serialize(IBinSaver &saver);

private:
	void RebuildMask(IMapDisplayView *view);
};

// The corner mask of an explored map of W x H tiles: (P(W) + 1) x (P(H) + 1)
// entries, P(n) the smallest power of two not below n.
CArray2D<uint8_t> MakeFogMask(const CArray2D<bool> &explored);
} // namespace NUI
