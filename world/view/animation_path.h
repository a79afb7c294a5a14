#pragma once
// Where a walking figure is at a given time: a polyline in world space
// followed at a constant speed. The world builds one for every walk it shows
// and the render world samples it to place and turn the figure, so both
// sides see the same position at the same time. Also the placed part: one
// entry of a figure's animation timeline as the render commands carry it.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NVisit
{
// Sum of the segment lengths of a polyline (0 for fewer than two points).
float GetPolylineLength(const nstl::vector<CVec3> &points);
// Position and direction of travel after elapsed milliseconds at speed
// (world units per millisecond). Before the start: the first point, facing
// the second; past the end: the last point, facing along the last segment;
// a path of one point faces (0, 0, 1). Nothing for an empty polyline.
void SamplePolyline(const nstl::vector<CVec3> &points, float speed, float elapsed, CVec3 *position, CVec3 *direction);
// The heading of a direction of travel: atan2(y, x) + pi/2, the facing angle
// about the vertical axis that the map gives a figure going that way (the
// rotation turns the figure's -y axis along it).
float DirectionToHeading(const CVec3 &direction);

class CAnimationPath : public CObjectBase
{
	// A path never changes once made: holders share it rather than copy it.
	OBJECT_NOCOPY_METHODS(CAnimationPath);

public:
	static constexpr uint32_t CLASS_ID = 0x200C5480;

	CAnimationPath() = default;
	// speed: world units per millisecond.
	CAnimationPath(const nstl::vector<CVec3> &points, float speed);

	const nstl::vector<CVec3> &GetPoints() const { return points; }
	float GetPathSpeed() const { return speed; }

	// Position and direction of travel t milliseconds after the start;
	// nothing when the path has no points or an output is missing.
	void Sample(float t, CVec3 *position, CVec3 *direction) const;
	// The placement at t: at the sampled position, turned to the direction
	// of travel (heading about the vertical axis, pitch along the slope).
	SFBTransform GetTransform(float t) const;
	// Position and heading at t (nothing for an empty path).
	void GetPositionAndHeading(float t, CVec3 *position, float *heading) const;
	// Length of a polyline divided by a duration in milliseconds (0 for fewer
	// than two points): the speed that covers it in that time. Divided by a
	// speed instead, it gives the time the walk takes.
	static float GetSpeed(const nstl::vector<CVec3> &points, float duration);

	// Chunk 2 the points (count and raw 12-byte points), 3 the speed; no chunk 1.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CVec3> points;
	float speed = 0;
};

// One entry of an animation timeline: from its start time on the figure
// stands at the placement and plays the animation of its kind (1 walks along
// the path, 13 holds a pose without animation).
struct SPlacedPart
{
	uint32_t startTime = 0;
	int32_t kind = 0;
	SFBTransform placement;
	// Only the display copies of walk entries carry a path.
	CObj<CAnimationPath> path;
	// Play the animation from its "B_cut" mark; end it at its "E_cut" mark.
	uint8_t cutStart = 0;
	uint8_t cutEnd = 0;

	// Chunks 2 start time, 3 kind, 4 placement (128 raw bytes), 5 path,
	// 6 cut start, 7 cut end.
	int Serialize(IBinSaver &saver);
};
} // namespace NVisit
