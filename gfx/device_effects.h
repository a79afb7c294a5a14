#pragma once
// Device effects: small objects that set up the program, vertex program,
// constants and textures of a render context for one draw. 2D effects plug
// into the 2D quads renderer (its mode 12); SEffect structures set up a
// context for scene geometry.
#include "gfx/render_context.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NGfx
{
class CTexture;

// Vertex-shader register of the 2D texture-coordinate scale (u, v, 0, 0)
// and of the constant light colour.
constexpr uint32_t QUAD_TEXEL_SCALE_REGISTER = 16;

class I2DEffect : public CObjectBase
{
public:
	// Chooses the context's program and vertex program, loads the constants
	// and binds the texture (drawn with the given texture-coordinate scales).
	virtual void Setup(SRenderContext &context, CTexture *texture, float uScale, float vScale) = 0;
};

// The texture's alpha shown as grey.
class CShowAlphaEffect : public I2DEffect
{
	OBJECT_NOCOPY_METHODS(CShowAlphaEffect);

public:
	void Setup(SRenderContext &context, CTexture *texture, float uScale, float vScale) override;
};

// Linear colours to the display's gamma (pixel shader 2.0), texel for texel.
class CLinearToGammaEffect : public I2DEffect
{
	OBJECT_NOCOPY_METHODS(CLinearToGammaEffect);

public:
	void Setup(SRenderContext &context, CTexture *texture, float uScale, float vScale) override;
};

struct SEffect
{
	virtual ~SEffect() = default;
	virtual void Apply(SRenderContext &context) = 0;
};

// Geometry in one constant colour (fixed function: the texture factor).
struct SEffConstLight : public SEffect
{
	CVec4 color;

	SEffConstLight() = default;
	explicit SEffConstLight(const CVec4 &value) : color(value) {}
	void Apply(SRenderContext &context) override;
};
} // namespace NGfx
