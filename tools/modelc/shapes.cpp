/*
 * Generates simple solids, line grids and terrain pieces as indexed triangles with normals and
 * texture coordinates. Each function starts from an empty mesh and returns it by value, so the
 * calls share no state and can come in any order. The box and both grids are put together from
 * AddQuad, while the others write their vertices and indices directly. Triangles run
 * counter-clockwise seen from the side their normals face, and z points up.
 */
#include "tools/modelc/shapes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace NModelc
{
namespace
{
constexpr float PI = 3.14159265358979f;

// One flat quad: corner, two edge vectors; the normal is edgeU x edgeV.
void AddQuad(SBuildMesh *mesh, const CVec3 &corner, const CVec3 &edgeU, const CVec3 &edgeV)
{
	// The cross product makes the order of the edges matter: swapping edgeU and edgeV turns the
	// quad to face the other way.
	CVec3 normal = Cross(edgeU, edgeV);
	Normalize(&normal);
	CVec3 tangent = edgeU;
	Normalize(&tangent);
	CVec3 binormal = edgeV;
	Normalize(&binormal);
	const uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
	const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (const auto &c : corners)
	{
		SBuildVertex vertex;
		vertex.position = corner + edgeU * c[0] + edgeV * c[1];
		vertex.normal = normal;
		vertex.tangent = tangent;
		vertex.binormal = binormal;
		vertex.u = c[0];
		// The texture's v runs against edgeV, so the starting corner gets v = 1 and the far end of
		// edgeV gets 0.
		vertex.v = 1 - c[1];
		mesh->vertices.push_back(vertex);
	}
	// Two triangles share the diagonal from corner 0 to corner 2, both turning from edgeU towards
	// edgeV to match the normal.
	for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
		mesh->indices.push_back(base + i);
}
} // namespace

// The box is centred on x and y but stands on z = 0. Each face has four vertices of its own, 24 in
// all, so the edges stay sharp.
SBuildMesh MakeBox(const CVec3 &size)
{
	SBuildMesh mesh;
	const float x = size.x * 0.5f;
	const float y = size.y * 0.5f;
	const float z = size.z;
	const CVec3 dx(size.x, 0, 0);
	const CVec3 dy(0, size.y, 0);
	const CVec3 dz(0, 0, z);
	AddQuad(&mesh, CVec3(-x, -y, z), dx, dy); // top
	// One edge is negated here and on the back and left faces to turn the normal outwards: dx
	// cross -dy points down.
	AddQuad(&mesh, CVec3(-x, y, 0), dx, dy * -1.0f); // bottom
	AddQuad(&mesh, CVec3(-x, -y, 0), dx, dz); // front (-y)
	AddQuad(&mesh, CVec3(x, y, 0), dx * -1.0f, dz); // back (+y)
	AddQuad(&mesh, CVec3(x, -y, 0), dy, dz); // right (+x)
	AddQuad(&mesh, CVec3(-x, y, 0), dy * -1.0f, dz); // left (-x)
	return mesh;
}

SBuildMesh MakeGrid(int columns, int rows, float cell, float line)
{
	SBuildMesh mesh;
	const float half = line * 0.5f;
	const float width = cell * static_cast<float>(columns);
	const float depth = cell * static_cast<float>(rows);
	for (int i = 0; i <= columns; ++i)
		AddQuad(&mesh, CVec3(cell * static_cast<float>(i) - half, -half, 0), CVec3(line, 0, 0), CVec3(0, depth + line, 0));
	for (int j = 0; j <= rows; ++j)
		AddQuad(&mesh, CVec3(-half, cell * static_cast<float>(j) - half, 0), CVec3(width + line, 0, 0), CVec3(0, line, 0));
	return mesh;
}

SBuildMesh MakeHexGrid(int columns, int rows, float width, float line)
{
	SBuildMesh mesh;
	// width is measured between two opposite upright sides, and radius from centre to corner:
	// width 1 gives radius 0.577 and a row step of 0.866.
	const float radius = width / std::sqrt(3.0f);
	const float rowStep = radius * 1.5f;
	// Three lines meet at a corner at 120 degrees: each runs on past it by
	// this much, so that their outer sides meet.
	const float overrun = line * 0.5f / std::sqrt(3.0f);
	// A corner as whole thousandths of a unit, so that neighbours name a shared edge alike.
	const auto key = [](const CVec3 &p) { return std::make_pair(std::lround(p.x * 1000.0f), std::lround(p.y * 1000.0f)); };
	// Holds the edges already drawn, so one shared by two cells gets a single quad: two cells side
	// by side give 11 quads, not 12.
	std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> laid;
	for (int row = 0; row < rows; ++row)
		for (int column = 0; column < columns; ++column)
		{
			// Odd rows shift by half a width to nest between the corners of the row before. The
			// first cell is centred on the origin.
			const CVec3 centre(width * (static_cast<float>(column) + 0.5f * static_cast<float>(row & 1)), rowStep * static_cast<float>(row), 0);
			for (int side = 0; side < 6; ++side)
			{
				const float a = PI / 6 + PI / 3 * static_cast<float>(side);
				const float b = a + PI / 3;
				const CVec3 from = centre + CVec3(std::cos(a), std::sin(a), 0) * radius;
				const CVec3 to = centre + CVec3(std::cos(b), std::sin(b), 0) * radius;
				// Neighbours walk their shared edge in opposite directions, so the two ends are
				// sorted before the lookup. minmax returns references to the temporary keys, so
				// the set has to copy them within this same expression.
				if (!laid.insert(std::minmax(key(from), key(to))).second)
					continue;
				CVec3 along = to - from;
				const float length = Length(along);
				Normalize(&along);
				// A quarter turn to the left of along, which makes the strip's normal point up
				// whichever way the edge runs.
				const CVec3 across(-along.y, along.x, 0);
				AddQuad(&mesh, from - along * overrun - across * (line * 0.5f), along * (length + 2 * overrun), across * line);
			}
		}
	return mesh;
}

SBuildMesh MakeCylinder(float radius, float height, int segments)
{
	// Fewer than three segments would enclose no volume, so smaller requests, zero and negative
	// ones included, are raised to 3.
	segments = std::max(segments, 3);
	SBuildMesh mesh;
	// Side: a ring of vertex pairs, the seam doubled for the texture.
	for (int i = 0; i <= segments; ++i)
	{
		const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
		const CVec3 out(std::cos(a), std::sin(a), 0);
		for (int level = 0; level < 2; ++level)
		{
			SBuildVertex vertex;
			vertex.position = CVec3(out.x * radius, out.y * radius, level * height);
			vertex.normal = out;
			vertex.tangent = CVec3(-out.y, out.x, 0);
			vertex.binormal = CVec3(0, 0, 1);
			// The last pair lies where the first does but has u = 1 instead of 0; sharing the
			// first pair would squeeze the whole texture backwards into the last segment.
			vertex.u = static_cast<float>(i) / static_cast<float>(segments);
			vertex.v = 1.0f - static_cast<float>(level);
			mesh.vertices.push_back(vertex);
		}
	}
	for (int i = 0; i < segments; ++i)
	{
		// Vertices alternate bottom and top, so a is the bottom of this pair, a + 1 its top, and a
		// + 2 and a + 3 the next pair.
		const uint32_t a = static_cast<uint32_t>(2 * i);
		for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1})
			mesh.indices.push_back(k);
	}
	// Caps: a centre and a ring each.
	for (int cap = 0; cap < 2; ++cap)
	{
		const float z = cap * height;
		const CVec3 normal(0, 0, cap ? 1.0f : -1.0f);
		// The caps can't reuse the side's vertices, whose normals point outwards rather than up or
		// down.
		const uint32_t centre = static_cast<uint32_t>(mesh.vertices.size());
		SBuildVertex middle;
		middle.position = CVec3(0, 0, z);
		middle.normal = normal;
		middle.u = middle.v = 0.5f;
		mesh.vertices.push_back(middle);
		for (int i = 0; i < segments; ++i)
		{
			const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
			SBuildVertex vertex = middle;
			vertex.position = CVec3(std::cos(a) * radius, std::sin(a) * radius, z);
			vertex.u = 0.5f + 0.5f * std::cos(a);
			vertex.v = 0.5f - 0.5f * std::sin(a);
			mesh.vertices.push_back(vertex);
		}
		for (int i = 0; i < segments; ++i)
		{
			const uint32_t here = centre + 1 + static_cast<uint32_t>(i);
			// Wraps round to the ring's first vertex. No doubled seam is needed, as the cap's
			// texture is a flat disc. The bottom cap swaps here and next to face down.
			const uint32_t next = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
			if (cap)
				mesh.indices.insert(mesh.indices.end(), {centre, here, next});
			else
				mesh.indices.insert(mesh.indices.end(), {centre, next, here});
		}
	}
	return mesh;
}

// The sphere rests on z = 0 with its centre at height radius. Every row, the poles included, has
// segments + 1 vertices, the last repeating the first with u = 1.
SBuildMesh MakeSphere(float radius, int rings, int segments)
{
	rings = std::max(rings, 2);
	segments = std::max(segments, 3);
	SBuildMesh mesh;
	for (int r = 0; r <= rings; ++r)
	{
		const float polar = PI * static_cast<float>(r) / static_cast<float>(rings); // 0 at the top
		for (int s = 0; s <= segments; ++s)
		{
			const float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
			const CVec3 out(std::sin(polar) * std::cos(a), std::sin(polar) * std::sin(a), std::cos(polar));
			SBuildVertex vertex;
			vertex.position = CVec3(out.x * radius, out.y * radius, out.z * radius + radius);
			vertex.normal = out;
			// Taken from the angle alone, not from the normal, so it keeps its length at the
			// poles, where the normal has no sideways part.
			vertex.tangent = CVec3(-std::sin(a), std::cos(a), 0);
			vertex.binormal = Cross(vertex.normal, vertex.tangent);
			vertex.u = static_cast<float>(s) / static_cast<float>(segments);
			vertex.v = static_cast<float>(r) / static_cast<float>(rings);
			mesh.vertices.push_back(vertex);
		}
	}
	const uint32_t row = static_cast<uint32_t>(segments + 1);
	for (int r = 0; r < rings; ++r)
	{
		for (int s = 0; s < segments; ++s)
		{
			// Vertex s of row r, with a + row straight below it: with 4 segments a row is 5 long,
			// so r = 1, s = 2 joins 7, 12, 13 and 8. In the top and bottom bands one triangle of
			// each pair shrinks to practically nothing, as two of its corners meet at the pole.
			const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
			// Counter-clockwise seen from outside.
			mesh.indices.insert(mesh.indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
		}
	}
	return mesh;
}

SBuildMesh MakeCone(float radius, float height, int segments)
{
	segments = std::max(segments, 3);
	SBuildMesh mesh;
	// Each side face gets vertices of its own, so its normal is flat.
	const float slope = radius / height;
	for (int i = 0; i < segments; ++i)
	{
		const float a0 = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
		const float a1 = 2 * PI * static_cast<float>(i + 1) / static_cast<float>(segments);
		const float am = 0.5f * (a0 + a1);
		// Perpendicular to the slant line from rim to tip at the face's middle angle: radius 1 and
		// height 2 give a z of 0.5 before scaling. The slope divides by height, which must
		// therefore not be zero.
		CVec3 normal(std::cos(am), std::sin(am), slope);
		Normalize(&normal);
		const CVec3 tangent(-std::sin(am), std::cos(am), 0);
		const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
		const CVec3 corners[3] = {
			CVec3(std::cos(a0) * radius, std::sin(a0) * radius, 0), CVec3(std::cos(a1) * radius, std::sin(a1) * radius, 0), CVec3(0, 0, height)};
		const float us[3] = {0, 1, 0.5f};
		const float vs[3] = {1, 1, 0};
		for (int k = 0; k < 3; ++k)
		{
			SBuildVertex vertex;
			vertex.position = corners[k];
			vertex.normal = normal;
			vertex.tangent = tangent;
			vertex.binormal = Cross(normal, tangent);
			vertex.u = us[k];
			vertex.v = vs[k];
			mesh.vertices.push_back(vertex);
		}
		mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
	}
	// The base cap, facing down.
	const uint32_t centre = static_cast<uint32_t>(mesh.vertices.size());
	SBuildVertex middle;
	middle.normal = CVec3(0, 0, -1);
	middle.u = middle.v = 0.5f;
	mesh.vertices.push_back(middle);
	for (int i = 0; i < segments; ++i)
	{
		const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
		SBuildVertex vertex = middle;
		vertex.position = CVec3(std::cos(a) * radius, std::sin(a) * radius, 0);
		vertex.u = 0.5f + 0.5f * std::cos(a);
		vertex.v = 0.5f - 0.5f * std::sin(a);
		mesh.vertices.push_back(vertex);
	}
	for (int i = 0; i < segments; ++i)
	{
		const uint32_t here = centre + 1 + static_cast<uint32_t>(i);
		const uint32_t next = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
		// The ring is walked backwards, next before here, so the cap faces down.
		mesh.indices.insert(mesh.indices.end(), {centre, next, here});
	}
	return mesh;
}
} // namespace NModelc

namespace NModelc
{
// Builds a 2 by 2 unit patch of ground from its corner heights, given in the order (0,0), (1,0),
// (1,1), (0,1). A positive variant adds bumps; zero or less leaves the surface smooth.
SBuildMesh MakeCragPiece(const float heights[4], int variant)
{
	constexpr int STEPS = 8;
	const float top = std::max(std::max(heights[0], heights[1]), std::max(heights[2], heights[3]));
	SBuildMesh mesh;
	auto heightAt = [&](float fx, float fy) {
		// Bilinear blend of the corners. Along an edge it depends only on that edge's two corners,
		// so pieces with equal corner heights there meet without a gap.
		const float straight = heights[0] * (1 - fx) * (1 - fy) + heights[1] * fx * (1 - fy) + heights[2] * fx * fy + heights[3] * (1 - fx) * fy;
		// Also keeps the division by top below from meeting zero.
		if (top <= 0)
			return straight;
		// The wall: the share of the top steepened about its middle.
		const float s = std::clamp((straight / top - 0.5f) * 2.5f + 0.5f, 0.0f, 1.0f);
		// Smoothstep rounds off the foot and brow of the wall. A share of 0.3 or less of the top
		// drops to 0, and one of 0.7 or more rises to the full top.
		const float wall = top * s * s * (3 - 2 * s);
		// sin(PI) in floats is a little below zero: the far edges would take
		// the root of a negative number.
		const float inside = std::max(std::sin(PI * fx) * std::sin(PI * fy), 0.0f);
		const float bumps = variant > 0 ? 0.18f * std::sin(float(variant) * 2.1f + fx * 9.0f) * std::sin(float(variant) * 1.3f + fy * 7.0f) : 0.0f;
		// inside is 0 on the edges and 1 in the middle, so both the wall and the bumps fade out to
		// the straight blend at the border. The root lets the wall take hold close to the edge:
		// where inside is 0.38 it already has 0.62 of its effect.
		return straight + (wall - straight) * std::sqrt(inside) + bumps * inside;
	};
	for (int j = 0; j <= STEPS; ++j)
		for (int i = 0; i <= STEPS; ++i)
		{
			const float fx = float(i) / STEPS;
			const float fy = float(j) / STEPS;
			// Half a grid step, in the 0 to 1 range of fx and fy.
			const float d = 0.5f / STEPS;
			SBuildVertex vertex;
			vertex.position = CVec3(2 * fx, 2 * fy, heightAt(fx, fy));
			// The normal of the surface from its slopes either side.
			const float dzx = (heightAt(std::min(fx + d, 1.0f), fy) - heightAt(std::max(fx - d, 0.0f), fy)) / (2 * (std::min(fx + d, 1.0f) - std::max(fx - d, 0.0f)));
			const float dzy = (heightAt(fx, std::min(fy + d, 1.0f)) - heightAt(fx, std::max(fy - d, 0.0f))) / (2 * (std::min(fy + d, 1.0f) - std::max(fy - d, 0.0f)));
			CVec3 normal(-dzx, -dzy, 1);
			Normalize(&normal);
			vertex.normal = normal;
			vertex.u = fx;
			vertex.v = 1 - fy;
			mesh.vertices.push_back(vertex);
		}
	for (int j = 0; j < STEPS; ++j)
		for (int i = 0; i < STEPS; ++i)
		{
			// Rows hold STEPS + 1 = 9 vertices, so a + 9 is the next row and a + 10 the far
			// corner: i = 2, j = 1 gives triangles 11, 12, 21 and 11, 21, 20, both facing up.
			const uint32_t a = uint32_t(j * (STEPS + 1) + i);
			for (uint32_t k : {a, a + 1, a + STEPS + 2, a, a + STEPS + 2, a + STEPS + 1})
				mesh.indices.push_back(k);
		}
	return mesh;
}
} // namespace NModelc
