#pragma once
// The moving side of the shore: wave effects placed on the shore cells of a
// patch, and blobs of foam drifting over its deep water. Each foam blob
// lives 3000 ms under a foam placer that moves it 2 world units towards -y
// and then picks a new place among the patch's deep-water cells.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
class CGameView;
}

namespace NRender
{
// The effect records of the shore's waves and of the foam.
constexpr int32_t SURF_WAVE_EFFECT_A = 241;
constexpr int32_t SURF_WAVE_EFFECT_B = 243;
constexpr int32_t FOAM_EFFECT = 242;
constexpr int32_t FOAM_LIFE = 3000;

// Where a wave effect of a cell's corner depths stands (in tiles within the
// cell) and its turn about the vertical axis; false for no shore shape.
bool FindWavePattern(uint8_t a, uint8_t b, uint8_t c, uint8_t d, CVec2 *position, float *angle);

// The deep-water cells of one patch.
class CFoamInfo : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CFoamInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x75156B80;

	CFoamInfo() = default;
	CFoamInfo(int32_t x0, int32_t y0, const CArray2D<uint8_t> &mask) : x0(x0), y0(y0), mask(mask) {}

	// A place at random among the marked cells (5000 tries, then the first
	// one in row order; the origin when none is marked).
	CVec3 PickPosition() const;
	const CArray2D<uint8_t> &GetMask() const { return mask; }

	// 2 x0, 3 y0, 4 the mask.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t x0 = 0;
	int32_t y0 = 0;
	CArray2D<uint8_t> mask;
};

// The mask of deep water: a cell is marked when it and the one above are 255.
void MakeFoamMask(const CArray2D<uint8_t> &depths, CArray2D<uint8_t> *mask, int *marked);

// The placement of one foam blob on the effect clock.
class CFoamPlacer : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CFoamPlacer);

public:
	static constexpr uint32_t CLASS_ID = 0x13154D80;

	CFoamPlacer() = default;
	CFoamPlacer(CFoamInfo *info, int32_t startTime, CCTime *clock);

	bool NeedUpdate() override;
	void Recalc() override;
	const CVec3 &GetPosition() const { return position; }
	int32_t GetLastPick() const { return lastPick; }

	// 2 foam information, 3 clock, 4 position, 5 last pick time.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CFoamInfo> pInfo;
	CObj<CCTime> pClock;
	int32_t clockVersion = 0;
	CVec3 position;
	int32_t lastPick = 0;
};

// How long after the build a wave effect of the noise value (0 to 1) starts:
// waves along a shore start at different moments of one 6 s cycle.
uint32_t WaveStartDelay(float noise);

// The wave effects of a patch's shore, appended to the output list.
void CreateSurfWaveEffects(int32_t x0, int32_t y0, const CArray2D<uint8_t> &depths, NGScene::CGameView *view, CCTime *clock,
	nstl::vector<CObj<CObjectBase>> *output);
// The foam information of a patch and one blob per 20 deep-water cells.
void CreateFoam(int32_t x0, int32_t y0, const CArray2D<uint8_t> &depths, NGScene::CGameView *view, CCTime *clock,
	nstl::vector<CObj<CObjectBase>> *output);
} // namespace NRender
