/*
 * Finds which parts can be seen from a point by drawing depth in software and testing bounding
 * spheres against a pyramid of it. Depth is a scaled 1/w in 16 bits, so a larger value is nearer.
 * For each of six directions the query clears the finest level to the range, draws the hiding
 * parts while counting the pixels each one owns, and then builds the coarser levels. Hiding parts
 * are judged by their pixels, the others by their spheres. The levels must be built after the
 * drawing, and the counts are read back in the order the drawing sorted the groups.
 */
#include "scene/decals/hz_buffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace NGScene
{
namespace
{
constexpr int32_t MAX_VALUE = 0xFFFF;
constexpr float NEAR_W = 0.01f;
constexpr int32_t QUERY_SIZE = 128;
constexpr float QUERY_DEPTH_SCALE = 10000.0f;

// Rounding to nearest, halves to even, as the processor's default mode;
// values out of range (damaged geometry) stop at the int32 limits, NaN gives 0.
int32_t Round(float value)
{
	if (!(std::fabs(value) < 2.0e9f))
		return value > 0 ? INT32_MAX : (value < 0 ? INT32_MIN : 0);
	return static_cast<int32_t>(std::lrint(value));
}

CVec4 Row(const SHMatrix &m, int r) { return CVec4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }

float DotRow(const SHMatrix &m, int r, const CVec3 &p) { return m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3]; }

// An edge of a triangle being filled: the rows it spans and its x by row.
struct SEdge
{
	int32_t firstRow = 0;
	int32_t endRow = 0;
	float dxdy = 0;
	float x0 = 0;
	float XAt(float y) const { return x0 + dxdy * y; }
};

// Needs lo.y below hi.y, which holds because callers pass only ends that round to different rows.
// An edge from y = 2.3 to 5.6 covers rows 2 to 5, those whose centres (2.5 to 5.5) lie between its
// ends.
SEdge MakeEdge(const SHZVertex &lo, const SHZVertex &hi)
{
	SEdge edge;
	edge.firstRow = Round(lo.y);
	edge.endRow = Round(hi.y);
	edge.dxdy = (hi.x - lo.x) / (hi.y - lo.y);
	edge.x0 = lo.x - lo.y * edge.dxdy;
	return edge;
}

// Interpolates before the division by w, where the edge is still straight and an end behind the
// eye still has usable values. One end must be behind NEAR_W and the other not, so the divisor is
// never zero.
SHZVertex CutAtNear(const SHZVertex &a, const SHZVertex &b)
{
	const float t = (NEAR_W - a.w) / (b.w - a.w);
	SHZVertex r;
	r.xw = a.xw + (b.xw - a.xw) * t;
	r.yw = a.yw + (b.yw - a.yw) * t;
	r.w = NEAR_W;
	r.rw = 1.0f / r.w;
	r.x = r.xw * r.rw;
	r.y = r.yw * r.rw;
	return r;
}

int Bit(const uint32_t set[8], int i) { return (set[i >> 5] >> (i & 31)) & 1; }
} // namespace

////////////////////////////////////////////////////////////////////////////////
void SHZLevel::Resize(int32_t w, int32_t h)
{
	// A level that already has this size keeps its old values; only a real resize zeroes them.
	if (w == width && h == height && !values.empty())
		return;
	width = w;
	height = h;
	values.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
	rows.resize(static_cast<size_t>(h));
	for (int32_t r = 0; r < h; ++r)
		rows[r] = values.data() + static_cast<size_t>(r) * static_cast<size_t>(w);
}

////////////////////////////////////////////////////////////////////////////////
void CHZBuffer::RebuildRows()
{
	// The row pointers aim into each level's own value storage, so they have to be derived again
	// whenever that storage has been replaced.
	for (SHZLevel &level : levels)
	{
		level.rows.resize(static_cast<size_t>(level.height));
		for (int32_t r = 0; r < level.height; ++r)
			level.rows[r] = level.values.data() + static_cast<size_t>(r) * static_cast<size_t>(level.width);
	}
}

void CHZBuffer::Setup(int32_t width, int32_t height, float scale)
{
	depthScale = scale;
	width = std::max(width, 1);
	height = std::max(height, 1);
	int n = 0;
	// Halves until the longer side is at most 4: 128 gives n = 5 and six levels, 128 down to 4.
	// Sizes round up, so a width of 5 becomes 3 and its last column is still covered.
	while ((std::max(width, height) >> n) > 4)
		++n;
	levels.resize(static_cast<size_t>(n + 1));
	for (int k = 0; k <= n; ++k)
		levels[k].Resize((width + (1 << k) - 1) >> k, (height + (1 << k) - 1) >> k);
}

void CHZBuffer::BuildLevels()
{
	// Each level reads the one before it, so they are built from fine to coarse.
	for (size_t k = 1; k < levels.size(); ++k)
	{
		const SHZLevel &p = levels[k - 1];
		SHZLevel &l = levels[k];
		const int32_t cw = std::min(l.width, p.width / 2);
		const int32_t ch = std::min(l.height, p.height / 2);
		// The farthest (smallest) of each 2 x 2 block.
		for (int32_t r = 0; r < ch; ++r)
		{
			const uint16_t *a = p.Row(2 * r);
			const uint16_t *b = p.Row(2 * r + 1);
			uint16_t *out = l.Row(r);
			for (int32_t c = 0; c < cw; ++c)
				out[c] = std::min(std::min(a[2 * c], a[2 * c + 1]), std::min(b[2 * c], b[2 * c + 1]));
		}
		// An odd last row (or column) of the finer level keeps its own pairs.
		const bool oddRows = 2 * ch < p.height;
		// With 5 finer rows ch is 2, and coarse row 2 takes its minimum from finer row 4 alone, as
		// there is no row 5 to read.
		for (int32_t r = ch; r < l.height; ++r)
		{
			uint16_t *out = l.Row(r);
			for (int32_t c = 0; c < cw; ++c)
				out[c] = oddRows ? std::min(p.Row(2 * r)[2 * c], p.Row(2 * r)[2 * c + 1]) : static_cast<uint16_t>(MAX_VALUE);
		}
		const bool oddColumns = 2 * cw < p.width;
		for (int32_t r = 0; r < ch; ++r)
		{
			uint16_t *out = l.Row(r);
			for (int32_t c = cw; c < l.width; ++c)
				out[c] = oddColumns ? std::min(p.Row(2 * r)[2 * c], p.Row(2 * r + 1)[2 * c]) : static_cast<uint16_t>(MAX_VALUE);
		}
		// The corner of an odd row and an odd column keeps its one value (it
		// covers something; the nearest value there would hide it).
		for (int32_t r = ch; r < l.height; ++r)
			for (int32_t c = cw; c < l.width; ++c)
				l.Row(r)[c] = (oddRows && oddColumns && r == ch && c == cw) ? p.Row(2 * r)[2 * c] : static_cast<uint16_t>(MAX_VALUE);
	}
}

// Takes a rectangle in -1..1 screen units and the depth value of its nearest point. It is visible
// as soon as one covered cell stores something farther (smaller); an equal value hides it. A
// rectangle wholly off the screen covers no cells and is not visible.
bool CHZBuffer::IsRectVisible(const CVec4 &rect, uint32_t value) const
{
	if (levels.empty())
		return true;
	const SHZLevel &base = levels[0];
	const float w = static_cast<float>(base.width), h = static_cast<float>(base.height);
	const int32_t px0 = Round((rect.x + 1) * w * 0.5f - 0.5f);
	const int32_t px1 = Round((rect.z + 1) * w * 0.5f - 0.5f);
	const int32_t py0 = Round((rect.y + 1) * h * 0.5f - 0.5f);
	const int32_t py1 = Round((rect.w + 1) * h * 0.5f - 0.5f);
	const int32_t f = std::max(px1 - px0, py1 - py0);
	int k = 0;
	// Picks the level where the rectangle spans only a few cells: an extent of 12 pixels gives 12
	// >> 2 = 3, so level 2. The coarser cells hold the farthest depth of their block, so the
	// choice can only err towards visible.
	if (f > 3)
	{
		k = 1;
		while ((f >> k) > 3 && k < static_cast<int>(levels.size()) - 1)
			++k;
	}
	k = std::min(k, static_cast<int>(levels.size()) - 1);
	const SHZLevel &level = levels[k];
	const int32_t c0 = std::max(px0 >> k, 0), c1 = std::min(px1 >> k, level.width - 1);
	const int32_t r0 = std::max(py0 >> k, 0), r1 = std::min(py1 >> k, level.height - 1);
	for (int32_t r = r0; r <= r1; ++r)
	{
		const uint16_t *row = level.Row(r);
		for (int32_t c = c0; c <= c1; ++c)
			if (row[c] < value)
				return true;
	}
	return false;
}

bool CHZBuffer::IsVisible(const CVec4 &sphere, const CTransformStack &stack) const
{
	const CVec3 centre(sphere.x, sphere.y, sphere.z);
	CVec4 rect;
	if (!stack.GetSphereScreenRect(&rect, centre, sphere.w))
		return false;
	const float w = DotRow(stack.Get(), 3, centre);
	// The sphere reaches behind the eye plane, so it has no usable nearest depth and counts as
	// visible.
	if (w < sphere.w)
		return true;
	const float value = depthScale / (w - sphere.w);
	// Written as a negation so that infinity, from w equal to the radius, and NaN also count as
	// visible.
	if (!(value <= static_cast<float>(MAX_VALUE)))
		return true;
	return IsRectVisible(rect, static_cast<uint32_t>(value));
}

////////////////////////////////////////////////////////////////////////////////
SHZRaster::SHZRaster(int32_t w, int32_t h, float scale) : depthScale(scale), buffer(new CHZBuffer)
{
	buffer->Setup(w, h, scale);
	SHZLevel &level0 = buffer->GetLevel(0);
	// Read back from the level because Setup raises sizes below 1. The raw depth and owner
	// pointers stay good only while neither level is resized.
	width = level0.width;
	height = level0.height;
	ownerLevel.Resize(width, height);
	depth = level0.values.data();
	owners = ownerLevel.values.data();
}

void SHZRaster::ClearToRange(const CTransformStack &stack, float range)
{
	(void)stack;
	std::fill(ownerLevel.values.begin(), ownerLevel.values.end(), 0);
	const float fw = static_cast<float>(width), fh = static_cast<float>(height);
	for (int32_t i = 0; i < height; ++i)
	{
		const float y = (static_cast<float>(i) + 0.5f - fh * 0.5f) * (2.0f / fh);
		uint16_t *row = depth + static_cast<size_t>(i) * static_cast<size_t>(width);
		for (int32_t j = 0; j < width; ++j)
		{
			const float x = (static_cast<float>(j) + 0.5f - fw * 0.5f) * (2.0f / fw);
			// The ray through a pixel is (x, y, 1) in a 90 degree view, so a point at distance
			// range on it has w = range / sqrt(1 + x * x + y * y). With scale 10000 and range 100
			// the centre starts at 100 and the corners at 172. Occluders beyond the range
			// therefore win no pixels.
			const float value = depthScale * std::sqrt(1 + x * x + y * y) / range;
			row[j] = static_cast<uint16_t>(value >= static_cast<float>(MAX_VALUE) ? MAX_VALUE : std::max(Round(value), 0));
		}
	}
}

SHMatrix SHZRaster::MakeScreenMatrix(const CTransformStack &stack) const
{
	SHMatrix m = stack.Get();
	for (int c = 0; c < 4; ++c)
	{
		// Folds the move from -1..1 to pixels into the matrix: after the division by w, -1 lands
		// on 0 and 1 on the full width.
		m.m[0][c] = (m.m[0][c] * 0.5f + m.m[3][c] * 0.5f) * static_cast<float>(width);
		m.m[1][c] = (m.m[1][c] * 0.5f + m.m[3][c] * 0.5f) * static_cast<float>(height);
	}
	return m;
}

SHZVertex SHZRaster::Project(const SHMatrix &screen, const CVec3 &p) const
{
	SHZVertex v;
	v.xw = DotRow(screen, 0, p);
	v.yw = DotRow(screen, 1, p);
	v.w = DotRow(screen, 3, p);
	// A vertex nearer than NEAR_W keeps rw, x and y unset; DrawTriangle must cut its edges before
	// they are filled.
	if (v.w >= NEAR_W)
	{
		v.rw = 1.0f / v.w;
		v.x = v.xw * v.rw;
		v.y = v.yw * v.rw;
	}
	return v;
}

void SHZRaster::DrawOccluders(const CTransformStack &stack, std::vector<SHZGroupEntry> &entries, IHZSource &source)
{
	const SHMatrix screen = MakeScreenMatrix(stack);
	const CVec4 view = Row(stack.Get(), 3);
	// The row's constant term is left out because it is the same for every entry and can't change
	// the order.
	auto distance = [&](const SHZGroupEntry &e) { return view.x * e.boundCentre.x + view.y * e.boundCentre.y + view.z * e.boundCentre.z; };
	// Larger group words first, then front to back, so later occluders rarely win pixels.
	std::stable_sort(entries.begin(), entries.end(), [&](const SHZGroupEntry &a, const SHZGroupEntry &b) {
		if (a.groupWord != b.groupWord)
			return a.groupWord > b.groupWord;
		return distance(a) < distance(b);
	});
	size_t total = 0;
	for (const SHZGroupEntry &entry : entries)
		total += entry.elements.size();
	// Slot 0 stands for the cleared background and the elements start at 1.
	pixelCounts.assign(total + 1, 0);
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	std::vector<SHZVertex> projected;
	currentOccluder = 0;
	for (const SHZGroupEntry &entry : entries)
		for (size_t i = 0; i < entry.elements.size(); ++i)
		{
			// Counts skipped elements too, so a number depends only on the place in the sorted
			// entries. FindPartsVisibleFromPoint repeats this count to find an element's pixels.
			++currentOccluder;
			if (i >= 256 || !Bit(entry.selected, static_cast<int>(i)) || !Bit(entry.hides, static_cast<int>(i)) || !IsValid(entry.elements[i]))
				continue;
			positions.clear();
			triangles.clear();
			if (!source.GetWorldGeometry(entry.elements[i].GetPtr(), &positions, &triangles))
				continue;
			projected.resize(positions.size());
			for (size_t p = 0; p < positions.size(); ++p)
				projected[p] = Project(screen, positions[p]);
			for (size_t t = 0; t + 2 < triangles.size(); t += 3)
			{
				// A triangle naming a position that does not exist is dropped; the rest of the
				// part is still drawn.
				if (triangles[t] >= projected.size() || triangles[t + 1] >= projected.size() || triangles[t + 2] >= projected.size())
					continue;
				DrawTriangle(projected[triangles[t]], projected[triangles[t + 1]], projected[triangles[t + 2]]);
			}
		}
}

void SHZRaster::DrawTriangle(const SHZVertex &a, const SHZVertex &b, const SHZVertex &c)
{
	const SHZVertex v[3] = {a, b, c};
	const bool behind[3] = {a.w < NEAR_W, b.w < NEAR_W, c.w < NEAR_W};
	const int count = behind[0] + behind[1] + behind[2];
	if (count == 0)
	{
		FillTriangle(a, b, c);
		return;
	}
	if (count == 3)
		return;
	// The odd vertex first, the others following in the same cyclic order.
	int k = 0;
	// With one vertex behind, the odd one is that vertex; with two behind, it is the one in front.
	// If only b is behind, k is 1 and the order becomes b, c, a.
	for (int i = 0; i < 3; ++i)
		if (behind[i] == (count == 1))
			k = i;
	const SHZVertex &v0 = v[k], &v1 = v[(k + 1) % 3], &v2 = v[(k + 2) % 3];
	const SHZVertex p01 = CutAtNear(v0, v1), p20 = CutAtNear(v2, v0);
	if (count == 1)
	{
		// Cutting off one corner leaves a four-sided shape, drawn as two triangles that share the
		// edge from p01 to v2. Both keep the winding, which FillTriangle depends on.
		FillTriangle(p01, v1, v2);
		FillTriangle(p01, v2, p20);
	}
	else
		FillTriangle(v0, p01, p20);
}

void SHZRaster::FillTriangle(const SHZVertex &a, const SHZVertex &b, const SHZVertex &c)
{
	const int32_t ya = Round(a.y), yb = Round(b.y), yc = Round(c.y);
	if (ya == yb && yb == yc)
		return;
	const float d = (c.x - b.x) * (a.y - c.y) - (a.x - c.x) * (c.y - b.y);
	if (d == 0 || !std::isfinite(d))
		return;
	// 1/w as a plane over the screen.
	const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
	const float det = e1x * e2y - e2x * e1y;
	if (det == 0)
		return;
	// Solves the plane through the three rw values for its change per pixel in x and y. 1/w is
	// linear over the screen, while w itself is not.
	const float gx = ((b.rw - a.rw) * e2y - (c.rw - a.rw) * e1y) / det;
	const float gy = ((c.rw - a.rw) * e1x - (b.rw - a.rw) * e2x) / det;

	SEdge rising[3], falling[3];
	int risingCount = 0, fallingCount = 0;
	const SHZVertex *order[3] = {&a, &b, &c};
	const int32_t rows[3] = {ya, yb, yc};
	for (int i = 0; i < 3; ++i)
	{
		const SHZVertex &p = *order[i], &q = *order[(i + 1) % 3];
		const int32_t rp = rows[i], rq = rows[(i + 1) % 3];
		if (rq > rp)
			rising[risingCount++] = MakeEdge(p, q);
		else if (rq < rp)
			falling[fallingCount++] = MakeEdge(q, p);
	}
	const SEdge *single = nullptr;
	SEdge *pair = nullptr;
	int pairCount = 0;
	bool swapped = false;
	// One side of the triangle is a single edge and the other has one or two, which meet at the
	// middle vertex. A horizontal edge is in neither list.
	if (risingCount == 1)
	{
		single = &rising[0];
		pair = falling;
		pairCount = fallingCount;
	}
	else if (fallingCount == 1)
	{
		single = &falling[0];
		pair = rising;
		pairCount = risingCount;
		swapped = true;
	}
	else
		return;
	if (pairCount == 0)
		return;
	if (pairCount == 2 && pair[1].firstRow < pair[0].firstRow)
		std::swap(pair[0], pair[1]);

	// A whole number of depth units per pixel. Each row starts afresh from the plane, so the
	// rounding does not build up from row to row; 64 bits keep the running sum from overflowing.
	const int64_t step = Round(depthScale * gx);
	const int32_t lastRow = std::min(single->endRow, height);
	int current = 0;
	for (int32_t row = std::max(single->firstRow, 0); row < lastRow; ++row)
	{
		// Moves on to the second edge of the pair once the row passes the middle vertex.
		while (current + 1 < pairCount && row >= pair[current].endRow)
			++current;
		const float yc2 = static_cast<float>(row) + 0.5f;
		const int32_t x1 = Round(pair[current].XAt(yc2));
		const int32_t x2 = Round(single->XAt(yc2));
		int32_t first, end;
		// Only spans with the falling edge on the left and the rising edge on the right are
		// filled, so a triangle of the opposite winding draws nothing.
		if (x1 < x2 && !swapped)
		{
			first = x1;
			end = x2;
		}
		else if (x1 > x2 && swapped)
		{
			first = x2;
			end = x1;
		}
		else
			continue;
		first = std::max(first, 0);
		end = std::min(end, width);
		if (first >= end)
			continue;
		// Taken at the centre of the first pixel left after clipping, so a span that starts off
		// the screen still has the right depth.
		const float rw = a.rw + gx * (static_cast<float>(first) + 0.5f - a.x) + gy * (yc2 - a.y);
		int64_t value = Round(depthScale * rw);
		uint16_t *depthRow = depth + static_cast<size_t>(row) * static_cast<size_t>(width);
		uint16_t *ownerRow = owners + static_cast<size_t>(row) * static_cast<size_t>(width);
		for (int32_t x = first; x < end; ++x, value += step)
		{
			// A tie keeps the earlier occluder, except above the limit, where stored depths can no
			// longer be compared and the latest one wins.
			if (value > MAX_VALUE || value > depthRow[x])
			{
				depthRow[x] = static_cast<uint16_t>(std::min<int64_t>(value, MAX_VALUE));
				// The pixel moves from its former owner to this one, so after drawing each count
				// is the number of pixels that element still shows.
				--pixelCounts[ownerRow[x]];
				++pixelCounts[currentOccluder];
				ownerRow[x] = static_cast<uint16_t>(currentOccluder);
			}
		}
	}
}

////////////////////////////////////////////////////////////////////////////////
void FindPartsVisibleFromPoint(IHZSource &source, const CVec3 &point, float range, std::vector<SHZGroupEntry> *output, int32_t kind,
	uint16_t any, uint16_t all)
{
	// Six square 90 degree views along the axes together cover every direction around the point.
	static const CVec3 DIRECTIONS[6] = {CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 1), CVec3(-1, 0, 0), CVec3(0, -1, 0), CVec3(0, 0, -1)};
	SHZRaster raster(QUERY_SIZE, QUERY_SIZE, QUERY_DEPTH_SCALE);
	std::unordered_map<const CObjectBase *, size_t> outputIndex;
	// Groups already in the output are extended, not added twice, so selections gather over the
	// six directions and over repeated calls.
	for (size_t i = 0; i < output->size(); ++i)
		outputIndex[(*output)[i].combined.GetPtr()] = i;
	for (const CVec3 &direction : DIRECTIONS)
	{
		SHMatrix camera;
		MakeMatrixLookDir(&camera, point, direction);
		CTransformStack stack;
		stack.SetPerspectiveForScreen(CVec2(static_cast<float>(QUERY_SIZE), static_cast<float>(QUERY_SIZE)), 90.0f, 0.1f, range, CVec2(0, 0));
		stack.SetCamera(camera);
		stack.BuildClipPlanes();
		std::vector<SHZGroupEntry> entries;
		source.CollectGroups(stack, &entries, kind, any, all);
		raster.ClearToRange(stack, range);
		raster.DrawOccluders(stack, entries, source);
		raster.buffer->BuildLevels();
		int32_t number = 0;
		for (const SHZGroupEntry &entry : entries)
		{
			auto found = outputIndex.find(entry.combined.GetPtr());
			size_t index;
			if (found == outputIndex.end())
			{
				// The selection and hiding bits are not copied: those of the entry say what was
				// collected, while the output selects only what was seen.
				SHZGroupEntry copy;
				copy.combined = entry.combined;
				copy.elements = entry.elements;
				copy.spheres = entry.spheres;
				copy.groupWord = entry.groupWord;
				copy.boundCentre = entry.boundCentre;
				index = output->size();
				output->push_back(std::move(copy));
				outputIndex[entry.combined.GetPtr()] = index;
			}
			else
				index = found->second;
			for (size_t i = 0; i < entry.elements.size(); ++i)
			{
				// Must advance before any skip, to stay level with the numbering in DrawOccluders.
				++number;
				if (i >= 256 || !entry.IsSelected(static_cast<int>(i)))
					continue;
				bool seen;
				if (entry.Hides(static_cast<int>(i)))
					seen = raster.pixelCounts[number] > 0;
				else
				{
					const CVec4 &s = i < entry.spheres.size() ? entry.spheres[i] : CVec4(0, 0, 0, 0);
					const float away = Length(CVec3(s.x, s.y, s.z) - point) - s.w;
					// Parts that hide nothing are taken only within half the range, measured to
					// the sphere's near side. With range 100 and radius 2, one centred 51 away
					// passes at 49 and one 53 away fails at 51.
					seen = away < range * 0.5f && raster.buffer->IsVisible(s, stack);
				}
				if (seen)
					(*output)[index].Select(static_cast<int>(i));
			}
		}
	}
}
} // namespace NGScene
