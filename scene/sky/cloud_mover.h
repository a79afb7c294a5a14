#pragma once
// The cloud mover: the texture matrix that slides the cloud texture over the
// world with time. Row 0 and row 1 hold the inverse scale on the diagonal and
// the offset in the third column; the offset walks along the direction at
// speed texture widths per second and wraps into (-1, 1).
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/vectors.h"

namespace NGScene
{
using TTimeNode = CFuncBase<uint32_t>;

class CCloudMover : public CFuncBase<SHMatrix>
{
	OBJECT_BASIC_METHODS(CCloudMover);

public:
	CCloudMover();
	// Direction in degrees, speed in texture widths per second.
	CCloudMover(TTimeNode *time, const CVec2 &scale, float direction, float speed);

	// Refreshes the time node; true when its version moved since last seen.
	bool NeedUpdate() override;
	void Recalc() override;
	// Chunk 2 the time node, 3 the scale, 4 the direction, 5 the speed.
	int Serialize(IBinSaver &saver) override;

	TTimeNode *GetTime() const { return time.GetPtr(); }
	const CVec2 &GetScale() const { return scale; }
	float GetDirection() const { return direction; }
	float GetSpeed() const { return speed; }

private:
	CObj<TTimeNode> time;
	int32_t seenVersion = 0;
	CVec2 scale{1, 1};
	float direction = 0;
	float speed = 0;
};

// The matrix of a time in milliseconds (the mover's recalculation).
SHMatrix MakeCloudMatrix(uint32_t timeMs, const CVec2 &scale, float direction, float speed);
} // namespace NGScene
