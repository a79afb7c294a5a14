#pragma once
// Occluder fading: while the screen keeps objects in view, every other
// object built with a fader that stands between the camera and one of them
// fades out, and fades back in once it no longer does. Each such object has
// a fade record: its world object, its fader, where it stands and how big
// its model is.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NDb
{
struct SModel;
}

namespace NRender
{
struct SFadeRecord
{
	CPtr<CObjectBase> object;
	CPtr<CObjectBase> fader;
	CObj<CFuncBase<SFBTransform>> transform;
	int32_t version = 0;
	SFBTransform placement;
	CVec3 size;
	CVec3 centre;
	float radius = 0;

	SFadeRecord() = default;
	// Size and centre from the model's geometry (zero without one); radius
	// is half the larger of its width and depth.
	SFadeRecord(CObjectBase *object, CObjectBase *fader, CFuncBase<SFBTransform> *transform, const SFBTransform &placement,
		const NDb::SModel *model);

	// Where the model's centre stands now.
	CVec3 GetPosition();
	bool IsAlive() const;

	// Chunks 2 object, 3 fader, 4 transform, 5 placement, 6 size, 7 centre, 8 radius.
	int Serialize(IBinSaver &saver);
};

// Normalises in place; false (vector unchanged) when it is too short.
bool NormalizeInPlace(CVec3 *v);

// A plane of an occlusion volume: n . p + w = 0.
struct SOcclusionPlane
{
	CVec3 normal;
	float offset = 0;
};
// The square tube from the camera to a focus object and the face that closes
// it in front of the object. Planes that cannot be normalised are left out.
void BuildOcclusionVolume(const CVec3 &camera, const CVec3 &right, const CVec3 &up, const CVec3 &centre, float radius,
	nstl::vector<SOcclusionPlane> *planes);
// Whether the box centre +- radius lies wholly behind or wholly in front of
// every plane of the volume (a plane within 0.01 of the box counts as both).
bool IsInsideVolume(const nstl::vector<SOcclusionPlane> &planes, const CVec3 &centre, float radius);

// One frame of fading. focus: the objects kept in view; camera: view to
// world. anyFaded carries over from frame to frame.
void RunOccluderFading(nstl::vector<SFadeRecord> *records, const nstl::vector<CObjectBase *> &focus, const SHMatrix &camera,
	bool *anyFaded);
} // namespace NRender
