#pragma once
// The wind: one holder per render world keeps the current wind record and
// its greyscale map; each swaying object gets a transformer, a transform
// node whose value is the object's placement with a shear that bends it
// along the wind direction in proportion to height. The shear's size is the
// wind map sampled at a point that travels through the map with the effect
// clock, offset by the object's own position, so neighbouring objects bend
// together as gusts pass. A map value of 64 is calm.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "world/records/db_external_records.h"

namespace NRender
{
constexpr uint8_t WIND_CALM = 64;

class CWindHolder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CWindHolder);

public:
	static constexpr uint32_t CLASS_ID = 0x13168400;

	CWindHolder() = default;
	// Loads the record's map; without a record, or with a map that is
	// missing, unreadable or smaller than 2 x 2, the map is 2 x 2 of calm and
	// the holder is not valid (a refused file is reported on the console).
	explicit CWindHolder(NDb::SWind *record);
	// For a map made in memory (tests, tools).
	CWindHolder(NDb::SWind *record, const CArray2D<uint8_t> &map);

	const NDb::SWind *GetRecord() const { return record.GetPtr(); }
	const CArray2D<uint8_t> &GetMap() const { return map; }
	bool IsMapValid() const { return valid != 0; }
	// The map at a point, bilinear with wrap-around, minus calm.
	float Sample(float x, float y) const;

	// 2 the record, 3 the map, 4 the valid flag.
	int Serialize(IBinSaver &saver) override;

private:
	void SetCalm();
	void TakeMap(const CArray2D<uint8_t> &source);

	NDb::CRecordRef<NDb::SWind> record;
	CArray2D<uint8_t> map;
	uint8_t valid = 0;
};

CWindHolder *CreateWindHolder(NDb::SWind *record);

class CWindTransformer : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CWindTransformer);

public:
	static constexpr uint32_t CLASS_ID = 0x13167B80;

	CWindTransformer() = default;
	// Over a placement node (null: the fixed placement); placed: the model's
	// vertices are already in world space, so the shear is applied in the
	// object's own frame.
	CWindTransformer(CWindHolder *holder, CCTime *clock, CFuncBase<SFBTransform> *node, const SFBTransform &fixed, float windParameter,
		bool placed);

	bool NeedUpdate() override;
	void Recalc() override;
	const CVec2 &GetMapOffset() const { return mapOffset; }
	float GetWindParameter() const { return windParameter; }

	// 2 clock, 3 placement node, 4 fixed placement, 5 map offset, 6 holder,
	// 7 direction, 8 wind parameter, 9 flag.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CCTime> clock;
	CNodeWatch<CFuncBase<SFBTransform>> node;
	SFBTransform fixed;
	CVec2 mapOffset;
	CPtr<CWindHolder> pHolder;
	CVec2 direction;
	float windParameter = 0;
	uint8_t placed = 0;
};

CWindTransformer *CreateWindTransformer(CWindHolder *holder, CCTime *clock, const SFBTransform &placement, float windParameter);
CWindTransformer *CreateFollowingWindTransformer(CWindHolder *holder, CCTime *clock, CFuncBase<SFBTransform> *node, float windParameter);
} // namespace NRender
