#include "scene/view/fog_of_war.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "console/console_stream.h"
#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"

namespace NGScene
{
namespace
{
// After the opaque passes, before anything blended.
constexpr uint8_t FOG_PRIORITY = 110;
// Alpha blended, depth tested without writing: the pixels the element drew.
constexpr uint8_t FOG_STATE = 0xB0;
// Map corners are 2 world units apart.
constexpr float CORNER_SPACING = 2.0f;

bool SameMask(const CArray2D<uint8_t> &a, const CArray2D<uint8_t> &b)
{
	if (a.GetSizeX() != b.GetSizeX() || a.GetSizeY() != b.GetSizeY())
		return false;
	const size_t count = static_cast<size_t>(a.GetSizeX()) * static_cast<size_t>(a.GetSizeY());
	return count == 0 || std::memcmp(a.GetData(), b.GetData(), count) == 0;
}

// The grid as a grey texture, one texel per corner, clamped at its edges.
CObj<NGfx::CTexture> MakeMaskTexture(const CArray2D<uint8_t> &mask)
{
	const int32_t width = mask.GetSizeX(), height = mask.GetSizeY();
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(width, height, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (!IsValid(texture))
		return texture;
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
	if (!lock || !lock->GetData())
		return texture;
	uint8_t *row = static_cast<uint8_t *>(lock->GetData());
	for (int32_t y = 0; y < height; ++y, row += lock->GetPitch())
	{
		uint32_t *texels = reinterpret_cast<uint32_t *>(row);
		for (int32_t x = 0; x < width; ++x)
		{
			const uint32_t v = mask.Get(x, y);
			texels[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
		}
	}
	return texture;
}
} // namespace

bool CanDrawFogOfWar()
{
	if (NGfx::GetCreatedPixelShaderVersion(NGfx::PROGRAM_FOG_OF_WAR) != 0 && NGfx::HasVertexShader(NGfx::VERTEX_PROGRAM_FOG_OF_WAR))
		return true;
	static bool reported = false;
	if (!reported)
	{
		reported = true;
		GetConsoleOut() << "scene: the fog-of-war program " << NGfx::PROGRAM_FOG_OF_WAR
						<< " is missing on this device; the fog of war is not drawn" << CConsoleStream::EndLine;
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
	if (textureStamp == stamp && IsValid(currentTexture))
		return;
	textureStamp = stamp;
	currentTexture = MakeMaskTexture(current);
	// The first grid has nothing to fade from: it fades from itself.
	const bool hasPrevious = previous.GetSizeX() > 0 && previous.GetSizeY() > 0;
	previousTexture = hasPrevious ? MakeMaskTexture(previous) : currentTexture;
}

void CFogOfWar::Draw(NGfx::SRenderContext &context, const SFBTransform &camera, SRenderLists &lists)
{
	if (!HasMask() || !CanDrawFogOfWar())
		return;
	UpdateTextures();
	if (!IsValid(currentTexture) || !IsValid(previousTexture))
		return;
	std::vector<SEffectBatch> batches;
	for (int32_t b = 0; b < lists.GetBucketCount(); ++b)
	{
		if (b < static_cast<int32_t>(lists.bucketStates.size()) && lists.bucketStates[b] != 0)
			continue;
		SRenderPass request;
		request.batches = &batches;
		request.bucket = &lists.GetBucket(b);
		request.word = lists.GetBucket(b).word;
		request.AddBatch(EFFECT_FOG_OF_WAR, FOG_PRIORITY, FOG_STATE, 0, static_cast<ICustomEffect *>(this), nullptr, nullptr);
	}
	DrawRenderLists(camera, context, batches, lists, SLightSetup(), nullptr);
	context.SetBlendMode(NGfx::BLEND_NONE);
	context.SetDepthMode(NGfx::DEPTH_NORMAL);
}

bool CFogOfWar::SetupEffect(NGfx::SRenderContext &context, const SLightSetup &, int32_t kind, const void *, const void *)
{
	if (kind != EFFECT_FOG_OF_WAR)
		return false;
	context.SetProgram(NGfx::PROGRAM_FOG_OF_WAR);
	context.SetProgramParam(NGfx::VERTEX_PROGRAM_FOG_OF_WAR);
	NGfx::SetTexture(0, previousTexture.GetPtr(), NGfx::FILTER_BILINEAR);
	NGfx::SetTexture(1, currentTexture.GetPtr(), NGfx::FILTER_BILINEAR);
	const CVec4 previousMapping = GetMapping(previous.GetSizeX() > 0 ? previous : current);
	const CVec4 currentMapping = GetMapping(current);
	const float rows[8] = {previousMapping.x, previousMapping.y, previousMapping.z, previousMapping.w, currentMapping.x, currentMapping.y,
		currentMapping.z, currentMapping.w};
	NGfx::SetVertexShaderConstantF(15, rows, 2);
	const CVec4 fade(blend, value, 0, 0);
	NGfx::SetConstantColor(0, &fade, 1);
	return true;
}
} // namespace NGScene
