/*
 * Places particle effects on a patch from its corner depths: waves on cells whose four corners
 * match a shore pattern, and foam over fully deep water. A wave gets a fixed transform and a start
 * delayed by the surf noise. Foam goes through a mask of deep corners: CFoamInfo draws places from
 * it, and each CFoamPlacer turns such a place and the clock into a moving transform. An effect and
 * its placer get the same start time, which keeps the drift in step with the particles.
 */
#include "terrain/water/surf_effects.h"

#include <cmath>
#include <unordered_map>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "scene/records/effect_records.h"
#include "scene/view/game_view.h"
#include "terrain/water/surf_geometry_patch.h"
#include "terrain/water/water_geometry_patch.h"

REGISTER_CLASS(NRender::CFoamInfo::CLASS_ID, NRender::CFoamInfo)
REGISTER_CLASS(NRender::CFoamPlacer::CLASS_ID, NRender::CFoamPlacer)

namespace NRender
{
namespace
{
constexpr int FOAM_TRIES = 5000;
constexpr int CELLS_PER_BLOB = 20;
constexpr int16_t EFFECT_DETAIL = -100;

struct SWaveRow
{
	uint8_t corners[4];
	float px, py, angle;
};
// Corners run around the cell: (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1). The angle turns +x
// towards the deep side: in {0, 0, 255, 255} the deep corners lie at y + 1 and the angle is a
// quarter turn, onto +y. Two deep corners facing each other diagonally have no row, so such a cell
// gets no wave.
const SWaveRow WAVE_TABLE[] = {
	{{0, 255, 255, 255}, 0.25f, 0.25f, 0.7853982f},
	{{255, 0, 255, 255}, 0.75f, 0.25f, 2.3561945f},
	{{255, 255, 0, 255}, 0.75f, 0.75f, 3.9269908f},
	{{255, 255, 255, 0}, 0.25f, 0.75f, -0.7853982f},
	{{255, 0, 0, 0}, 0.25f, 0.25f, 3.9269908f},
	{{0, 255, 0, 0}, 0.75f, 0.25f, -0.7853982f},
	{{0, 0, 255, 0}, 0.75f, 0.75f, 0.7853982f},
	{{0, 0, 0, 255}, 0.25f, 0.75f, 2.3561945f},
	{{0, 0, 255, 255}, 0.5f, 0.5f, 1.5707964f},
	{{255, 0, 0, 255}, 0.5f, 0.5f, 3.1415927f},
	{{255, 255, 0, 0}, 0.5f, 0.5f, -1.5707964f},
	{{0, 255, 255, 0}, 0.5f, 0.5f, 0},
};

uint32_t CornerKey(const uint8_t corners[4])
{
	return (uint32_t(corners[0]) << 24) | (uint32_t(corners[1]) << 16) | (uint32_t(corners[2]) << 8) | corners[3];
}

NGScene::SCreateInfo EffectInfo()
{
	NGScene::SCreateInfo info;
	info.detail = EFFECT_DETAIL;
	return info;
}

uint32_t ClockValue(CCTime *clock)
{
	if (clock == nullptr)
		return 0;
	clock->Refresh();
	return clock->GetValue();
}
} // namespace

bool FindWavePattern(uint8_t a, uint8_t b, uint8_t c, uint8_t d, CVec2 *position, float *angle)
{
	static const std::unordered_map<uint32_t, const SWaveRow *> patterns = [] {
		// The map holds pointers into WAVE_TABLE, which lives as long as the program.
		std::unordered_map<uint32_t, const SWaveRow *> made(11);
		for (const SWaveRow &row : WAVE_TABLE)
			made[CornerKey(row.corners)] = &row;
		return made;
	}();
	const uint8_t corners[4] = {a, b, c, d};
	const auto found = patterns.find(CornerKey(corners));
	if (found == patterns.end())
		return false;
	*position = CVec2(found->second->px, found->second->py);
	*angle = found->second->angle;
	return true;
}

//////////////////////////////////////////////////////////////////////////
// CFoamInfo

CVec3 CFoamInfo::PickPosition() const
{
	const int columns = mask.GetSizeX();
	const int rows = mask.GetSizeY();
	if (columns == 0 || rows == 0)
		return CVec3(0, 0, 0);
	auto at = [&](int column, int row) { return CVec3(2.0f * float(x0 + column), 2.0f * float(y0 + row), WATER_LEVEL); };
	// Random tries give the marked cells equal chances; the cap bounds the time on a sparse mask,
	// where the scan below still finds a cell.
	for (int i = 0; i < FOAM_TRIES; ++i)
	{
		const int column = RandomLCG() % columns;
		const int row = RandomLCG() % rows;
		if (mask[row][column] != 0)
			return at(column, row);
	}
	for (int row = 0; row < rows; ++row)
		for (int column = 0; column < columns; ++column)
			if (mask[row][column] != 0)
				return at(column, row);
	return CVec3(0, 0, 0);
}

int CFoamInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &x0);
	saver.Add(3, &y0);
	saver.Add(4, &mask);
	return 0;
}

void MakeFoamMask(const CArray2D<uint8_t> &depths, CArray2D<uint8_t> *mask, int *marked)
{
	mask->SetSizes(depths.GetSizeX(), depths.GetSizeY());
	mask->FillEvery(0);
	*marked = 0;
	// Foam drifts 2 world units towards -y, which is one row, so the row it drifts to must be deep
	// as well. Row 0 has no row before it in the grid and stays unmarked; a fully deep 9 x 9 grid
	// therefore marks 8 x 9 = 72 cells.
	for (int i = 1; i < depths.GetSizeY(); ++i)
		for (int j = 0; j < depths.GetSizeX(); ++j)
			if (depths[i][j] == 255 && depths[i - 1][j] == 255)
			{
				(*mask)[i][j] = 1;
				++*marked;
			}
}

//////////////////////////////////////////////////////////////////////////
// CFoamPlacer

CFoamPlacer::CFoamPlacer(CFoamInfo *info, int32_t startTime, CCTime *clock) : pInfo(info), pClock(clock), lastPick(startTime)
{
	if (IsValid(pInfo))
		position = pInfo->PickPosition();
}

bool CFoamPlacer::NeedUpdate()
{
	if (!IsValid(pClock))
		return false;
	pClock->Refresh();
	const bool changed = pClock->GetVersion() != clockVersion;
	// Remembering the version here means a second call before the clock changes again returns
	// false.
	clockVersion = pClock->GetVersion();
	return changed;
}

void CFoamPlacer::Recalc()
{
	const int32_t now = int32_t(ClockValue(pClock));
	// Times compare modulo 2^32.
	int32_t age = int32_t(uint32_t(now) - uint32_t(lastPick));
	// With lastPick 1000 and a clock of 8500 the age is 7500: two whole periods pass, lastPick
	// becomes 7000 and the age 1500, which puts the blob 1 unit along its drift. However many
	// periods were skipped, only one new place is drawn.
	if (age >= FOAM_LIFE)
	{
		if (IsValid(pInfo))
			position = pInfo->PickPosition();
		// Whole periods only, so the blob keeps its phase after a jump.
		lastPick = int32_t(uint32_t(lastPick) + uint32_t(age / FOAM_LIFE) * uint32_t(FOAM_LIFE));
		age = int32_t(uint32_t(now) - uint32_t(lastPick));
	}
	MakeFBTransform(&value, CVec3(1, 1, 1), CVec3(position.x, position.y - float(age) / 1500.0f, position.z), 0);
}

int CFoamPlacer::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pInfo);
	saver.AddObj(3, &pClock);
	saver.Add(4, &position);
	saver.Add(5, &lastPick);
	return 0;
}

//////////////////////////////////////////////////////////////////////////
// Creation

uint32_t WaveStartDelay(float noise)
{
	// Noise 0 gives 3000 ms, 0.5 gives 0, 0.75 gives 4500 and 1 gives 3000 again. Just above 0.5
	// the delay jumps to 5999, so the result stays within 0 to 5999 for noise between 0 and 1.
	const int g = int(std::lround(noise * 6000.0f));
	return uint32_t(g <= 3000 ? 3000 - g : 9000 - g);
}

void CreateSurfWaveEffects(int32_t x0, int32_t y0, const CArray2D<uint8_t> &depths, NGScene::CGameView *view, CCTime *clock,
	nstl::vector<CObj<CObjectBase>> *output)
{
	const uint32_t now = ClockValue(clock);
	for (int y = 0; y + 1 < depths.GetSizeY(); ++y)
		for (int x = 0; x + 1 < depths.GetSizeX(); ++x)
		{
			CVec2 place;
			float angle = 0;
			if (!FindWavePattern(depths[y][x], depths[y][x + 1], depths[y + 1][x + 1], depths[y + 1][x], &place, &angle))
				continue;
			const CVec3 position(2.0f * float(x0 + x) + 2.0f * place.x, 2.0f * float(y0 + y) + 2.0f * place.y, SURF_HEIGHT);
			SFBTransform transform;
			// A quaternion about z takes half the angle. The translation goes into the last column
			// afterwards, and the inverse is taken last so that it undoes both turn and shift.
			QuatToMatrix(CQuat(0, 0, std::sin(angle / 2), std::cos(angle / 2)), &transform.forward);
			transform.forward.m[0][3] = position.x;
			transform.forward.m[1][3] = position.y;
			transform.forward.m[2][3] = position.z;
			InvertMatrix(&transform.backward, transform.forward);
			const uint32_t start = now + WaveStartDelay(SurfNoise(position.x, position.y));
			// Drawn before the view test, so a build without a view still takes this number from
			// the shared random sequence.
			const int32_t record = (RandomLCG() & 1) == 0 ? SURF_WAVE_EFFECT_A : SURF_WAVE_EFFECT_B;
			if (view == nullptr)
				continue;
			const NDb::SEffect *effect = NDb::Get<NDb::SEffect>(record);
			if (CObjectBase *made = view->CreatePlacedObject(effect, int32_t(start), clock, transform, EffectInfo(), nullptr, nullptr))
				output->push_back(made);
		}
}

void CreateFoam(int32_t x0, int32_t y0, const CArray2D<uint8_t> &depths, NGScene::CGameView *view, CCTime *clock,
	nstl::vector<CObj<CObjectBase>> *output)
{
	CArray2D<uint8_t> mask;
	int marked = 0;
	MakeFoamMask(depths, &mask, &marked);
	CObj<CFoamInfo> info = new CFoamInfo(x0, y0, mask);
	output->push_back(info.GetPtr());
	const uint32_t now = ClockValue(clock);
	// The division rounds down: 72 marked cells give 3 blobs, and fewer than 20 give none, though
	// the information node is still in the list.
	for (int i = 0; i < marked / CELLS_PER_BLOB; ++i)
	{
		const int r = RandomLCG();
		// Starting up to one whole life in the past spreads the blobs over their cycle, so they
		// don't all jump to new places at once.
		const int32_t start = int32_t(now - uint32_t(r % (FOAM_LIFE + 1)));
		CObj<CFoamPlacer> placer = new CFoamPlacer(info, start, clock);
		output->push_back(placer.GetPtr());
		if (view == nullptr)
			continue;
		const NDb::SEffect *effect = NDb::Get<NDb::SEffect>(FOAM_EFFECT);
		if (CObjectBase *made = view->CreateObject(effect, start, clock, placer, EffectInfo(), nullptr, nullptr, NAnimation::SSkeletonKey(), nullptr))
			output->push_back(made);
	}
}
} // namespace NRender
