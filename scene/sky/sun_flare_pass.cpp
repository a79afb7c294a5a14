/*
 * Each DrawSunFlares call projects the sun, traces towards it, moves the visibility kept in the
 * state by the clock time passed, and only then builds sprites. Quads are gathered in a list with
 * their textures and go to a single renderer, flares first and the glow last. The geometry helpers
 * work in virtual pixels around CENTRE, and FlareFade governs flare size, corner colours and the
 * glow alike.
 */
#include "scene/sky/sun_flare_pass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/quads_renderer.h"

namespace NGScene
{
namespace
{
const CVec2 CENTRE(FLARE_SCREEN_WIDTH * 0.5f, FLARE_SCREEN_HEIGHT * 0.5f);

float Length(const CVec2 &v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The sun's offset from the screen centre in virtual pixels (screen y runs down).
CVec2 SunOffset(const CVec2 &sunScreen) { return CVec2(CENTRE.x * sunScreen.x, -CENTRE.y * sunScreen.y); }

// The same value in alpha and colour is white already multiplied by its alpha, as the pass's
// premultiplied blending expects.
uint32_t Grey(int32_t value)
{
	const uint32_t v = static_cast<uint32_t>(std::clamp(value, 0, 255));
	return (v << 24) | (v << 16) | (v << 8) | v;
}

// The texture of a live loader (refreshed first), or null.
NGfx::CTexture *TextureOf(TFlareTextureNode *node)
{
	if (!IsValid(node))
		return nullptr;
	node->Refresh();
	return node->GetValue();
}
} // namespace

int SSunFlareState::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &visibility, 4, 1);
	saver.DataChunk(2, &lastTime, 4, 1);
	return 0;
}

float FlareFade(const CVec2 &point)
{
	const CVec2 d(point.x - CENTRE.x, point.y - CENTRE.y);
	// Length(CENTRE) is the half diagonal, 640, so a point 320 pixels out gives 0.5 and anything
	// beyond a corner stays at 0.
	return 1.0f - std::min(1.0f, Length(d) / Length(CENTRE));
}

bool ProjectSun(const SHMatrix &viewProjection, const CVec3 &sunDirection, CVec2 *screen)
{
	// Negated because the sun lies opposite to the way its light travels; w = 0 makes it a
	// direction, so the camera's position has no effect.
	const CVec4 p = viewProjection.TransformVec4(CVec4(-sunDirection.x, -sunDirection.y, -sunDirection.z, 0));
	// Must come before the divide: a point behind the camera would otherwise be mirrored onto the
	// screen, and w = 0 has no quotient.
	if (p.w <= 0)
		return false;
	const CVec2 s(p.x / p.w, p.y / p.w);
	if (std::fabs(s.x) > 1.0f || std::fabs(s.y) > 1.0f)
		return false;
	*screen = s;
	return true;
}

float AdvanceFlareVisibility(float visibility, uint32_t dtMs, bool seen)
{
	const float step = float(dtMs) * FLARE_FADE_PER_MS;
	if (seen)
	{
		if (visibility < 1.0f)
			visibility += step;
	}
	else
		visibility -= step;
	// A long frame overshoots either way, so 0.9 plus a 5000 ms step still ends at 1.
	return std::clamp(visibility, 0.0f, 1.0f);
}

SFlareQuad MakeFlareQuad(const CVec2 &sunScreen, const SSunFlare &flare, float width, float height, float visibility)
{
	const CVec2 offset = SunOffset(sunScreen);
	CVec2 d = offset;
	const float squared = d.x * d.x + d.y * d.y;
	// Already unit (or no direction at all): left as it is.
	if (std::fabs(squared - 1.0f) > 1e-12f && squared >= 1e-24f)
	{
		const float length = std::sqrt(squared);
		d = CVec2(d.x / length, d.y / length);
	}
	// A quarter turn of d: the sprite's width runs along the flare line and its height across it.
	const CVec2 e(-d.y, d.x);
	const CVec2 centre(CENTRE.x + flare.position * offset.x, CENTRE.y + flare.position * offset.y);
	// With the sun at (0.5, 0.5) and position 1 the centre is 320 pixels out and its fade 0.5, so
	// scale 1 at full visibility gives 1.5 times the texture size.
	const float size = (1.0f + FlareFade(centre) * flare.scale) * visibility;
	const float hw = width * size * 0.5f, hh = height * size * 0.5f;
	SFlareQuad quad;
	const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
	const int32_t alpha = static_cast<int32_t>(visibility * 255.0f);
	for (int i = 0; i < 4; ++i)
	{
		quad.corners[i] = CVec2(centre.x + signs[i][0] * hw * d.x + signs[i][1] * hh * e.x, centre.y + signs[i][0] * hw * d.y + signs[i][1] * hh * e.y);
		// Fade is taken at each corner's own position, so corners nearer the screen edge come out
		// darker.
		const int32_t a = flare.cornerFade ? static_cast<int32_t>(float(alpha) * FlareFade(quad.corners[i])) : alpha;
		quad.colours[i] = Grey(a);
	}
	return quad;
}

SFlareQuad MakeGlowQuad(const CVec2 &sunScreen, float visibility)
{
	const CVec2 offset = SunOffset(sunScreen);
	const float g = FlareFade(CVec2(CENTRE.x + offset.x, CENTRE.y + offset.y));
	// A sun at (0.5, 0.5) gives g = 0.5, a glow of 512 x 384 that is also half as bright.
	const float hw = FLARE_SCREEN_WIDTH * g * 0.5f, hh = FLARE_SCREEN_HEIGHT * g * 0.5f;
	SFlareQuad quad;
	quad.corners[0] = CVec2(CENTRE.x - hw, CENTRE.y - hh);
	quad.corners[1] = CVec2(CENTRE.x - hw, CENTRE.y + hh);
	quad.corners[2] = CVec2(CENTRE.x + hw, CENTRE.y + hh);
	quad.corners[3] = CVec2(CENTRE.x + hw, CENTRE.y - hh);
	const uint32_t colour = Grey(static_cast<int32_t>(g * visibility * 255.0f));
	for (uint32_t &c : quad.colours)
		c = colour;
	return quad;
}

int DrawSunFlares(CSunFlares *flares, CFuncBase<uint32_t> *clock, SSunFlareState *state, const SSunFlareFrame &frame)
{
	if (!IsValid(flares) || !IsValid(clock) || !state)
		return 0;
	clock->Refresh();
	CVec2 sun;
	if (!ProjectSun(frame.viewProjection, frame.sunDirection, &sun))
	{
		// Leaving the screen drops the visibility at once, without a fade; a sun that is merely
		// blocked fades out below.
		state->visibility = 0;
		return 0;
	}
	const CVec3 to = frame.cameraPosition - frame.sunDirection * FLARE_TRACE_LENGTH;
	// With no trace function set the sun counts as seen.
	const bool seen = !(frame.blocked && frame.blocked(frame.cameraPosition, to));
	const uint32_t now = clock->GetValue();
	// Unsigned subtraction stays right when the millisecond clock wraps past zero.
	const uint32_t dt = now - state->lastTime;
	state->lastTime = now;
	state->visibility = AdvanceFlareVisibility(state->visibility, dt, seen);
	// The state is already up to date here, so a fully faded sun skips just the texture refreshes
	// and drawing.
	if (state->visibility < 1e-12f)
		return 0;

	struct SSprite
	{
		SFlareQuad quad;
		NGfx::CTexture *texture;
		float width, height;
	};
	std::vector<SSprite> sprites;
	for (int i = 0; i < flares->GetFlareCount(); ++i)
	{
		const SSunFlare &flare = flares->GetFlare(i);
		NGfx::CTexture *texture = TextureOf(flare.texture.GetPtr());
		if (!texture)
			continue;
		const float w = float(texture->GetWidth()), h = float(texture->GetHeight());
		sprites.push_back({MakeFlareQuad(sun, flare, w, h, state->visibility), texture, w, h});
	}
	if (NGfx::CTexture *glow = TextureOf(flares->GetGlowTexture()))
		sprites.push_back({MakeGlowQuad(sun, state->visibility), glow, float(glow->GetWidth()), float(glow->GetHeight())});
	if (sprites.empty())
		return 0;

	NGfx::SRenderContext context;
	context.SetBlendMode(NGfx::BLEND_PREMULTIPLIED);
	context.SetStencil(0, 0, -1);
	// One renderer for every sprite; destroying it draws what is batched.
	NGfx::C2DQuadsRenderer renderer(context, CVec2(FLARE_SCREEN_WIDTH, FLARE_SCREEN_HEIGHT), NGfx::QUADS_DEPTH_OFF | NGfx::QUADS_TEXTURE_COLOR);
	for (const SSprite &sprite : sprites)
		renderer.AddFreeQuad(sprite.quad.corners, sprite.quad.colours, sprite.texture, CTRect<float>(0, 0, sprite.width, sprite.height), 0);
	const int drawn = static_cast<int>(sprites.size());
	return drawn;
}
} // namespace NGScene
