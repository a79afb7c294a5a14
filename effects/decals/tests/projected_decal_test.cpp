// The projected decal of fixed parts against a plain reference: the placed
// mesh's facing triangles near the centre cut in world space by the four
// side planes of the decal square (a straightforward Sutherland-Hodgman on
// positions written here), polygon by polygon, on a box, a turned sphere and
// a terrain patch; then the scene laying it on a part made again later under
// the same owner and index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/decals/decal_polygon.h"
#include "effects/decals/projected_decal_geometry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace
{
// A packed word back to a vector: (byte - 128) / 127 per component.
CVec3 UnpackTangent(uint32_t packed)
{
	auto component = [&](int shift) { return (float((packed >> shift) & 255) - 128) / 127.0f; };
	return CVec3(component(16), component(8), component(0));
}

using TPolygon = std::vector<CVec3>;

// A terrain patch: 8 x 8 tiles of 2 x 2 units, heights at the corners.
class CPatchGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CPatchGeometry);

public:
	static float Height(float x, float y) { return 0.6f * std::sin(0.5f * x) + 0.4f * std::cos(0.7f * y) + 0.05f * x; }
	void Recalc() override
	{
		CObjectInfo *info = new CObjectInfo;
		for (int y = 0; y <= 8; ++y)
			for (int x = 0; x <= 8; ++x)
			{
				const float wx = 2.0f * x, wy = 2.0f * y;
				info->positions.push_back(CVec3(wx, wy, Height(wx, wy)));
				SPackedVertex vertex;
				vertex.normal = CVec3(0, 0, 1);
				info->packedVertices.push_back(vertex);
				info->positionMap.push_back(static_cast<uint16_t>(info->positions.size() - 1));
			}
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 8; ++x)
			{
				const uint16_t a = static_cast<uint16_t>(y * 9 + x), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 9),
							   d = static_cast<uint16_t>(a + 10);
				// Counter-clockwise seen from above: the outward side is up.
				info->triangles.push_back(STriangle(a, b, d));
				info->triangles.push_back(STriangle(a, d, c));
			}
		info->triangleCount = static_cast<int32_t>(info->triangles.size());
		pValue = info;
	}
};

struct SThrow
{
	CVec3 position;
	CVec3 direction;
	float size;
};

TPolygon ClipByPlane(const TPolygon &polygon, const CVec3 &normal, float offset)
{
	TPolygon out;
	for (size_t i = 0; i < polygon.size(); ++i)
	{
		const CVec3 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
		const float da = Dot(normal, a) + offset, db = Dot(normal, b) + offset;
		if (da >= 0)
			out.push_back(a);
		if ((da > 0 && db < 0) || (da < 0 && db > 0))
			out.push_back(a + (b - a) * (da / (da - db)));
	}
	return out;
}

// The reference: world triangles that face against the throw (or have no
// facing at all) and reach
// within 0.2 of the centre along it, cut to the square's four sides.
std::vector<TPolygon> ReferencePolygons(const CObjectInfo &info, const SFBTransform &placement, const SThrow &t, const CVec3 &uUnit,
	const CVec3 &vUnit)
{
	CVec3 along = t.direction;
	Normalize(&along);
	std::vector<TPolygon> result;
	for (const STriangle &triangle : info.triangles)
	{
		TPolygon polygon;
		for (int k = 0; k < 3; ++k)
			polygon.push_back(placement.forward.TransformPoint(info.positions[info.positionMap[triangle[k]]]).GetXYZ());
		const CVec3 outward = Cross(polygon[1] - polygon[0], polygon[2] - polygon[0]);
		// A degenerate triangle is not left out by its facing.
		if (Length(outward) > 0 && !(Dot(outward, along) < -0.4f * Length(outward)))
			continue;
		float nearest = 1e30f, furthest = -1e30f;
		for (const CVec3 &p : polygon)
		{
			// Lifted as the decal is, 0.004 back towards the thrower.
			const float d = -Dot(p - along * 0.004f - t.position, along);
			nearest = std::min(nearest, d);
			furthest = std::max(furthest, d);
		}
		if (nearest > 0.2f || furthest < -0.2f)
			continue;
		const float half = t.size * 0.5f;
		polygon = ClipByPlane(polygon, uUnit, half - Dot(uUnit, t.position));
		polygon = ClipByPlane(polygon, -uUnit, half + Dot(uUnit, t.position));
		polygon = ClipByPlane(polygon, vUnit, half - Dot(vUnit, t.position));
		polygon = ClipByPlane(polygon, -vUnit, half + Dot(vUnit, t.position));
		if (polygon.size() >= 3)
			result.push_back(polygon);
	}
	return result;
}

// The decal mesh's fans, each as its polygon with the lift taken off.
std::vector<TPolygon> Fans(const SDecalMesh &mesh, const CVec3 &lift)
{
	std::vector<TPolygon> fans;
	int first = -1;
	for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
	{
		const int a = mesh.triangles[t], c = mesh.triangles[t + 2];
		if (a != first)
		{
			first = a;
			fans.push_back({mesh.vertices[a].position - lift, mesh.vertices[mesh.triangles[t + 1]].position - lift});
		}
		fans.back().push_back(mesh.vertices[c].position - lift);
	}
	return fans;
}

// Same corners (each within tol of one of the other's), duplicates aside.
bool SamePolygon(const TPolygon &a, const TPolygon &b, float tol)
{
	auto covered = [tol](const TPolygon &x, const TPolygon &y) {
		for (const CVec3 &p : x)
			if (std::none_of(y.begin(), y.end(), [&](const CVec3 &q) { return Length(p - q) < tol; }))
				return false;
		return true;
	};
	return covered(a, b) && covered(b, a);
}

struct SSurfaceCase
{
	const char *name;
	CPtrFuncBase<CObjectInfo> *(*make)();
	SFBTransform placement;
	SThrow thrown;
};

SFBTransform Turned(const CVec3 &position, float ax, float az)
{
	SFBTransform t;
	MakeFBTransformFromAngles(&t, position, ax, az, 0);
	return t;
}
SFBTransform At(const CVec3 &position)
{
	SFBTransform t;
	MakeFBTransformPos(&t, position);
	return t;
}

TEST(ProjectedDecalTest, ClipsLikeThePlainReferenceOnBoxSphereAndTerrain)
{
	const SSurfaceCase cases[] = {
		{"box front", [] { return static_cast<CPtrFuncBase<CObjectInfo> *>(new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 1, 1.5f))); },
			At(CVec3(3, 4, 1)), {CVec3(3.3f, 3.0f, 1.2f), CVec3(0, 1, 0), 1.7f}},
		{"box edge", [] { return static_cast<CPtrFuncBase<CObjectInfo> *>(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1))); },
			At(CVec3(0, 0, 0)), {CVec3(0.6f, -1, 0.9f), CVec3(0, 1, 0), 1.1f}},
		{"sphere", [] { return static_cast<CPtrFuncBase<CObjectInfo> *>(new CShapeGeometry(CShapeGeometry::SPHERE, CVec3(2, 2, 2), 16)); },
			Turned(CVec3(-1, 2, 3), 0.4f, 1.1f), {CVec3(-1, 2, 5), CVec3(0.1f, 0.05f, -1), 1.6f}},
		{"terrain", [] { return static_cast<CPtrFuncBase<CObjectInfo> *>(new CPatchGeometry); }, At(CVec3(10, 20, 0)),
			{CVec3(17.3f, 28.1f, CPatchGeometry::Height(7.3f, 8.1f)), CVec3(0, 0, -1), 5.5f}},
	};
	for (const SSurfaceCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		CObj<CPtrFuncBase<CObjectInfo>> source = c.make();
		SDecalPlacement placement;
		placement.transform = new CCFBTransform(c.placement);
		CObj<CDecalGeometry> decal = new CDecalGeometry(source, placement, c.thrown.position, -c.thrown.direction,
			CVec2(c.thrown.size, c.thrown.size), 0, CVec2(0.5f, 0.5f), -0.4f, 0.2f);
		CObjectInfo *made = decal->GetValue();
		ASSERT_NE(made, nullptr);

		SDecalProjection projection;
		projection.Set(c.thrown.position, -c.thrown.direction, CVec2(c.thrown.size, c.thrown.size), 0, CVec2(0.5f, 0.5f));
		// The image axes lie across the throw, at right angles, one size long per image unit.
		EXPECT_NEAR(Dot(projection.uAxis, projection.direction), 0, 1e-5f);
		EXPECT_NEAR(Dot(projection.vAxis, projection.direction), 0, 1e-5f);
		EXPECT_NEAR(Dot(projection.uAxis, projection.vAxis), 0, 1e-5f);
		EXPECT_NEAR(Length(projection.uAxis) * c.thrown.size, 1, 1e-5f);
		const CVec3 uUnit = projection.uAxis * c.thrown.size, vUnit = projection.vAxis * c.thrown.size;

		const std::vector<TPolygon> expected = ReferencePolygons(*source->GetValue(), c.placement, c.thrown, uUnit, vUnit);
		const std::vector<TPolygon> fans = Fans(decal->GetMesh(), projection.direction * PROJECTED_DECAL_LIFT);
		ASSERT_FALSE(expected.empty());
		ASSERT_EQ(fans.size(), expected.size());
		for (size_t i = 0; i < fans.size(); ++i)
			EXPECT_TRUE(SamePolygon(fans[i], expected[i], 2e-4f)) << "polygon " << i;
		EXPECT_EQ(made->triangleCount, static_cast<int32_t>(decal->GetMesh().triangles.size() / 3));
		for (const SDecalVertex &v : decal->GetMesh().vertices)
		{
			// The image runs over the square: u across, v downwards.
			EXPECT_NEAR(v.u, projection.U(v.position), 1e-4f);
			EXPECT_NEAR(v.v, 1 - projection.V(v.position), 1e-4f);
			EXPECT_GE(v.u, -1e-5f);
			EXPECT_LE(v.u, 1 + 1e-5f);
			// The tangents: the image axes laid into the surface, unit length, packed.
			const CVec3 tangents[2] = {UnpackTangent(v.tangentU), UnpackTangent(v.tangentV)};
			const CVec3 axes[2] = {uUnit, vUnit};
			for (int k = 0; k < 2; ++k)
			{
				CVec3 along = axes[k] - v.normal * Dot(axes[k], v.normal);
				Normalize(&along);
				EXPECT_NEAR(tangents[k].x, along.x, 0.01f);
				EXPECT_NEAR(tangents[k].y, along.y, 0.01f);
				EXPECT_NEAR(tangents[k].z, along.z, 0.01f);
			}
		}
		const nstl::vector<uint32_t> &tangentsU = FindEntryByKey16(*made, DECAL_TANGENT_U_ARRAY_KEY);
		ASSERT_EQ(tangentsU.size(), made->positions.size());
		for (size_t i = 0; i < tangentsU.size(); ++i)
			EXPECT_EQ(tangentsU[i], decal->GetMesh().vertices[i].tangentU);
	}
}

// The source's own normals put through the placement (a turned sphere's
// unit normals stay unit normals pointing out of its placed centre).
TEST(ProjectedDecalTest, NormalsFollowThePlacement)
{
	CObj<CPtrFuncBase<CObjectInfo>> sphere = new CShapeGeometry(CShapeGeometry::SPHERE, CVec3(2, 2, 2), 16);
	SDecalPlacement placement;
	placement.transform = new CCFBTransform(Turned(CVec3(5, 0, 0), 0.7f, 2.0f));
	CObj<CDecalGeometry> decal =
		new CDecalGeometry(sphere, placement, CVec3(5, 0, 2), CVec3(0, 0, 1), CVec2(3, 3), 0.3f, CVec2(0.5f, 0.5f), -0.4f, 0.2f);
	ASSERT_TRUE(decal->GetValue());
	ASSERT_FALSE(decal->GetMesh().vertices.empty());
	for (const SDecalVertex &v : decal->GetMesh().vertices)
	{
		CVec3 out = v.position - CVec3(5, 0, 0);
		Normalize(&out);
		EXPECT_NEAR(Dot(v.normal, out), 1, 0.02f);
	}
}

// The edges of the rules: a mesh wholly beyond one side; a plane before or
// behind the centre by more than the depth tolerance; a plane seen from
// behind; a quarter-turned placement code.
TEST(ProjectedDecalTest, WholeMeshOrTrianglesLeftOut)
{
	struct SCase
	{
		const char *name;
		CVec3 boxAt;
		int32_t orientation;
		CVec3 throwAt;
		CVec3 direction;
		bool decalled;
	};
	const SCase cases[] = {
		{"beyond the right side", CVec3(5, 0, 0), 0, CVec3(0, 0, 1.5f), CVec3(0, 0, -1), false},
		{"top 0.1 below the centre", CVec3(0, 0, 0), 0, CVec3(0, 0, 1.6f), CVec3(0, 0, -1), true},
		{"top 0.3 below the centre", CVec3(0, 0, 0), 0, CVec3(0, 0, 1.8f), CVec3(0, 0, -1), false},
		{"top 0.3 above the centre", CVec3(0, 0, 0), 0, CVec3(0, 0, 1.2f), CVec3(0, 0, -1), false},
		{"thrown from inside upwards", CVec3(0, 0, 0), 0, CVec3(0, 0, 1.5f), CVec3(0, 0, 1), false},
		{"quarter turned, still the top", CVec3(0, 0, 0), 1, CVec3(0.2f, 0.1f, 1.5f), CVec3(0, 0, -1), true},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		CObj<CPtrFuncBase<CObjectInfo>> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 1.5f));
		SDecalPlacement placement;
		placement.position = c.boxAt;
		placement.orientation = c.orientation;
		CObj<CDecalGeometry> decal =
			new CDecalGeometry(box, placement, c.throwAt, -c.direction, CVec2(1, 1), 0, CVec2(0.5f, 0.5f), -0.4f, 0.2f);
		ASSERT_TRUE(decal->GetValue());
		EXPECT_EQ(decal->GetValue()->triangleCount > 0, c.decalled);
	}
}

// One triangle over the square's corners: cut into the polygon the plain
// clipper gives, up to seven corners, emitted as one fan.
TEST(ProjectedDecalTest, TriangleAcrossCornersBecomesOneFan)
{
	// Image coordinates of three corners; the clip runs in the image plane.
	const CVec2 corners[] = {CVec2(0.5f, -0.6f), CVec2(1.5f, 0.9f), CVec2(-0.7f, 1.2f)};
	TDecalPolygon polygon;
	TPolygon plain;
	for (const CVec2 &c : corners)
	{
		SDecalPolyVertex v;
		v.position = CVec3(c.x, c.y, 0);
		v.normal = CVec3(0, 0, 1);
		v.u = c.x;
		v.v = c.y;
		polygon.push_back(v);
		plain.push_back(v.position);
	}
	ASSERT_TRUE(ClipDecalPolygonToSquare(&polygon));
	plain = ClipByPlane(plain, CVec3(1, 0, 0), 0);
	plain = ClipByPlane(plain, CVec3(0, 1, 0), 0);
	plain = ClipByPlane(plain, CVec3(-1, 0, 0), 1);
	plain = ClipByPlane(plain, CVec3(0, -1, 0), 1);
	TPolygon cut;
	for (const SDecalPolyVertex &v : polygon)
	{
		cut.push_back(v.position);
		EXPECT_NEAR(v.u, v.position.x, 1e-6f);
		EXPECT_NEAR(Length(v.normal), 1, 1e-6f);
	}
	EXPECT_GE(cut.size(), 5u);
	EXPECT_LE(cut.size(), 7u);
	EXPECT_TRUE(SamePolygon(cut, plain, 1e-5f));
}

// A new mesh from the source node is decalled again; a source without a mesh keeps the old result.
class CSwitchingGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CSwitchingGeometry);

public:
	float top = 1;
	bool changed = false;
	bool NeedUpdate() override
	{
		const bool was = changed;
		changed = false;
		return was;
	}
	void Recalc() override
	{
		CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, top));
		pValue = box->GetValue();
	}
};

TEST(ProjectedDecalTest, FollowsItsSourceNode)
{
	CObj<CSwitchingGeometry> source = new CSwitchingGeometry;
	CObj<CDecalGeometry> decal =
		new CDecalGeometry(source, SDecalPlacement(), CVec3(0, 0, 1), CVec3(0, 0, 1), CVec2(1, 1), 0, CVec2(0.5f, 0.5f), -0.4f, 0.2f);
	AdvanceFrameRing();
	decal->Refresh();
	ASSERT_TRUE(decal->GetValue());
	EXPECT_NEAR(decal->GetMesh().vertices[0].position.z, 1 + PROJECTED_DECAL_LIFT, 1e-6f);
	source->top = 1.1f;
	source->changed = true;
	AdvanceFrameRing();
	decal->Refresh();
	ASSERT_TRUE(decal->GetValue());
	EXPECT_NEAR(decal->GetMesh().vertices[0].position.z, 1.1f + PROJECTED_DECAL_LIFT, 1e-6f);
}

// Through the scene: a fixed part that can hide others takes the projected
// decal with the material as it is; a part its owner makes again under the
// same index takes it too.
class COwner : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COwner);
};

CStaticPart *AddBox(CGScene *scene, CObjectBase *owner, int32_t index)
{
	CStaticPart *part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2)), new CCFBTransform(At(CVec3(1, 0, 0))), 0xFFFFFFFFu);
	part->SetPassBits(static_cast<uint16_t>(CStaticPart::SHAPE_PASS_BITS | 0x1000));
	part->SetDecalKey(owner, index);
	scene->AddStaticPart(part);
	return part;
}

TEST(ProjectedDecalTest, SceneLaysItOnFixedPartsAndOnTheirLaterSelves)
{
	InstallProjectedDecals();
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	CStaticPart *first = AddBox(scene, owner, 7);
	SDecalDesc desc;
	desc.position = CVec3(1.5f, 0.2f, 2);
	desc.direction = CVec3(0, 0, -1);
	desc.size = 1.5f;
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, desc);
	CObj<IMaterial> material = new CDecalMaterial(new CColorTexture(CVec4(1, 0, 0, 1)));
	CObj<CDecal> decal = scene->CreateDecal(target, material);
	ASSERT_EQ(decal->GetLaidCount(), 1);
	auto geometryOf = [](CObjectBase *laid) {
		CStaticPart *part = dynamic_cast<CStaticPart *>(laid);
		return part ? dynamic_cast<CDecalGeometry *>(part->GetGeometryNode()) : nullptr;
	};
	CDecalGeometry *geometry = geometryOf(decal->GetDecalPart(0));
	ASSERT_NE(geometry, nullptr);
	EXPECT_EQ(dynamic_cast<CStaticPart *>(decal->GetDecalPart(0))->GetMaterial(), material.GetPtr());
	// The top of the box (z = 2) in world space, across 1.5 around (1.5, 0.2).
	for (const SDecalVertex &v : geometry->GetMesh().vertices)
	{
		EXPECT_NEAR(v.position.z, 2 + PROJECTED_DECAL_LIFT, 1e-5f);
		EXPECT_LE(std::fabs(v.position.x - 1.5f), 0.75f + 1e-4f);
	}

	first->ForceDestroyContents();
	CStaticPart *second = AddBox(scene, owner, 7);
	ASSERT_EQ(decal->GetLaidCount(), 2);
	EXPECT_EQ(decal->GetLaidTarget(1), second);
	ASSERT_NE(geometryOf(decal->GetDecalPart(1)), nullptr);
	EXPECT_GT(geometryOf(decal->GetDecalPart(1))->GetValue()->triangleCount, 0);
	GetObjectCreators().projectedDecal = nullptr;
}
} // namespace
