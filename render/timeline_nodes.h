#pragma once
// The small value nodes the render world drives its scene objects with: the
// transform of an object following its timeline keys over world time, the
// position taken from such a transform, and the channel that hides an
// animated object during marked stretches of its timeline.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/view/animation_path.h"

namespace NRender
{
// Key i is current from its own time up to and including the next key's
// time. A move key follows its path from its own time; every other key
// (and a move key without a path) stands at its placement.
class CSimpleAnimator : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CSimpleAnimator);

public:
	static constexpr uint32_t CLASS_ID = 0x200C5481;

	CSimpleAnimator();
	explicit CSimpleAnimator(CFuncBase<uint32_t> *time);

	// Replaces the keys (in increasing time order).
	void SetKeys(const nstl::vector<NVisit::SPlacedPart> &newKeys) { keys = newKeys; }
	const nstl::vector<NVisit::SPlacedPart> &GetKeys() const { return keys; }

	// Only when the time moved and the placement it gives changed.
	bool NeedUpdate() override;
	void Recalc() override;
	// The placement at a time (what Recalc stores for the clock's time).
	SFBTransform Evaluate(uint32_t time) const;

	// Chunk 2 the keys, 3 the time node.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<NVisit::SPlacedPart> keys;
	CNodeWatch<CFuncBase<uint32_t>> time;
};

// The translation of a transform node: where an object stands.
class CVec3Convertor : public CFuncBase<CVec3>
{
	OBJECT_BASIC_METHODS(CVec3Convertor);

public:
	static constexpr uint32_t CLASS_ID = 0x20137B00;

	CVec3Convertor() = default;
	explicit CVec3Convertor(CFuncBase<SFBTransform> *source) : source(source) {}

	bool NeedUpdate() override { return source.Refresh(); }
	void Recalc() override;
	// Chunk 2 the source.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<SFBTransform>> source;
};

// A float over time: the value of the first segment holding the time
// (start <= t < end, unsigned), else the default.
class CProgrammableChannel : public CFuncBase<float>
{
	OBJECT_BASIC_METHODS(CProgrammableChannel);

public:
	static constexpr uint32_t CLASS_ID = 0x50161380;

	struct SSegment
	{
		uint32_t start = 0;
		uint32_t end = 0;
		float value = 0;
		// Chunks 2 start, 3 end, 4 value.
		int Serialize(IBinSaver &saver);
	};

	CProgrammableChannel() = default;
	CProgrammableChannel(CFuncBase<uint32_t> *time, float defaultValue);

	void AddSegment(uint32_t start, uint32_t end, float segmentValue);
	int GetSegmentCount() const { return int(segments.size()); }

	bool NeedUpdate() override;
	void Recalc() override;
	// Chunk 2 the time node, 3 the segments, 4 the default value.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<uint32_t>> time;
	nstl::vector<SSegment> segments;
	float defaultValue = 1;
};
} // namespace NRender
