#include "scene/view/fog_of_war.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "console/console_stream.h"
#include "gfx/gfx_device.h"

namespace NGScene
{
namespace
{
// Map corners are 2 world units apart.
constexpr float CORNER_SPACING = 2.0f;

bool SameMask(const CArray2D<uint8_t> &a, const CArray2D<uint8_t> &b)
{
	if (a.GetSizeX() != b.GetSizeX() || a.GetSizeY() != b.GetSizeY())
		return false;
	const size_t count = static_cast<size_t>(a.GetSizeX()) * static_cast<size_t>(a.GetSizeY());
	return count == 0 || std::memcmp(a.GetData(), b.GetData(), count) == 0;
}

// The previous grid in red and the current one in green, one texel per
// corner of the current grid. Corner (i, j) stands at the same world point
// in either grid, so the previous one is read at the same corner, its last
// row and column standing for what lies beyond them (as the clamped edge of
// a texture of its own would); the first grid fades from itself.
CObj<NGfx::CTexture> MakeMaskTexture(const CArray2D<uint8_t> &previous, const CArray2D<uint8_t> &current)
{
	const int32_t width = current.GetSizeX(), height = current.GetSizeY();
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(width, height, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (!IsValid(texture))
		return texture;
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
	if (!lock || !lock->GetData())
		return texture;
	const bool hasPrevious = previous.GetSizeX() > 0 && previous.GetSizeY() > 0;
	const CArray2D<uint8_t> &from = hasPrevious ? previous : current;
	uint8_t *row = static_cast<uint8_t *>(lock->GetData());
	for (int32_t y = 0; y < height; ++y, row += lock->GetPitch())
	{
		uint32_t *texels = reinterpret_cast<uint32_t *>(row);
		const int32_t fromY = std::min(y, from.GetSizeY() - 1);
		for (int32_t x = 0; x < width; ++x)
		{
			const uint32_t was = from.Get(std::min(x, from.GetSizeX() - 1), fromY);
			const uint32_t is = current.Get(x, y);
			texels[x] = 0xFF000000u | (was << 16) | (is << 8) | is;
		}
	}
	return texture;
}
} // namespace

bool CanDrawFogOfWar()
{
	if (!NGfx::IsFixedFunctionOnly())
		return true;
	static bool reported = false;
	if (!reported)
	{
		reported = true;
		GetConsoleOut() << "scene: the device runs no programs; the fog of war is not drawn" << CConsoleStream::EndLine;
	}
	return false;
}

bool CFogOfWar::SetMask(const CArray2D<uint8_t> &mask, float _value)
{
	value = _value;
	if (SameMask(mask, current))
		return false;
	previous = current;
	current = mask;
	++stamp;
	return true;
}

void CFogOfWar::SetBlend(float _blend) { blend = std::clamp(_blend, 0.0f, 1.0f); }

CVec4 CFogOfWar::GetMapping(const CArray2D<uint8_t> &mask)
{
	const float width = static_cast<float>(std::max(mask.GetSizeX(), 1));
	const float height = static_cast<float>(std::max(mask.GetSizeY(), 1));
	// Corner i at x = 2i sits on the centre of texel i.
	return CVec4(1.0f / (CORNER_SPACING * width), 1.0f / (CORNER_SPACING * height), 0.5f / width, 0.5f / height);
}

void CFogOfWar::UpdateTextures()
{
	if (textureStamp == stamp && IsValid(texture))
		return;
	textureStamp = stamp;
	texture = MakeMaskTexture(previous, current);
}

const SFogOfWarLayer *CFogOfWar::GetLayer()
{
	if (!HasMask() || !CanDrawFogOfWar())
		return nullptr;
	UpdateTextures();
	if (!IsValid(texture))
		return nullptr;
	layer.texture = texture.GetPtr();
	layer.mapping = GetMapping(current);
	layer.blend = blend;
	layer.strength = value;
	return &layer;
}

bool CFogOfWar::IsClearOver(const SBound &bound) const
{
	// Without a grid or strength nothing is darkened.
	if (value <= 0 || !HasMask())
		return true;
	// A pixel at x reads the corners floor(x / 2) and the one after; a moving
	// part may reach a little out of its box.
	const CVec3 lo = bound.centre - bound.halfSize, hi = bound.centre + bound.halfSize;
	const float margin = CORNER_SPACING;
	const float x0 = (lo.x - margin) / CORNER_SPACING, x1 = (hi.x + margin) / CORNER_SPACING;
	const float y0 = (lo.y - margin) / CORNER_SPACING, y1 = (hi.y + margin) / CORNER_SPACING;
	if (!(x0 <= x1 && y0 <= y1) || x1 - x0 > 4096 || y1 - y0 > 4096)
		return false;
	const bool hasPrevious = previous.GetSizeX() > 0 && previous.GetSizeY() > 0;
	const CArray2D<uint8_t> &from = hasPrevious ? previous : current;
	auto explored = [](const CArray2D<uint8_t> &grid, int32_t i, int32_t j) {
		return grid.Get(std::clamp(i, 0, grid.GetSizeX() - 1), std::clamp(j, 0, grid.GetSizeY() - 1)) == 255;
	};
	// Beyond the current grid the texture's clamped edge is read, on the
	// previous grid's corners clamped into the current one.
	const int32_t i0 = std::clamp(static_cast<int32_t>(std::floor(x0)), 0, current.GetSizeX() - 1);
	const int32_t i1 = std::clamp(static_cast<int32_t>(std::floor(x1)) + 1, 0, current.GetSizeX() - 1);
	const int32_t j0 = std::clamp(static_cast<int32_t>(std::floor(y0)), 0, current.GetSizeY() - 1);
	const int32_t j1 = std::clamp(static_cast<int32_t>(std::floor(y1)) + 1, 0, current.GetSizeY() - 1);
	for (int32_t j = j0; j <= j1; ++j)
		for (int32_t i = i0; i <= i1; ++i)
			if (!explored(current, i, j) || !explored(from, i, j))
				return false;
	return true;
}
} // namespace NGScene
