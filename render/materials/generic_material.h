#pragma once
// The material of models and objects: a diffuse texture (or its record's
// colour while the texture loads), an optional colour node, second, detail
// and specular textures, a lightmap when the part has one, an environment
// reflection, and a blend mode (opaque, blended in the pass list, or drawn
// by the sorted transparent pass). Its decal form is a clone drawn as a
// multiplied blend over an equal depth.
#include <cstdint>

#include "render/materials/material_base.h"
#include "render/materials/node_pair.h"

namespace NGScene
{
using TMaterialTextureNode = CPtrFuncBase<NGfx::CTexture>;
using TMaterialCubeNode = CPtrFuncBase<NGfx::CCubeTexture>;

// Blend modes of the generic material.
enum EGenericBlend : int32_t
{
	GENERIC_OPAQUE = 0,
	GENERIC_BLEND_1 = 1,
	GENERIC_BLEND_2 = 2,
	GENERIC_BLEND_3 = 3,
	GENERIC_SORTED = 4,
};

class CGenericMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CGenericMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x2191161;

	CGenericMaterial() = default;
	explicit CGenericMaterial(uint8_t flagA) : flagA(flagA) {}

	// Setters of the factory; a replaced node counts as changed at its next refresh.
	void SetColorNode(CFuncBase<CVec4> *node) { colorNode.Set(node); }
	void SetDiffuse(TMaterialTextureNode *node, const CVec4 &materialColour)
	{
		diffuse.Set(node);
		colour = materialColour;
	}
	void SetFlags(uint8_t newFlagC, uint8_t newFlagB)
	{
		flagC = newFlagC;
		flagB = newFlagB;
	}
	void SetBlend(int32_t mode, uint8_t stateBits, bool isAlphaTested)
	{
		blendMode = mode;
		passStateBits = stateBits;
		alphaTested = isAlphaTested ? 1 : 0;
	}
	void ForceFlagA(uint8_t value) { flagA = value; }
	void SetSecond(TMaterialTextureNode *node) { second.Set(node); }
	void SetDetail(TMaterialTextureNode *node, float scale)
	{
		detail.Set(node);
		detailScale = scale;
	}
	void SetLayer(uint8_t value) { layer = value; }
	void SetSpecular(TMaterialTextureNode *node, float power)
	{
		specular.Set(node);
		specularPower = power;
	}
	// Keeps the environment and the mask only when there is a reflection to draw.
	void SetEnvironment(TMaterialCubeNode *node, TMaterialTextureNode *mask, float reflectionScale, float reflectionBias);
	void SetSpecularColor(const CVec3 &value) { specularColor = value; }
	void SetTerrainAligned(uint8_t value) { terrainAligned = value; }

	int32_t GetBlendMode() const { return blendMode; }
	uint8_t GetPassStateBits() const { return passStateBits; }
	uint8_t GetLayer() const { return layer; }
	const CVec4 &GetColour() const { return colour; }
	const CVec4 &GetReflection() const { return reflection; }
	float GetSpecularPower() const { return specularPower; }
	float GetDetailScale() const { return detailScale; }
	TMaterialCubeNode *GetEnvironment() const { return environment.Get(); }
	TMaterialTextureNode *GetReflectionMask() const { return reflectionMask.Get(); }
	TMaterialTextureNode *GetDiffuse() const { return diffuse.Get(); }
	CFuncBase<CVec4> *GetColorNode() const { return colorNode.Get(); }

	// The material decals over this one are drawn with, or null.
	CGenericMaterial *GetDecalVariant();

	bool GetFlagA() const override { return flagA != 0; }
	bool IsOpaque() const override { return alphaTested == 0 && blendMode == GENERIC_OPAQUE; }
	bool IsAlphaTested() const override { return alphaTested != 0; }
	bool IsSorted() const override { return blendMode == GENERIC_SORTED; }
	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddCasterPasses(SPassBuilder &builder, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void SetupSortedPass(NGfx::SRenderContext &context, const float *opacity, const SLightSetup &light, const SMaterialDrawContext &drawContext) override;
	bool GetFlagB() const override { return flagB != 0; }
	bool GetFlagC() const override { return flagC != 0; }
	void UpdateNodes() override;
	CVec3 GetSpecularColor() const override { return specularColor; }
	bool IsTerrainAligned() const override { return terrainAligned != 0; }
	bool UsesLightmap() const override { return true; }

	int Serialize(IBinSaver &saver) override;

private:
	bool IsBlended() const { return blendMode >= GENERIC_BLEND_1 && blendMode <= GENERIC_BLEND_3; }
	bool HasReflection() const { return reflection.z > 0 || reflection.w > 0; }
	// Texture 0 (the white substitute and the material colour when missing)
	// times the colour node.
	NGfx::CTexture *FetchDiffuse(CVec4 *c);
	uint8_t FadedAlphaRef(uint8_t alphaRef, float f) const;

	uint8_t flagA = 1;
	CVec4 colour{1, 1, 1, 1};
	SNodePair<CFuncBase<CVec4>> colorNode;
	SNodePair<TMaterialTextureNode> diffuse;
	SNodePair<TMaterialTextureNode> second;
	SNodePair<TMaterialTextureNode> detail;
	SNodePair<TMaterialCubeNode> environment;
	SNodePair<TMaterialTextureNode> reflectionMask;
	CObj<CGenericMaterial> decalVariant;
	uint8_t flagC = 0;
	SNodePair<TMaterialTextureNode> specular;
	uint8_t terrainAligned = 0;
	int32_t blendMode = GENERIC_OPAQUE;
	uint8_t passStateBits = 0;
	uint8_t layer = 0;
	CVec4 reflection{0, 0, 0, 0};
	uint8_t alphaTested = 0;
	float specularPower = 0;
	CVec3 specularColor{0, 0, 0};
	float detailScale = 1.0f;
	uint8_t flagB = 0;
};

// The decal form of any material: null for every class but the generic one.
IMaterial *GetMaterialDecalVariant(IMaterial *material);
} // namespace NGScene
