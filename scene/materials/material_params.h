#pragma once
// The parameters a material is made from, and the one factory that makes a
// material of them. The material classes themselves (generic, water,
// tracks, terrain, clouds, animated water) belong to the render world,
// which installs its factory with SetMaterialFactory; until one is
// installed CreateMaterial answers null, which the view's tables keep like
// any other answer (and ask again next time).
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "misc/vectors.h"
#include "scene/materials/sky_adapter.h"
#include "scene/render_lists.h"

namespace NGScene
{
using TTextureNode = CPtrFuncBase<NGfx::CTexture>;

// Kinds in the low 4 bits of the flags byte.
enum EMaterialKind : uint8_t
{
	MATERIAL_GENERIC = 0,
	MATERIAL_WATER = 1,
	MATERIAL_TRACKS = 2,
	MATERIAL_TERRAIN = 3,
	MATERIAL_CLOUDS = 4,
	MATERIAL_ANIMATED_WATER = 5,
};
constexpr uint8_t MATERIAL_KIND_MASK = 0x0F;
constexpr uint8_t MATERIAL_BLEND_MASK = 0x70;

struct SMaterialParams
{
	CObj<CFuncBase<CVec4>> colorNode;
	// Textures 1 to 5.
	CObj<TTextureNode> textures[5];
	CVec4 color{1, 1, 1, 1};
	CObj<CSkyAdapter> skyAdapter;
	uint32_t valueA = 0;
	uint32_t valueB = 0;
	// Kind in bits 0-3, blend in bits 4-6.
	uint8_t flags = 0;
	uint32_t valueC = 0;
	uint8_t byteD = 1;
	float specularPower = 32.0f;
	CVec3 secondColor;
	uint32_t valueE = 0;
	float alphaScale = 1.0f;
	uint8_t byteF = 0;
	uint8_t byteG = 0;
	uint8_t byteH = 0;

	uint8_t GetKind() const { return flags & MATERIAL_KIND_MASK; }
	uint8_t GetBlend() const { return flags & MATERIAL_BLEND_MASK; }
	// A new material (no reference taken) from the installed factory, or null.
	IMaterial *CreateMaterial() const;
};

// The render world's factory: a new material for any parameters.
using TMaterialFactory = IMaterial *(*)(const SMaterialParams &params);
// Installs the factory (null removes it); answers the one it replaces.
TMaterialFactory SetMaterialFactory(TMaterialFactory factory);
} // namespace NGScene
