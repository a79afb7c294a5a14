#pragma once
// The effect records the transparent renderer switches the device with,
// between particles and plain geometry. Each sets the pixel program, the
// vertex program and the textures of one way of drawing; they own nothing.
#include "gfx/device_effects.h"

namespace NGfx
{
class CTexture;

// Particle quads on devices without shaders: lit, premultiplied colours
// scaled by 1/4, brought back by the program's x 4.
struct SEffTnLParticles : public SEffect
{
	void Apply(SRenderContext &context) override;
};

// Positions only, in the vertex colour; the stencil pass counts with it.
struct SEffPureGeometry : public SEffect
{
	void Apply(SRenderContext &context) override;
};

// Particle quads on shader devices: the vertex program premultiplies the
// colour; the pixel program multiplies by the particle light texture (0.25
// is full light) and by 4.
struct SEffTransparentParticles : public SEffect
{
	// May be null: stage 1 then binds nothing.
	CTexture *lightTexture = nullptr;

	SEffTransparentParticles() = default;
	explicit SEffTransparentParticles(CTexture *texture) : lightTexture(texture) {}
	void Apply(SRenderContext &context) override;
};

constexpr int32_t PROGRAM_PURE_GEOMETRY = 24;
constexpr int32_t PROGRAM_TNL_PARTICLES = 26;
constexpr int32_t PROGRAM_TRANSPARENT_PARTICLES = 27;
constexpr int32_t VERTEX_PROGRAM_GENERAL = 1;
constexpr int32_t VERTEX_PROGRAM_POSITION_ONLY = 3;
constexpr int32_t VERTEX_PROGRAM_PARTICLES = 26;
} // namespace NGfx
