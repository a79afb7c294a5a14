/*
 * Decides each frame which recorded objects fade because they hide an object kept in view.
 * RunOccluderFading drops dead records, builds one volume of planes from the camera to each focus
 * object that has a record, then tests the other records against these volumes and starts a fade
 * out or in. Positions are refreshed from the transform nodes as they are needed, so moving
 * objects are judged where they stand now. The caller's anyFaded flag carries the result to the
 * next frame.
 */
#include "render/occluder_fading.h"

#include <algorithm>
#include <cmath>

#include "render/fader_control.h"
#include "scene/records/model_records.h"

namespace NRender
{
namespace
{
// Half the side of a square whose corners lie at distance 1 from its middle: a radius of 2 gives h
// = 1.414, and the corner distance is 1.414 * 1.414 = 2.
constexpr float HALF_DIAGONAL = 0.70710677f;
constexpr float PLANE_TOLERANCE = 0.01f;

// The plane through q spanned by e1 and e2; false when it has no normal.
bool MakePlane(CVec3 e1, CVec3 e2, const CVec3 &q, SOcclusionPlane *plane)
{
	if (!NormalizeInPlace(&e1) || !NormalizeInPlace(&e2))
		return false;
	CVec3 n = Cross(e1, e2);
	if (!NormalizeInPlace(&n))
		return false;
	plane->normal = n;
	// Makes the plane equation zero at q. With normal (0, 0, 1) and q at height 3 the offset is
	// -3, so a point at height 5 yields 2.
	plane->offset = -Dot(n, q);
	return true;
}
} // namespace

bool NormalizeInPlace(CVec3 *v)
{
	const float lengthSquared = v->x * v->x + v->y * v->y + v->z * v->z;
	if (std::fabs(double(lengthSquared) - 1.0) < 1e-12)
		return true;
	// A length below 1e-12 gives no usable direction, and dividing by it would blow up the
	// components.
	if (double(lengthSquared) < 1e-24)
		return false;
	const float scale = 1.0f / std::sqrt(lengthSquared);
	v->x *= scale;
	v->y *= scale;
	v->z *= scale;
	return true;
}

SFadeRecord::SFadeRecord(CObjectBase *object, CObjectBase *fader, CFuncBase<SFBTransform> *transform, const SFBTransform &placement,
	const NDb::SModel *model)
	: object(object), fader(fader), transform(transform), placement(placement)
{
	if (const NDb::SGeometry *geometry = model != nullptr ? model->Geometry.GetPtr() : nullptr)
	{
		size = geometry->Size;
		centre = geometry->Center;
		// Height plays no part: a model of 4 x 6 x 20 gets radius 3.
		radius = 0.5f * std::max(size.x, size.y);
	}
}

CVec3 SFadeRecord::GetPosition()
{
	const SHMatrix *matrix = &placement.forward;
	if (CFuncBase<SFBTransform> *node = transform.GetPtr())
	{
		// The node must be refreshed before its value is read, or the position could be that of an
		// earlier frame. Without a node the fixed placement is used.
		node->Refresh();
		version = node->GetVersion();
		matrix = &node->GetValue().forward;
	}
	const CVec4 p = matrix->TransformPoint(centre);
	return CVec3(p.x, p.y, p.z);
}

bool SFadeRecord::IsAlive() const { return IsValidObject(object.GetPtr()) && IsValidObject(fader.GetPtr()); }

int SFadeRecord::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &object);
	saver.AddPtr(3, &fader);
	saver.AddObj(4, &transform);
	saver.Add(5, &placement);
	saver.Add(6, &size);
	saver.Add(7, &centre);
	saver.Add(8, &radius);
	return 0;
}

void BuildOcclusionVolume(const CVec3 &camera, const CVec3 &right, const CVec3 &up, const CVec3 &centre, float radius,
	nstl::vector<SOcclusionPlane> *planes)
{
	planes->clear();
	CVec3 toCamera = camera - centre;
	NormalizeInPlace(&toCamera);
	const CVec3 front = centre + toCamera * radius;
	const float h = radius * HALF_DIAGONAL;
	auto a = [&](float s, float t) { return front + right * (s * h) + up * (t * h); };
	auto b = [&](float s, float t) { return camera + right * (s * h) + up * (t * h); };
	// Each row holds two edges and a point of one plane: four sides, then the face before the
	// object. The order of the edges sets the direction of the normal, which points into the tube;
	// for a camera looking along y the first row, the lower side, gives a normal along +z.
	// Swapping two edges would turn that plane round.
	const CVec3 corners[5][3] = {
		{a(1, -1) - b(-1, -1), a(-1, -1) - b(-1, -1), b(-1, -1)},
		{a(1, 1) - b(1, -1), a(1, -1) - b(1, -1), b(1, -1)},
		{a(-1, 1) - b(1, 1), a(1, 1) - b(1, 1), b(1, 1)},
		{a(-1, -1) - b(-1, 1), a(-1, 1) - b(-1, 1), b(-1, 1)},
		{a(1, -1) - a(-1, -1), a(-1, 1) - a(-1, -1), a(-1, -1)},
	};
	for (const auto &plane : corners)
	{
		SOcclusionPlane made;
		// A record without geometry has radius 0, so its edges are parallel, no plane is made and
		// its volume hides nothing.
		if (MakePlane(plane[0], plane[1], plane[2], &made))
			planes->push_back(made);
	}
}

bool IsInsideVolume(const nstl::vector<SOcclusionPlane> &planes, const CVec3 &centre, float radius)
{
	if (planes.empty())
		return false;
	bool allBehind = true;
	bool allInFront = true;
	for (const SOcclusionPlane &plane : planes)
	{
		const CVec3 &n = plane.normal;
		// The corner of the box farthest along the normal: when even this one is behind the plane,
		// the whole box is.
		const CVec3 corner(n.x >= 0 ? centre.x + radius : centre.x - radius, n.y >= 0 ? centre.y + radius : centre.y - radius,
			n.z >= 0 ? centre.z + radius : centre.z - radius);
		const float d = Dot(n, corner) + plane.offset;
		if (std::fabs(d) >= PLANE_TOLERANCE)
		{
			if (d <= 0)
				allInFront = false;
			else
				allBehind = false;
		}
	}
	return allBehind || allInFront;
}

void RunOccluderFading(nstl::vector<SFadeRecord> *records, const nstl::vector<CObjectBase *> &focus, const SHMatrix &camera,
	bool *anyFaded)
{
	records->erase(std::remove_if(records->begin(), records->end(), [](const SFadeRecord &record) { return !record.IsAlive(); }),
		records->end());
	if (focus.empty())
	{
		// Fading in is started once, on the first frame without a focus; later frames find the
		// flag cleared and leave the faders alone.
		if (*anyFaded)
			for (SFadeRecord &record : *records)
				FadeIn(record.fader);
		*anyFaded = false;
		return;
	}
	*anyFaded = false;
	// The camera's habit: x right, y forward, z up.
	CVec3 right = camera.RotateVector(CVec3(1, 0, 0));
	CVec3 up = camera.RotateVector(CVec3(0, 0, 1));
	NormalizeInPlace(&right);
	NormalizeInPlace(&up);
	const CVec3 eye = camera.GetTranslation();

	nstl::vector<nstl::vector<SOcclusionPlane>> volumes;
	// A focus object without a fade record gives no volume, and only the first record of an object
	// is used.
	for (CObjectBase *object : focus)
		for (SFadeRecord &record : *records)
			if (record.object.GetPtr() == object)
			{
				volumes.push_back(nstl::vector<SOcclusionPlane>());
				BuildOcclusionVolume(eye, right, up, record.GetPosition(), record.radius, &volumes.back());
				break;
			}
	for (SFadeRecord &record : *records)
	{
		// Objects kept in view are skipped, so one of them never fades for hiding another.
		if (std::find(focus.begin(), focus.end(), record.object.GetPtr()) != focus.end())
			continue;
		const CVec3 position = record.GetPosition();
		bool occludes = false;
		for (const auto &volume : volumes)
			if (IsInsideVolume(volume, position, record.radius))
			{
				occludes = true;
				break;
			}
		if (occludes)
		{
			FadeOut(record.fader);
			*anyFaded = true;
		}
		else
			FadeIn(record.fader);
	}
}
} // namespace NRender
