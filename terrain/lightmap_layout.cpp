/*
 * Turns a mesh into texel rectangles on a page and rebuilds it with a second set of texture
 * coordinates pointing into them. LayoutLightmapQuads feeds each valid triangle to CPairing, which
 * joins triangles across their longest edges, and PackRects then tries CShelfPacker on ever wider
 * pages. BuildLayoutMesh runs that layout, repeating it at lower density until the page fits, and
 * emits four vertices per quad. Quads and rectangles stay parallel arrays throughout: entry k of
 * one belongs to entry k of the other.
 */
#include "terrain/lightmap_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "console/console_stream.h"

namespace NLightmap
{
namespace
{
// A quad while the triangles are paired.
struct SWorkQuad
{
	int32_t firstCorner = 0;
	int32_t longEnd = 0;
	int32_t shortEnd = 0;
	int32_t secondCorner = -1;
	uint8_t firstFlag = 0;
	uint8_t secondFlag = 0;
	uint8_t firstCode = 0;
	uint8_t secondCode = 0;
	int16_t width = 0;
	int16_t height = 0;
};

using TQuadKey = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// 2, 3, 4, 6, 8, 12, 16, 24, ...: the smallest value of the sequence not below v.
int32_t RaiseToTexelStep(int32_t v)
{
	// Powers of two grow by a half and the values between them by a third, so 5 walks 2, 3, 4, 6
	// and gives 6.
	int32_t step = 2;
	while (step < v)
		step = (step & (step - 1)) == 0 ? step / 2 * 3 : step / 3 * 4;
	return step;
}

int32_t TexelsOf(float length, float density)
{
	const float texels = std::round(length * density);
	// The cap comes before the cast because converting a float beyond the int32_t range is
	// undefined. The step above 1000000000 is 2^30, which still fits.
	const int32_t whole = texels > 1e9f ? 1000000000 : int32_t(texels);
	return RaiseToTexelStep(std::max(whole, 2));
}

// Pairs triangles in one pass: each either completes a quad waiting for its key or starts a new
// quad and waits itself. The result therefore depends on triangle order. The mesh is held by
// reference and must outlive the pairing.
class CPairing
{
public:
	CPairing(const CMeshData &mesh, float density, int32_t limit) : mesh(mesh), density(density), limit(limit) {}

	void AddTriangle(const STriangle &triangle)
	{
		// Finds the corner opposite the longest edge, using squared lengths since only their order
		// matters. The other two corners are passed on in cyclic order, which keeps the winding:
		// corner b gives (b, c, a).
		const int32_t a = triangle.i1, b = triangle.i2, c = triangle.i3;
		const float lab = Length2(At(b) - At(a));
		const float lbc = Length2(At(c) - At(b));
		const float lac = Length2(At(c) - At(a));
		int32_t corner;
		if (lac > lbc)
			corner = lac > lab ? b : c;
		else
			corner = lab > lbc ? c : a;
		if (corner == a)
			Place(a, b, c, 1);
		else if (corner == b)
			Place(b, c, a, 2);
		else
			Place(c, a, b, 3);
	}
	std::vector<SWorkQuad> quads;

private:
	const CVec3 &At(int32_t i) const { return mesh.vertices[size_t(i)].position; }

	void Place(int32_t corner, int32_t p, int32_t q, uint8_t code)
	{
		float l1 = Length(At(p) - At(corner));
		float l2 = Length(At(q) - At(corner));
		// The flag records that p and q stand in reverse of the triangle's winding, so the right
		// facing can be rebuilt when the mesh is emitted.
		uint8_t flag = 0;
		if (l2 > l1)
		{
			std::swap(p, q);
			std::swap(l1, l2);
			flag = 1;
		}
		int32_t width = TexelsOf(l1, density);
		int32_t height = TexelsOf(l2, density);
		width = std::min(width, limit);
		// Height is brought down to width, so the limit holds for both sides and no quad is taller
		// than wide. With equal sides the legs can't be told apart by length, so the ends are
		// ordered by index; both triangles of a square then make the same key.
		if (width <= height)
		{
			height = width;
			if (p > q)
			{
				std::swap(p, q);
				flag ^= 1;
			}
		}
		// In a rectangle the opposite triangle's long leg ends where this one's short leg ends, so
		// its key has the ends exchanged. Quads wait under that exchanged key. Legs of 4 and 2.4
		// units at density 2 give 8 and 5 texels, raised to 8 x 6, and only a triangle with the
		// same rounded sizes matches.
		const auto found = waiting.find(TQuadKey(p, q, width, height));
		if (found != waiting.end())
		{
			SWorkQuad &quad = quads[size_t(found->second)];
			quad.secondCorner = corner;
			quad.secondCode = code;
			// The flag must refer to the quad's own longEnd and shortEnd. When this triangle has
			// them the other way round, its flag is inverted.
			quad.secondFlag = quad.longEnd == p ? flag : uint8_t(flag ^ 1);
			// Removing the key limits a quad to two triangles; a third on the same edge starts
			// another quad.
			waiting.erase(found);
			return;
		}
		SWorkQuad quad;
		quad.firstCorner = corner;
		quad.longEnd = p;
		quad.shortEnd = q;
		quad.firstFlag = flag;
		quad.firstCode = code;
		quad.width = int16_t(width);
		quad.height = int16_t(height);
		// The key a matching triangle across the shared long edge makes.
		waiting[width == height ? TQuadKey(p, q, width, height) : TQuadKey(q, p, width, height)] = int32_t(quads.size());
		quads.push_back(quad);
	}

	const CMeshData &mesh;
	float density;
	int32_t limit;
	std::map<TQuadKey, int32_t> waiting;
};

// The shelf packer of one page width.
class CShelfPacker
{
public:
	CShelfPacker(nstl::vector<SLayoutRect> *rects, const std::vector<int32_t> &order, int32_t width)
		: rects(*rects), order(order), pageWidth(width), placed(order.size(), false)
	{
	}

	// Stacks shelves from y = 0; answers the height of the stack.
	int32_t Pack()
	{
		int32_t y = 0;
		for (size_t i = 0; i < order.size(); ++i)
		{
			if (placed[size_t(order[i])])
				continue;
			// The order is by falling height, so the first unplaced rectangle is the tallest left
			// and sets the shelf height. PackRects makes the page at least as wide as the widest
			// rectangle, so this shelf does open and the loop advances.
			const int32_t height = rects[size_t(order[i])].height;
			OpenShelf(0, y, height, i);
			y += height;
		}
		return y;
	}
	// Gives every placed rectangle its place on its shelf.
	void Place()
	{
		for (const SShelf &shelf : shelves)
		{
			int32_t x = shelf.x;
			for (int32_t index : shelf.members)
			{
				SLayoutRect &rect = rects[size_t(index)];
				rect.x = int16_t(x);
				rect.y = int16_t(shelf.y);
				// Shorter members are stretched to the shelf's height. This overwrites the sizes
				// Pack reads, so Place may run only once a page width has been accepted.
				rect.height = int16_t(shelf.height);
				x += rect.width;
			}
		}
	}

private:
	struct SShelf
	{
		int32_t x = 0;
		int32_t y = 0;
		int32_t height = 0;
		std::vector<int32_t> members;
	};

	bool OpenShelf(int32_t x, int32_t y, int32_t limit, size_t from)
	{
		for (size_t i = from; i < order.size(); ++i)
		{
			const int32_t index = order[i];
			if (placed[size_t(index)])
				continue;
			const int32_t h = rects[size_t(index)].height;
			if (h > limit)
				continue;
			// Heights only fall from here on, so the rest would waste at least half the strip. A
			// strip of 8 takes heights 5 to 8 and leaves 4 and below to a strip of half the
			// height.
			if (2 * h <= limit)
				return false;
			if (x + rects[size_t(index)].width > pageWidth)
				continue;
			shelves.push_back(SShelf{x, y, h, {index}});
			placed[size_t(index)] = true;
			FillShelf(shelves.size() - 1, x + rects[size_t(index)].width, i + 1);
			return true;
		}
		return false;
	}

	// Fills a shelf rightwards from xr, then divides what is left of its width among lower
	// shelves, recursing through OpenShelf. It takes an index and copies height and top because
	// the recursion appends to shelves, which can move the elements.
	void FillShelf(size_t shelfIndex, int32_t xr, size_t from)
	{
		const int32_t height = shelves[shelfIndex].height;
		const int32_t top = shelves[shelfIndex].y;
		for (size_t i = from; i < order.size(); ++i)
		{
			const int32_t index = order[i];
			if (placed[size_t(index)])
				continue;
			if (2 * rects[size_t(index)].height <= height)
				break;
			if (xr + rects[size_t(index)].width > pageWidth)
				continue;
			shelves[shelfIndex].members.push_back(index);
			placed[size_t(index)] = true;
			xr += rects[size_t(index)].width;
			if (xr == pageWidth)
				return;
		}
		if (height == 1)
			return;
		// The free area right of the shelf's rectangles takes sub-shelves of half, quarter, ... the height.
		int32_t y = top;
		// The strip height halves only when nothing more fits at the current one. A shelf 8 high
		// with 4 free beside it may take one strip of 4, then two of 2.
		for (int32_t d = height / 2; d != 0; d /= 2)
			while (true)
			{
				if (y + d > top + height)
					return;
				if (!OpenShelf(xr, y, d, 0))
					break;
				y += d;
			}
	}

	nstl::vector<SLayoutRect> &rects;
	const std::vector<int32_t> &order;
	int32_t pageWidth;
	std::vector<bool> placed;
	std::vector<SShelf> shelves;
};

void PackRects(SLayout *layout)
{
	nstl::vector<SLayoutRect> &rects = layout->rects;
	if (rects.empty())
	{
		layout->pageWidth = layout->pageHeight = 0;
		return;
	}
	int64_t area = 0;
	int32_t widest = 0;
	for (const SLayoutRect &rect : rects)
	{
		area += int64_t(rect.width) * rect.height;
		widest = std::max<int32_t>(widest, rect.width);
	}
	int32_t b = 0;
	if (area > 1)
	{
		b = 1;
		// Starts from the smallest power of two whose square holds the total area, then widens it
		// for the widest rectangle: an area of 300 starts at 32, since 16 x 16 is only 256.
		while ((int64_t(1) << (2 * b)) < area)
			++b;
	}
	while ((int64_t(1) << b) < widest)
		++b;
	std::vector<int32_t> order(rects.size());
	for (size_t i = 0; i < order.size(); ++i)
		order[i] = int32_t(i);
	// Equal sizes keep their creation order, so the layout depends only on the mesh.
	std::stable_sort(order.begin(), order.end(), [&](int32_t l, int32_t r) {
		if (rects[size_t(l)].height != rects[size_t(r)].height)
			return rects[size_t(l)].height > rects[size_t(r)].height;
		return rects[size_t(l)].width > rects[size_t(r)].width;
	});
	for (int32_t width = int32_t(1) << b;; width *= 2)
	{
		CShelfPacker packer(&rects, order, width);
		const int32_t height = packer.Pack();
		// Accepts the first width at which the stack is no taller than wide. Pack leaves the
		// rectangles untouched, so a rejected width costs nothing but the attempt.
		if (width >= height)
		{
			packer.Place();
			layout->pageWidth = width;
			layout->pageHeight = height;
			return;
		}
	}
}

CVec3 UnitOrUp(const CVec3 &v)
{
	const float length = Length(v);
	return length > 1e-12f ? v * (1.0f / length) : CVec3(0, 0, 1);
}

bool BuildLayoutMesh(CMeshData *output, int32_t *pageWidth, int32_t *pageHeight, const CMeshData &source, float density,
	int32_t limit, int32_t originX, int32_t originY, float margin, bool full, nstl::vector<SQuadPlace> *places)
{
	// Cleared before anything can fail, so a false answer leaves an empty mesh and a page of zero
	// size. The output must be a different object from source, which is read afterwards.
	output->vertices.clear();
	output->triangles.clear();
	output->skinWeights.clear();
	output->secondTexCoords.clear();
	output->keyedArrays.clear();
	*pageWidth = *pageHeight = 0;
	if (places != nullptr)
		places->clear();
	if (limit <= 0 || !(density > 0))
		return false;
	SLayout layout;
	// A page that would reach past the limit is laid out again at half the
	// density; once every quad has its smallest size, halving changes nothing.
	for (int attempt = 0;; ++attempt)
	{
		LayoutLightmapQuads(&layout, source, density, limit);
		if (originX + layout.pageWidth <= limit && originY + layout.pageHeight <= limit)
			break;
		// Checking widths is enough, because pairing makes no height greater than its width.
		bool smallest = true;
		for (const SLayoutRect &rect : layout.rects)
			smallest = smallest && rect.width <= 2;
		if (smallest || attempt > 60)
		{
			GetConsoleOut() << "ERROR: lightmap layout skipped: a mesh of " << int(source.triangles.size())
							<< " triangles does not fit a page of " << limit << " texels" << CConsoleStream::EndLine;
			return false;
		}
		density *= 0.5f;
	}
	// Four vertices a quad must stay within 16-bit indices.
	if (layout.quads.size() * 4 > 65536)
	{
		GetConsoleOut() << "ERROR: lightmap layout skipped: " << int(layout.quads.size()) << " quads are too many for one mesh"
						<< CConsoleStream::EndLine;
		return false;
	}
	const float s = 1.0f / float(limit);
	for (size_t k = 0; k < layout.quads.size(); ++k)
	{
		const SQuadRecord &quad = layout.quads[k];
		const SLayoutRect &rect = layout.rects[k];
		const SMeshVertex &first = source.vertices[quad.firstCorner];
		const SMeshVertex &longEnd = source.vertices[quad.longEnd];
		const SMeshVertex &shortEnd = source.vertices[quad.shortEnd];
		SMeshVertex fourth;
		if (quad.secondCorner != 0xFFFF)
			fourth = source.vertices[quad.secondCorner];
		else
		{
			// A lone triangle is completed to a parallelogram, its texture coordinates too.
			fourth.position = longEnd.position + shortEnd.position - first.position;
			fourth.normal = UnitOrUp(longEnd.normal + shortEnd.normal - first.normal);
			fourth.u = longEnd.u + shortEnd.u - first.u;
			fourth.v = longEnd.v + shortEnd.v - first.v;
		}
		const uint16_t c = uint16_t(4 * k);
		output->vertices.push_back(first);
		output->vertices.push_back(longEnd);
		output->vertices.push_back(shortEnd);
		output->vertices.push_back(fourth);
		if (!source.skinWeights.empty())
		{
			// A completed fourth vertex has no source vertex, so it borrows the skin of the first
			// corner.
			const uint16_t fourthSkin = quad.secondCorner != 0xFFFF ? quad.secondCorner : quad.firstCorner;
			for (uint16_t i : {quad.firstCorner, quad.longEnd, quad.shortEnd, fourthSkin})
				output->skinWeights.push_back(source.skinWeights[i]);
		}
		const float x = float(originX + rect.x);
		const float y = float(originY + rect.y);
		// The margin pulls the coordinates inside the rectangle. With margin 0.5, a quad 8 texels
		// wide at x = 0 spans 0.5 to 7.5, the centres of its edge texels, so bilinear filtering
		// doesn't blend in a neighbouring quad.
		const float left = EncodeLightmapCoord(s * x + s * margin);
		const float right = EncodeLightmapCoord(s * (x + rect.width) - s * margin);
		const float topY = EncodeLightmapCoord(s * y + s * margin);
		const float bottomY = EncodeLightmapCoord(s * (y + rect.height) - s * margin);
		output->secondTexCoords.push_back(CVec2(left, topY));
		output->secondTexCoords.push_back(CVec2(right, topY));
		output->secondTexCoords.push_back(CVec2(left, bottomY));
		output->secondTexCoords.push_back(CVec2(right, bottomY));
		const bool paired = quad.secondCode != 0;
		if (full)
		{
			// Both triangles get the same winding on the page, whatever the source facing was. The
			// places listed are relative to the packed page and leave out originX and originY.
			output->triangles.push_back(STriangle(c, c + 1, c + 2));
			output->triangles.push_back(STriangle(c + 3, c + 2, c + 1));
			if (places != nullptr)
				places->push_back(SQuadPlace{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, paired});
			continue;
		}
		output->triangles.push_back((quad.firstCode & 4) ? STriangle(c, c + 2, c + 1) : STriangle(c, c + 1, c + 2));
		if (paired)
			output->triangles.push_back((quad.secondCode & 4) ? STriangle(c + 3, c + 2, c + 1) : STriangle(c + 3, c + 1, c + 2));
	}
	*pageWidth = layout.pageWidth;
	*pageHeight = layout.pageHeight;
	return true;
}
} // namespace

float EncodeLightmapCoord(float c)
{
	// The cut at 65535 keeps c = 1 within a signed 16-bit value after centring: 0 becomes -16, 0.5
	// becomes 0 and 1 becomes 32767 / 2048.
	const float scaled = std::round(c * 65536.0f);
	const int32_t fixed = int32_t(std::clamp(scaled, -65536.0f, 65535.0f));
	return float(fixed - 32768) * (1.0f / 2048.0f);
}

void LayoutLightmapQuads(SLayout *layout, const CMeshData &mesh, float density, int32_t limit)
{
	layout->quads.clear();
	layout->rects.clear();
	// The limit is raised to at least 2, the smallest texel size. Triangles with an index outside
	// the vertex array are left out, since pairing reads positions unchecked.
	CPairing pairing(mesh, density, std::max(limit, 2));
	for (const STriangle &triangle : mesh.triangles)
		if (triangle.i1 < mesh.vertices.size() && triangle.i2 < mesh.vertices.size() && triangle.i3 < mesh.vertices.size())
			pairing.AddTriangle(triangle);
	for (const SWorkQuad &work : pairing.quads)
	{
		SQuadRecord quad;
		quad.firstCorner = uint16_t(work.firstCorner);
		quad.longEnd = uint16_t(work.longEnd);
		quad.shortEnd = uint16_t(work.shortEnd);
		quad.secondCorner = work.secondCorner < 0 ? uint16_t(0xFFFF) : uint16_t(work.secondCorner);
		quad.firstCode = uint8_t(work.firstCode + (work.firstFlag ? 4 : 0));
		quad.secondCode = work.secondCode == 0 ? uint8_t(0) : uint8_t(work.secondCode + (work.secondFlag ? 4 : 0));
		layout->quads.push_back(quad);
		layout->rects.push_back(SLayoutRect{0, 0, work.width, work.height});
	}
	PackRects(layout);
}

bool BuildLightmapLayoutMesh(CMeshData *output, int32_t *pageWidth, int32_t *pageHeight, const CMeshData &source, float density,
	int32_t limit, int32_t originX, int32_t originY)
{
	return BuildLayoutMesh(output, pageWidth, pageHeight, source, density, limit, originX, originY, 0.5f, false, nullptr);
}

bool BuildLightmapLayoutMeshFull(CMeshData *output, int32_t *pageWidth, int32_t *pageHeight, const CMeshData &source,
	float density, int32_t limit, int32_t originX, int32_t originY, nstl::vector<SQuadPlace> *places)
{
	return BuildLayoutMesh(output, pageWidth, pageHeight, source, density, limit, originX, originY, 0.45f, true, places);
}

void UnpackObjectInfo(CMeshData *mesh, const NGScene::CObjectInfo &info)
{
	mesh->vertices.clear();
	mesh->skinWeights.clear();
	mesh->secondTexCoords.clear();
	mesh->keyedArrays.clear();
	mesh->triangles = info.triangles;
	for (size_t i = 0; i < info.packedVertices.size(); ++i)
	{
		const SPackedVertex &packed = info.packedVertices[i];
		// Several packed vertices can share one position and thus its skin. A vertex without a map
		// entry uses position 0, and an index past the positions gives the origin.
		const size_t position = i < info.positionMap.size() ? info.positionMap[i] : 0;
		SMeshVertex vertex;
		vertex.position = position < info.positions.size() ? info.positions[position] : CVec3(0, 0, 0);
		vertex.normal = packed.normal;
		vertex.u = float(packed.u) * (1.0f / 2048.0f);
		vertex.v = float(packed.v) * (1.0f / 2048.0f);
		mesh->vertices.push_back(vertex);
		// Weights are added for every vertex or for none, so skinWeights is either empty or
		// parallel to vertices, as BuildLayoutMesh expects.
		if (!info.skins.empty())
		{
			SSkinWeights skin;
			if (position < info.skins.size())
			{
				std::copy(info.skins[position].weights, info.skins[position].weights + 4, skin.weights);
				std::copy(info.skins[position].bones, info.skins[position].bones + 4, skin.bones);
			}
			mesh->skinWeights.push_back(skin);
		}
	}
}
} // namespace NLightmap
