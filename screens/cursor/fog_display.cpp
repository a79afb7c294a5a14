/*
 * Turns the explored tiles of a floor into a corner mask and drives its fade. Update refetches the
 * map when the floor changes, compares the map's change count with the last one seen, rebuilds the
 * mask when they differ or a refresh is forced, then moves the blend by the time since the fade
 * began. While the fog is off, RebuildMask leaves the view alone.
 */
#include "screens/cursor/fog_display.h"

#include "fileio/bin_saver.h"

namespace NUI
{
namespace
{
int PowerOfTwoAtLeast(int n)
{
	int p = 1;
	while (p < n)
		p *= 2;
	return p;
}
} // namespace

CArray2D<uint8_t> MakeFogMask(const CArray2D<bool> &explored)
{
	const int w = explored.GetSizeX();
	const int h = explored.GetSizeY();
	CArray2D<uint8_t> mask(PowerOfTwoAtLeast(w) + 1, PowerOfTwoAtLeast(h) + 1);
	mask.FillEvery(0);
	// Starting at 1 keeps all four neighbours inside the map. The outer corners and the padding up
	// to the power of two stay 0: a 5 x 3 map fills columns 1 to 4 and rows 1 to 2 of a 9 x 5
	// mask.
	for (int j = 1; j < h; ++j)
		for (int i = 1; i < w; ++i)
		{
			const int count = int(explored.Get(i, j)) + int(explored.Get(i - 1, j)) + int(explored.Get(i, j - 1)) +
				int(explored.Get(i - 1, j - 1));
			mask.Get(i, j) = count == 4 ? 255 : count == 0 ? 0 : 128;
		}
	return mask;
}

void SFogDisplay::RebuildMask(IMapDisplayView *view)
{
	if (bFogOff || view == nullptr)
		return;
	const CArray2D<bool> empty;
	view->SetFogMask(MakeFogMask(IsValidObject(pExploredMap.GetPtr()) ? pExploredMap->GetValue() : empty), 0.5f);
	view->SetFogBlend(0);
}

void SFogDisplay::Update(NWorld::IPlayer *player, int32_t floor, IMapDisplayView *view, uint32_t time)
{
	if (floor != nFloor)
	{
		nFloor = floor;
		pExploredMap = IsValidObject(player) ? player->GetExploredMap(floor) : nullptr;
		nShownVersion = 0;
	}
	const int32_t version = IsValidObject(pExploredMap.GetPtr()) ? pExploredMap->GetChangeCount() : 0;
	const bool changed = version != nShownVersion;
	nShownVersion = version;
	bool rebuilt = false;
	if (bForceRefresh || changed)
	{
		RebuildMask(view);
		rebuilt = true;
	}
	bForceRefresh = false;
	// Unsigned: a fade that started before the clock wrapped still ends.
	const uint32_t elapsed = time - nFadeStart;
	if (bFading && view != nullptr)
	{
		// Milliseconds become a blend from 0 to 1: 250 gives 0.25, and past 1000 it stays 1.
		const float blend = static_cast<float>(elapsed) * 0.001f;
		view->SetFogBlend(blend < 0 ? 0 : blend > 1 ? 1 : blend);
	}
	if (rebuilt)
	{
		bFading = true;
		nFadeStart = time;
	}
	else if (bFading && elapsed > FADE_MS)
		bFading = false;
}

void SFogDisplay::SetFogOff(bool off, IMapDisplayView *view)
{
	bFogOff = off;
	if (view == nullptr)
		return;
	if (!off)
		RebuildMask(view);
	else
	{
		CArray2D<uint8_t> clear(5, 5);
		clear.FillEvery(255);
		view->SetFogMask(clear, 1);
	}
	view->SetFogBlend(1);
}

int SFogDisplay::Serialize(IBinSaver &saver)
{
	saver.Add(1, &bFading);
	saver.Add(2, &bFogOff);
	saver.Add(3, &nFadeStart);
	saver.Add(4, &nFloor);
	saver.AddPtr(5, &pExploredMap);
	saver.Add(6, &nShownVersion);
	if (saver.IsReading())
		bForceRefresh = true;
	return 0;
}
} // namespace NUI
