/*
 * Draws textured rectangles, turned spots and outline filters into pixel arrays in system memory,
 * then copies the colour and offset results into texture levels. The scene walks its elements in
 * the order they were added. Rectangles and spots hand their refreshed texture data down through
 * quad, triangle and span to a routine picked by the target's pixel type. The target carries the
 * state between these steps: gradients, source, blend flag and colour are set before a quad and
 * read in its spans. A filter works on whatever the earlier elements have left in the colour
 * target.
 */
#include "scene2d/sw_2d_scene.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "gfx/texture.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0xF3005172, NGScene::CSW2DScene)
REGISTER_CLASS(0xF3005171, NGScene::CSWRects)
REGISTER_CLASS(0xF3005173, NGScene::CSWSpot)
REGISTER_CLASS(0x20146400, NGScene::C2DPostFilter)

namespace NGScene
{
namespace
{
int32_t RoundInt(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

uint32_t Saturate(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// Colour pass: the texel over, copied or modulated into the destination.
struct SColorPixel
{
	static void Draw(const SSWColorTarget &target, uint32_t *dest, const CArray2D<uint32_t> &level, int32_t index, int32_t, int32_t, int32_t,
		int32_t, int32_t)
	{
		const uint32_t texel = level.GetData()[index];
		if (target.blend)
		{
			// Turns the alpha byte into a 0.15 fraction: 255 gives 32767 and 128 gives 16448.
			const int32_t alpha = static_cast<int32_t>((257u * (texel >> 24)) >> 1);
			uint32_t out = 0;
			for (int shift = 0; shift < 32; shift += 8)
			{
				const int32_t t = (texel >> shift) & 255, d = (*dest >> shift) & 255;
				// The texel is added unscaled, so its colour must already be multiplied by its
				// alpha; only the destination is dimmed. With alpha 128 and d = 200, (400 * 16448)
				// >> 16 is 100, so 100 of the 200 remains. With alpha 255 and d = 255, 254 is
				// taken away and 1 remains, which is why the sum needs the clamp.
				out |= Saturate(t + d - ((2 * d * alpha) >> 16)) << shift;
			}
			*dest = out;
		}
		else if (target.color == 0xFFFFFFFFu)
			*dest = texel;
		else
		{
			// Modulating by a white byte is not exact: t = 255 and c = 255 give 254. White
			// therefore has the plain copy above, which keeps texels unchanged.
			uint32_t out = 0;
			for (int shift = 0; shift < 32; shift += 8)
			{
				const uint32_t t = (texel >> shift) & 255, c = (target.color >> shift) & 255;
				out |= Saturate(static_cast<int32_t>(((2 * t) * ((257 * c) >> 1)) >> 16)) << shift;
			}
			*dest = out;
		}
	}
};

// Coverage pass: the least of the destination and 255 - the texel's red byte.
struct SMaskPixel
{
	static void Draw(const SSWMaskTarget &, int32_t *dest, const CArray2D<uint32_t> &level, int32_t index, int32_t, int32_t, int32_t, int32_t,
		int32_t)
	{
		// Red 255 brings the pixel to 0, while red 0 gives 255 and leaves a value of 255 or less
		// alone. A destination of 255 under red 200 becomes 55; since the minimum is kept, the
		// order of elements does not change the result.
		const int32_t cover = 255 - static_cast<int32_t>((level.GetData()[index] >> 16) & 255);
		*dest = std::min(*dest, cover);
	}
};

// Texel index of the 16.16 coordinates in a level of w x h, wrapping around.
inline int32_t TexelIndex(int32_t U, int32_t V, int32_t w, int32_t h)
{
	// The shift rounds down for negative coordinates too, so a point just left of texel 0 falls on
	// -1 and wraps to the last column. The mask does this for powers of two (-1 & 7 is 7);
	// otherwise % keeps the sign, so w is added before the second %: -1 in a width of 6 gives 5.
	// Both sides must be above zero, which the span functions check first.
	int32_t x = U >> 16, y = V >> 16;
	if ((w & (w - 1)) == 0)
		x &= w - 1;
	else
		x = ((x % w) + w) % w;
	if ((h & (h - 1)) == 0)
		y &= h - 1;
	else
		y = ((y % h) + h) % h;
	return y * w + x;
}

// The level a span samples: smaller while the texture steps more than 1.9
// texels per pixel. Scales the coordinates with the level.
template <class TLevel> int32_t ChooseLevel(const nstl::vector<TLevel> &levels, float *u, float *v, float *dudx, float *dvdx)
{
	int32_t level = 0;
	// Only the steps along a row count, not those from row to row. A step of 4 texels halves to 2
	// and then to 1, so level 2 is taken if it exists; otherwise the search ends at the last
	// level. The halving relies on each level having half the sides of the one before.
	while ((std::fabs(*dudx) > 1.9f || std::fabs(*dvdx) > 1.9f) && level + 1 < static_cast<int32_t>(levels.size()))
	{
		++level;
		*u *= 0.5f;
		*v *= 0.5f;
		*dudx *= 0.5f;
		*dvdx *= 0.5f;
	}
	return level;
}

template <class TPixel, class TDraw> void DrawSpan(SSWTarget<TPixel> *target, int32_t row, int32_t a, int32_t b)
{
	// Expects a and b already cut to the target, since the loop writes without any further check.
	CSWTextureData *source = target->source;
	// Evaluates u at the pixel's whole-number position. A rectangle at x = 10 with srcLeft 0,
	// drawn one to one, has u0 = -10 when v plays no part in u, so pixel 10 reads exactly texel 0.
	float u = static_cast<float>(row) * target->dudy + static_cast<float>(a) * target->dudx + target->u0;
	float v = static_cast<float>(row) * target->dvdy + static_cast<float>(a) * target->dvdx + target->v0;
	float dudx = target->dudx, dvdx = target->dvdx;
	const int32_t levelIndex = ChooseLevel(source->levels, &u, &v, &dudx, &dvdx);
	const CArray2D<uint32_t> &level = source->levels[static_cast<size_t>(levelIndex)];
	const int32_t w = level.GetSizeX(), h = level.GetSizeY();
	if (w <= 0 || h <= 0)
		return;
	// Converted only after the level is chosen, because ChooseLevel rescales both the position and
	// the step. An int32 in 16.16 reaches just under 32768 texels either way.
	int32_t U = RoundInt(65536.0f * u), V = RoundInt(65536.0f * v);
	const int32_t dU = RoundInt(65536.0f * dudx), dV = RoundInt(65536.0f * dvdx);
	TPixel *dest = target->pixels[row];
	for (int32_t x = a; x < b; ++x, U += dU, V += dV)
		TDraw::Draw(*target, &dest[x], level, TexelIndex(U, V, w, h), U, V, dU, dV, levelIndex);
}

// The offset pass samples the offset levels; with the blend flag (spots) it
// mixes by the alpha of the 32-bit level and reads the offset one step on.
void DrawOffsetSpan(SSWOffsetTarget *target, int32_t row, int32_t a, int32_t b)
{
	CSWTextureData *source = target->source;
	// Must come before offsetLevels is read: the list is filled on demand and may still be empty.
	// Afterwards it is as long as levels, so one index serves both lists.
	source->BuildOffsetLevels();
	float u = static_cast<float>(row) * target->dudy + static_cast<float>(a) * target->dudx + target->u0;
	float v = static_cast<float>(row) * target->dvdy + static_cast<float>(a) * target->dvdx + target->v0;
	float dudx = target->dudx, dvdx = target->dvdx;
	const int32_t levelIndex = ChooseLevel(source->offsetLevels, &u, &v, &dudx, &dvdx);
	const CArray2D<TSWOffset> &offsets = source->offsetLevels[static_cast<size_t>(levelIndex)];
	const CArray2D<uint32_t> &colours = source->levels[static_cast<size_t>(levelIndex)];
	const int32_t w = offsets.GetSizeX(), h = offsets.GetSizeY();
	if (w <= 0 || h <= 0)
		return;
	int32_t U = RoundInt(65536.0f * u), V = RoundInt(65536.0f * v);
	const int32_t dU = RoundInt(65536.0f * dudx), dV = RoundInt(65536.0f * dvdx);
	TSWOffset *dest = target->pixels[row];
	for (int32_t x = a; x < b; ++x)
	{
		if (!target->blend)
		{
			dest[x] = offsets.GetData()[TexelIndex(U, V, w, h)];
			U += dU;
			V += dV;
			continue;
		}
		const float alpha = static_cast<float>(colours.GetData()[TexelIndex(U, V, w, h)] >> 24);
		const TSWOffset &next = offsets.GetData()[TexelIndex(U + dU, V + dV, w, h)];
		// The weights are 256ths: alpha 128 mixes half and half, while alpha 255 still leaves
		// 1/256 of the old offset.
		dest[x].first = (dest[x].first * (256.0f - alpha) + next.first * alpha) * 0.00390625f;
		dest[x].second = (dest[x].second * (256.0f - alpha) + next.second * alpha) * 0.00390625f;
		U += 2 * dU;
		V += 2 * dV;
	}
}

// Lets RasteriseTriangle stay one template: the pixel type selects the loop. Colour and coverage
// share DrawSpan, while offsets need their own loop because they read a second list of levels. The
// specialisations must stand before the first use that would instantiate the template.
template <class TPixel> void DrawPassSpan(SSWTarget<TPixel> *target, int32_t row, int32_t a, int32_t b);
template <> void DrawPassSpan(SSWColorTarget *target, int32_t row, int32_t a, int32_t b) { DrawSpan<uint32_t, SColorPixel>(target, row, a, b); }
template <> void DrawPassSpan(SSWMaskTarget *target, int32_t row, int32_t a, int32_t b) { DrawSpan<int32_t, SMaskPixel>(target, row, a, b); }
template <> void DrawPassSpan(SSWOffsetTarget *target, int32_t row, int32_t a, int32_t b) { DrawOffsetSpan(target, row, a, b); }

// Divides by the edge's height, so the caller may ask only for rows that a non-level edge crosses.
float EdgeX(const CVec2 &from, const CVec2 &to, float y) { return from.x + (to.x - from.x) * (y - from.y) / (to.y - from.y); }

// Spans of the triangle's rows at the pixel centres; the target's edges cut them.
template <class TPixel> void RasteriseTriangle(SSWTarget<TPixel> *target, CVec2 p0, CVec2 p1, CVec2 p2)
{
	const float area2 = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
	if (area2 == 0.0f)
		return;
	// Sorts the corners by y, so that p0-p2 is the long edge and the other two meet at p1. Either
	// winding is therefore accepted, and rectangles with a negative side are drawn as well.
	if (p1.y < p0.y)
		std::swap(p0, p1);
	if (p2.y < p0.y)
		std::swap(p0, p2);
	if (p2.y < p1.y)
		std::swap(p1, p2);
	// Rounding y gives the first row whose centre is at or below it: from 1.4 to 3.6 the bounds
	// are 1 and 4, which is rows 1, 2 and 3 with centres 1.5 to 3.5. A triangle whose corners all
	// round to one row covers no centre.
	const int32_t r0 = RoundInt(p0.y), r1 = RoundInt(p1.y), r2 = RoundInt(p2.y);
	if (r0 == r1 && r1 == r2)
		return;
	const int32_t first = std::max(r0, target->top), last = std::min(r2, target->bottom);
	for (int32_t row = first; row < last; ++row)
	{
		const float y = static_cast<float>(row) + 0.5f;
		const float longX = EdgeX(p0, p2, y);
		// A row below r1 implies that p1 lies under p0, and a row from r1 up to r2 that p2 lies
		// under p1, so neither division in EdgeX is by zero.
		const float shortX = row < r1 ? EdgeX(p0, p1, y) : EdgeX(p1, p2, y);
		// Spans are half open, and both triangles of a quad walk their shared diagonal from the
		// upper to the lower end, which gives both the same x. Its pixels thus belong to one
		// triangle only; drawn twice, a spot would blend twice there.
		int32_t a = RoundInt(longX), b = RoundInt(shortX);
		if (a > b)
			std::swap(a, b);
		// The cut comes after the swap. DrawSpan computes its start from a, so cutting the left
		// side does not shift the texture.
		a = std::max(a, target->left);
		b = std::min(b, target->right);
		if (a < b)
			DrawPassSpan(target, row, a, b);
	}
}

// The affine texel coordinates through three corners.
template <class TPixel> bool SetGradients(SSWTarget<TPixel> *target, const CVec2 *p, const CVec2 *t)
{
	const float det = p[0].x * (p[1].y - p[2].y) - p[1].x * (p[0].y - p[2].y) + p[2].x * (p[0].y - p[1].y);
	// A zero determinant has no gradients: such a quad covers no pixel.
	if (det == 0.0f)
		return false;
	// Cramer's rule for value = dx * x + dy * y + c, with the determinant equal to twice the
	// signed area. c is then found by putting corner 0 back in, so it is the value at pixel (0,
	// 0).
	auto solve = [&](float a0, float a1, float a2, float *dx, float *dy, float *c) {
		*dx = (a0 * (p[1].y - p[2].y) - a1 * (p[0].y - p[2].y) + a2 * (p[0].y - p[1].y)) / det;
		*dy = (p[0].x * (a1 - a2) - p[1].x * (a0 - a2) + p[2].x * (a0 - a1)) / det;
		*c = a0 - *dx * p[0].x - *dy * p[0].y;
	};
	// Only three corners are used. The fourth fits because both callers build parallelograms with
	// matching texel corners.
	solve(t[0].x, t[1].x, t[2].x, &target->dudx, &target->dudy, &target->u0);
	solve(t[0].y, t[1].y, t[2].y, &target->dvdx, &target->dvdy, &target->v0);
	return true;
}

// A quad P0..P3 with texels T0..T3 as the triangles (P0, P1, P2) and (P0, P2, P3).
template <class TPixel> void DrawQuad(SSWTarget<TPixel> *target, const CVec2 *corners, const CVec2 *texels)
{
	CVec2 p[4];
	// Scaling before the gradients makes them texels per target pixel. 64 texels over 64 units at
	// scale 0.5 step 2 texels per pixel, which exceeds 1.9 and selects level 1.
	for (int i = 0; i < 4; ++i)
		p[i] = CVec2(corners[i].x * target->scale, corners[i].y * target->scale);
	if (!SetGradients(target, p, texels))
		return;
	RasteriseTriangle(target, p[0], p[1], p[2]);
	RasteriseTriangle(target, p[0], p[2], p[3]);
}

template <class TPixel> void DrawRectList(SSWTarget<TPixel> *target, CSWTextureData *source, const SRectList &rects)
{
	if (source == nullptr)
		return;
	target->source = source;
	// Without blending, a rectangle replaces what lies beneath it, alpha included.
	target->blend = false;
	for (const SRectList::SRect &rect : rects.rects)
	{
		// Degenerate rectangles draw nothing.
		if (rect.w == 0.0f || rect.h == 0.0f)
			continue;
		// Corners and texels are listed in the same order, from the top left down and round.
		// Changing one list alone would turn or mirror the picture.
		const CVec2 corners[4] = {CVec2(rect.x, rect.y), CVec2(rect.x, rect.y + rect.h), CVec2(rect.x + rect.w, rect.y + rect.h), CVec2(rect.x + rect.w, rect.y)};
		const CVec2 texels[4] = {CVec2(rect.srcLeft, rect.srcTop), CVec2(rect.srcLeft, rect.srcBottom), CVec2(rect.srcRight, rect.srcBottom),
			CVec2(rect.srcRight, rect.srcTop)};
		target->color = rect.color;
		DrawQuad(target, corners, texels);
	}
	target->source = nullptr;
}

template <class TPixel> void DrawSpotQuad(SSWTarget<TPixel> *target, CSWTextureData *source, const CVec2 &position, const CVec2 &size, float angle)
{
	if (source == nullptr)
		return;
	// The angle is in radians and turns the quad about position, which is the corner of texel (0,
	// 0) and not the centre. At a quarter turn ex becomes (0, size.x) and ey becomes (-size.y, 0).
	const float c = std::cos(angle), s = std::sin(angle);
	const CVec2 ex(c * size.x, s * size.x), ey(-s * size.y, c * size.y);
	const CVec2 corners[4] = {position, CVec2(position.x + ey.x, position.y + ey.y), CVec2(position.x + ey.x + ex.x, position.y + ey.y + ex.y),
		CVec2(position.x + ex.x, position.y + ex.y)};
	// Texel coordinates are in units of level 0, whichever level is sampled later; the whole
	// picture is stretched over the quad.
	const float W = static_cast<float>(source->levels[0].GetSizeX()), H = static_cast<float>(source->levels[0].GetSizeY());
	const CVec2 texels[4] = {CVec2(0, 0), CVec2(0, H), CVec2(W, H), CVec2(W, 0)};
	target->source = source;
	target->blend = true;
	target->color = 0xFFFFFFFFu;
	DrawQuad(target, corners, texels);
	target->source = nullptr;
}

// Writes a picture into one level of a texture, as 32-bit or A4R4G4B4 pixels.
void WriteLevel(NGfx::CTexture *texture, int32_t level, const CArray2D<uint32_t> &picture)
{
	NGfx::CTextureLock lock(texture, level, NGfx::LOCK_WRITE);
	// Takes the smallest extent of lock and picture, so neither is overrun. Texels beyond a
	// smaller picture keep their contents, and an empty picture writes nothing.
	const int32_t rows = std::min(lock.GetRowCount(), std::min(lock.GetHeight(), picture.GetSizeY()));
	const int32_t columns = std::min(lock.GetWidth(), picture.GetSizeX());
	// Any format other than A8R8G8B8 is written as 16-bit A4R4G4B4, so the texture must have one
	// of these two layouts.
	const bool wide = texture->GetFormat() == NGfx::TFK_A8R8G8B8;
	for (int32_t y = 0; y < rows; ++y)
		for (int32_t x = 0; x < columns; ++x)
		{
			if (wide)
				lock.GetRow<uint32_t>(y)[x] = picture[y][x];
			else
				lock.GetRow<uint16_t>(y)[x] = ConvertToA4R4G4B4(picture[y][x]);
		}
}
} // namespace

void HalvePicture(const CArray2D<uint32_t> &source, CArray2D<uint32_t> *target)
{
	// An odd last row or column is dropped: 5 becomes 2 and 1 becomes 0, which leaves an empty
	// picture.
	const int32_t w = source.GetSizeX() / 2, h = source.GetSizeY() / 2;
	// Built apart from the target, because Render passes the same array as source and target.
	CArray2D<uint32_t> half(w, h);
	for (int32_t y = 0; y < h; ++y)
		for (int32_t x = 0; x < w; ++x)
		{
			uint32_t out = 0;
			for (int shift = 0; shift < 32; shift += 8)
			{
				const uint32_t sum = ((source[2 * y][2 * x] >> shift) & 255) + ((source[2 * y][2 * x + 1] >> shift) & 255) +
					((source[2 * y + 1][2 * x] >> shift) & 255) + ((source[2 * y + 1][2 * x + 1] >> shift) & 255);
				out |= (sum >> 2) << shift;
			}
			half[y][x] = out;
		}
	*target = half;
}

CSWTextureData *CSWElementBase::RefreshSource()
{
	if (!IsValid(pNode))
		return nullptr;
	// Refresh comes before both reads, so that the version and the data belong to the same state
	// of the node.
	pNode->Refresh();
	nVersion = pNode->GetVersion();
	CSWTextureData *data = pNode->GetValue();
	// A texture without pixels (its record missing) has nothing to sample.
	return IsValidObject(data) && data->HasPixels() ? data : nullptr;
}

// pNode is a member of the base class, so it is assigned in the body and not in the initialiser
// list.
CSWRects::CSWRects(CSWTextureNode *node, const SRectList &list) : rects(list) { pNode = node; }

void CSWRects::DrawMask(SSWMaskTarget *target) { DrawRectList(target, RefreshSource(), rects); }

void CSWRects::DrawOffsets(SSWOffsetTarget *target) { DrawRectList(target, RefreshSource(), rects); }

void CSWRects::DrawColour(SSWColorTarget *target) { DrawRectList(target, RefreshSource(), rects); }

int CSWRects::Serialize(IBinSaver &saver)
{
	// nVersion is not stored; RefreshSource sets it again at the next draw.
	saver.AddObj(2, &pNode);
	saver.Add(3, &rects);
	return 0;
}

CSWSpot::CSWSpot(CSWTextureNode *node, const CVec2 &position, const CVec2 &size, float angle) : fAngle(angle), vPosition(position), vSize(size)
{
	pNode = node;
}

void CSWSpot::DrawMask(SSWMaskTarget *target) { DrawSpotQuad(target, RefreshSource(), vPosition, vSize, fAngle); }

void CSWSpot::DrawOffsets(SSWOffsetTarget *target) { DrawSpotQuad(target, RefreshSource(), vPosition, vSize, fAngle); }

void CSWSpot::DrawColour(SSWColorTarget *target) { DrawSpotQuad(target, RefreshSource(), vPosition, vSize, fAngle); }

int CSWSpot::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pNode);
	saver.Add(3, &fAngle);
	saver.Add(4, &vPosition);
	saver.Add(5, &vSize);
	return 0;
}

C2DPostFilter::C2DPostFilter(CSWTextureNode *node, int32_t offsetX, int32_t offsetY) : nOffsetX(offsetX), nOffsetY(offsetY) { pNode = node; }

// Works on the whole target in two passes. The first marks visible pixels and fills in
// half-transparent ones; the second lays the stamp around each visible pixel. Stamp and offsets
// are in target pixels and ignore target->scale, so the outline keeps its width in pixels when
// Render halves the picture.
void C2DPostFilter::DrawColour(SSWColorTarget *target)
{
	CSWTextureData *data = RefreshSource();
	if (data == nullptr)
		return;
	const CArray2D<uint32_t> &stamp = data->levels[0];
	const int32_t sw = stamp.GetSizeX(), sh = stamp.GetSizeY();
	if (sw == 0 || sh == 0)
		return;
	const uint32_t centre = stamp[sh / 2][sw / 2];
	const float cr = static_cast<float>((centre >> 16) & 255) / 255.0f, cg = static_cast<float>((centre >> 8) & 255) / 255.0f,
				cb = static_cast<float>(centre & 255) / 255.0f, ca = static_cast<float>(centre >> 24) / 255.0f;
	CArray2D<uint32_t> &pixels = target->pixels;
	const int32_t w = pixels.GetSizeX(), h = pixels.GetSizeY();
	CArray2D<int32_t> distance(w, h);
	for (int32_t y = 0; y < h; ++y)
		for (int32_t x = 0; x < w; ++x)
		{
			const uint32_t p = pixels[y][x];
			const uint32_t alpha = p >> 24;
			// Holds closeness, not distance: larger means nearer. 0 marks a transparent pixel that
			// any stamp may claim, and the maximum marks a visible one.
			distance[y][x] = alpha == 0 ? 0 : 0x7FFFFFFF;
			if (alpha == 0 || alpha == 255)
				continue;
			// Half-transparent pixels take the stamp's colour under them.
			const float pa = static_cast<float>(alpha) / 255.0f;
			auto channel = [&](int shift, float c) {
				// Adds the pixel's own colour unscaled, as premultiplied, and the centre texel's
				// colour for the remaining share. Alpha 128 lets through about half of the centre
				// colour.
				const float value = static_cast<float>((p >> shift) & 255) / 255.0f + c * (1.0f - pa);
				return static_cast<uint32_t>(std::clamp(RoundInt(value * 255.0f), 0, 255)) << shift;
			};
			const float outAlpha = pa + ca - pa * ca;
			pixels[y][x] = static_cast<uint32_t>(std::clamp(RoundInt(outAlpha * 255.0f), 0, 255)) << 24 | channel(16, cr) | channel(8, cg) | channel(0, cb);
		}
	for (int32_t y = 0; y < h; ++y)
		for (int32_t x = 0; x < w; ++x)
		{
			// Stamped pixels hold at most 0x7FFFFFFE, so they are skipped here and the outline
			// does not grow from itself.
			if (distance[y][x] != 0x7FFFFFFF)
				continue;
			for (int32_t j = 0; j < sh; ++j)
				for (int32_t k = 0; k < sw; ++k)
				{
					// The offset is the stamp texel that lands on the visible pixel: a stamp 5
					// wide with offset 2 covers x - 2 to x + 2.
					const int32_t tx = x + k - nOffsetX, ty = y + j - nOffsetY;
					if (tx < 0 || ty < 0 || tx >= w || ty >= h)
						continue;
					const int64_t dy = j - nOffsetY, dx = k - nOffsetX;
					// Starts one below the mark of visible pixels, so these are never overwritten.
					// A texel 3 across and 4 down scores 25 less; one a single step away scores
					// only 1 less and replaces it. The strict comparison lets the first of equal
					// scores stay.
					const int64_t e = int64_t(0x7FFFFFFE) - dy * dy - dx * dx;
					if (e > distance[ty][tx])
					{
						distance[ty][tx] = static_cast<int32_t>(std::max<int64_t>(e, 0));
						pixels[ty][tx] = stamp[j][k];
					}
				}
		}
}

int C2DPostFilter::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pNode);
	saver.Add(3, &nOffsetX);
	saver.Add(4, &nOffsetY);
	return 0;
}

ISWRects *CSW2DScene::AddRects(CSWTextureNode *node, const SRectList &rects)
{
	if (node == nullptr)
		return nullptr;
	// The class has no call to remove an element. It leaves the scene once its contents are
	// destroyed, when Prune next runs.
	ISWRects *element = new CSWRects(node, rects);
	elements.push_back(element);
	return element;
}

ISWRects *CSW2DScene::AddSpot(CSWTextureNode *node, const CVec2 &position, const CVec2 &size, float angle)
{
	if (node == nullptr)
		return nullptr;
	ISWRects *element = new CSWSpot(node, position, size, angle);
	elements.push_back(element);
	return element;
}

ISWRects *CSW2DScene::AddPostFilter(CSWTextureNode *node, int32_t offsetX, int32_t offsetY)
{
	if (node == nullptr)
		return nullptr;
	ISWRects *element = new C2DPostFilter(node, offsetX, offsetY);
	elements.push_back(element);
	return element;
}

void CSW2DScene::Prune()
{
	for (auto it = elements.begin(); it != elements.end();)
	{
		// Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
		if (!IsValidObject(it->GetPtr()))
			it = elements.erase(it);
		else
			++it;
	}
}

void CSW2DScene::ComposeColour(int32_t width, int32_t height, float scale, CArray2D<uint32_t> *pixels)
{
	SSWColorTarget target;
	target.SetSize(std::max(width, 0), std::max(height, 0));
	target.scale = scale;
	// Every render starts from transparent black, asked to clear or not, so
	// that nothing of an earlier allocation shows.
	target.pixels.FillEvery(0);
	// Must precede the loop, which calls each element without checking it.
	Prune();
	for (const CPtr<ISWRects> &element : elements)
		element->DrawColour(&target);
	*pixels = target.pixels;
}

void CSW2DScene::Render(NGfx::CTexture *texture, int32_t width, int32_t height, bool)
{
	if (!IsValidObject(texture))
		return;
	float scale = 1.0f;
	// Halves the request until its width fits; height follows but is not tested. A width of 1000
	// for a texture of 256 goes to 500 and then 250 at scale 0.25. Rows that still do not fit are
	// cut off in WriteLevel.
	while (texture->GetWidth() < width && width > 0)
	{
		width /= 2;
		height /= 2;
		scale *= 0.5f;
	}
	CArray2D<uint32_t> picture;
	ComposeColour(width, height, scale, &picture);
	for (int32_t level = 0; level < texture->GetLevels(); ++level)
	{
		// Each level is written before the picture is halved for the next. Once a side has shrunk
		// to 0, the remaining levels are left as they are.
		WriteLevel(texture, level, picture);
		HalvePicture(picture, &picture);
	}
}

void CSW2DScene::RenderMask(CArray2D<int32_t> *mask)
{
	SSWMaskTarget target;
	// Starts from the caller's values instead of clearing, so the array must be filled beforehand.
	// The bounds are set by hand because the pixels arrive already sized; scale stays 1.
	target.pixels = *mask;
	target.right = mask->GetSizeX();
	target.bottom = mask->GetSizeY();
	Prune();
	for (const CPtr<ISWRects> &element : elements)
		element->DrawMask(&target);
	*mask = target.pixels;
}

void CSW2DScene::RenderOffsets(NGfx::CTexture *texture, int32_t width, int32_t height, float)
{
	if (!IsValidObject(texture))
		return;
	float scale = 1.0f;
	// Fits the width in the same way as Render, so both passes place elements alike for the same
	// sizes.
	while (texture->GetWidth() < width && width > 0)
	{
		width /= 2;
		height /= 2;
		scale *= 0.5f;
	}
	SSWOffsetTarget target;
	target.SetSize(std::max(width, 0), std::max(height, 0));
	// A zero offset is a flat surface, so pixels that nothing covers become 0xFF8080FF.
	target.pixels.FillEvery(TSWOffset(0.0f, 0.0f));
	target.scale = scale;
	Prune();
	for (const CPtr<ISWRects> &element : elements)
		element->DrawOffsets(&target);
	CArray2D<TSWOffset> offsets = target.pixels;
	const bool wide = texture->GetFormat() == NGfx::TFK_A8R8G8B8;
	for (int32_t level = 0; level < texture->GetLevels(); ++level)
	{
		{
			// The inner block ends the lock's life before the halving and the next level's lock.
			NGfx::CTextureLock lock(texture, level, NGfx::LOCK_WRITE);
			const int32_t rows = std::min(lock.GetRowCount(), std::min(lock.GetHeight(), offsets.GetSizeY()));
			const int32_t columns = std::min(lock.GetWidth(), offsets.GetSizeX());
			for (int32_t y = 0; y < rows; ++y)
				for (int32_t x = 0; x < columns; ++x)
				{
					const float ox = offsets[y][x].first, oy = offsets[y][x].second;
					// Normalises (ox, oy, 1); the added 1 keeps the length from being zero. An
					// offset of (1, 0) has length 1.414, so red and blue become 89.8 + 128,
					// rounded to 218, and green is 128.
					const float length = std::sqrt(ox * ox + oy * oy + 1.0f);
					const uint32_t r = Saturate(RoundInt(127.0f * ox / length + 128.0f)), g = Saturate(RoundInt(127.0f * oy / length + 128.0f)),
								   b = Saturate(RoundInt(127.0f / length + 128.0f));
					const uint32_t argb = 0xFF000000u | r << 16 | g << 8 | b;
					if (wide)
						lock.GetRow<uint32_t>(y)[x] = argb;
					else
						lock.GetRow<uint16_t>(y)[x] = ConvertToR5G6B5(argb);
				}
		}
		const int32_t w = offsets.GetSizeX() / 2, h = offsets.GetSizeY() / 2;
		CArray2D<TSWOffset> half(w, h);
		for (int32_t y = 0; y < h; ++y)
			for (int32_t x = 0; x < w; ++x)
			{
				const TSWOffset &a = offsets[2 * y][2 * x], &b = offsets[2 * y][2 * x + 1], &c = offsets[2 * y + 1][2 * x], &d = offsets[2 * y + 1][2 * x + 1];
				// The offsets are averaged, not the packed colours, so each level is normalised
				// afresh from unrounded values.
				half[y][x] = TSWOffset(0.25f * (a.first + b.first + c.first + d.first), 0.25f * (a.second + b.second + c.second + d.second));
			}
		offsets = half;
	}
}

int CSW2DScene::Serialize(IBinSaver &saver)
{
	// The list is stored in its order, which is also the drawing order.
	saver.Add(2, &elements);
	return 0;
}

ISW2DScene *CreateSW2DScene() { return new CSW2DScene; }
} // namespace NGScene
