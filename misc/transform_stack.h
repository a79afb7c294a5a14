#pragma once
// The per-view stack of transforms: a projection at the bottom, the camera and
// object placements above it, the clip planes of the view, and the visibility
// tests and screen conversions that work on them.
//
// Clip space is Direct3D's: a point (X, Y, Z, W) is in view when -W <= X <= W,
// -W <= Y <= W and 0 <= Z <= W; +Y is up and depth Z/W runs from 0 at the near
// plane to 1 at the far plane. Eye space is left-handed: x right, y up, z into
// the screen.
#include <cstdint>

#include "misc/matrix.h"

class CTransformStack
{
public:
	static constexpr int MAX_LEVELS = 8;
	static constexpr int MAX_PLANES = 32;
	static constexpr int MAX_MASKS = 32;

	// Starts with an identity projection.
	CTransformStack();

	// Perspective with a horizontal field of view in degrees; aspect is
	// height / width; shift moves the centre of projection.
	void SetPerspective(float aspect, float fovDegrees, float nearZ, float farZ, const CVec2 &shift);
	void SetPerspectiveForScreen(const CVec2 &screenSize, float fovDegrees, float nearZ, float farZ, const CVec2 &shift);
	void SetOrthographic(float width, float height, float nearZ, float farZ);
	// Pixels to clip space with (0, 0) at the top left, depth range 0.1 to 1000.
	void SetScreenOrthographic(float width, float height);
	void SetProjection(const SHMatrix &projection);
	// This stack shows the sub-rectangle (corner and size as fractions of the
	// screen, y downwards) of src's view over the whole view.
	void SetSubRectProjection(const CTransformStack &src, const CVec2 &corner, const CVec2 &size);
	// Camera placement in world habit (x right, y forward, z up), affine.
	void SetCamera(const SHMatrix &placement);

	// Pushes an affine transform above the top. False (nothing pushed) when
	// all levels are in use.
	bool Push(const SHMatrix &transform);
	// Drops the top transform; the projection itself is never popped.
	void Pop();

	void BuildClipPlanes();
	// Adds a plane in clip space and makes every plane active in the base mask.
	// False when all plane slots are in use.
	bool AddClipPlane(const CVec4 &plane);
	// Drops every clip plane, so the stack tests only the planes added after
	// (the shadow fit's light volume).
	void ClearClipPlanes()
	{
		planeCount = 0;
		masks[0] = 0;
	}

	bool IsSphereVisible(const CVec4 &sphere) const;
	// On true pushes the mask of planes that the sphere straddles, so tests
	// of what lies inside it skip the planes it is wholly in front of.
	bool PushClipMask(const CVec4 &sphere);
	bool PushClipMaskForBound(const SBound &bound);
	void PopClipMask();
	bool IsBoundVisible(const SBound &bound) const;
	// centreRadius holds the centre in xyz and the radius in w.
	bool IsOrientedBoundVisible(const CVec4 &centreRadius, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const;

	// rect: x min, y min, x max, y max in normalised device units. False when
	// the sphere is wholly behind an active plane.
	bool GetSphereScreenRect(CVec4 *rect, const CVec3 &centre, float radius) const;
	// Pixel position of a point; true when it lies inside the view square.
	bool ProjectToScreen(const CVec3 &point, const CVec2 &screenSize, CVec2 *pixel) const;
	// World ray through a pixel: origin at the camera, direction to the far
	// plane (not normalised).
	void ScreenToWorldDir(CVec3 *dir, CVec3 *origin, const CVec2 &screenSize, const CVec2 &pixel) const;

	const SHMatrix &Get() const { return pairs[depth].forward; }
	const SHMatrix &GetBackward() const { return pairs[depth].backward; }
	const SFBTransform &GetProjection() const { return pairs[0]; }
	int GetDepth() const { return depth; }
	int GetPlaneCount() const { return planeCount; }
	const CVec4 &GetPlane(int index) const { return planes[index]; }
	uint32_t GetClipMask() const { return masks[StoredMaskIndex()]; }
	uint32_t GetBaseClipMask() const { return masks[0]; }
	int GetMaskDepth() const { return maskDepth; }

private:
	// pair 0 holds the projection; pair k+1 = pair k times the transform pushed at level k
	SFBTransform pairs[MAX_LEVELS];
	int depth = 0;
	// Each plane scaled so that plane . (X, Y, Z, W) is the eye-space distance.
	CVec4 planes[MAX_PLANES];
	int planeCount = 0;
	// Bit i set: plane i must still be tested.
	uint32_t masks[MAX_MASKS] = {};
	// May grow past the last slot: deeper levels share it, which only tests
	// more planes than needed and keeps pushes and pops paired.
	int maskDepth = 0;

	int StoredMaskIndex() const { return maskDepth < MAX_MASKS ? maskDepth : MAX_MASKS - 1; }
	void SetProjectionPair(const SHMatrix &projection);
	void PushMask(uint32_t mask);
	bool IsBoxVisible(const CVec4 &centre, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const;
	bool IsBoundVisible(const CVec4 &centreRadius, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const;
};

// Sutherland-Hodgman clipping of a polygon against one plane. Vertices are
// indices into a shared pool of four-float points; new vertices are appended
// to the pool.
class CPolygonClipper
{
public:
	static constexpr int MAX_POLYGON = 128;
	// Room for the eight corners of a box plus the new vertices of clipping
	// one face against every plane.
	static constexpr int POOL_SIZE = 8 + CTransformStack::MAX_PLANES * MAX_POLYGON;

	struct SPolygon
	{
		int count = 0;
		int indices[MAX_POLYGON];
	};

	CVec4 &Vertex(int index) { return pool[index]; }
	// Sets the first free index of the pool (the entries below it are kept).
	void SetNextFree(int index) { nextFree = index; }
	int GetNextFree() const { return nextFree; }
	// True when any vertex remains in front of the plane.
	bool Clip(SPolygon *res, const SPolygon &src, const CVec4 &plane);

private:
	CVec4 pool[POOL_SIZE];
	int nextFree = 0;
};
