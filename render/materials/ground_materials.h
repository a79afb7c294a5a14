#pragma once
// The materials laid on the ground: a terrain layer (its texture blended in
// by the vertex alpha, optionally times a second texture, with the overlay
// drawn inside its own pass), ground tracks (a texture multiplied into what
// is drawn) and scrolling clouds. Missing textures draw as transparent black.
#include <cstdint>

#include "render/materials/generic_material.h"

namespace NGScene
{
class CTerrainMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CTerrainMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x200BE340;

	CTerrainMaterial() = default;
	CTerrainMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer);

	bool GetFlagA() const override { return true; }
	bool IsOpaque() const override { return true; }
	bool IsAlphaTested() const override { return true; }
	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override;
	int32_t GetLayer() const { return layer; }
	TMaterialTextureNode *GetDiffuse() const { return diffuse.Get(); }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	SNodePair<TMaterialTextureNode> second;
	int32_t layer = 0;
};

class CTracksMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CTracksMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x4C2180;

	CTracksMaterial() = default;
	CTracksMaterial(TMaterialTextureNode *diffuseNode, int32_t layer);

	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override { diffuse.Refresh(); }
	int32_t GetLayer() const { return layer; }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	int32_t layer = 0;
};

class CCloudsR7Material : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CCloudsR7Material);

public:
	static constexpr uint32_t CLASS_ID = 0x2014BAC1;

	CCloudsR7Material() = default;
	CCloudsR7Material(TMaterialTextureNode *diffuseNode, int32_t layer, float scrollSpeed);

	// The texture's scroll along v at the current tick count, in [0, 1).
	float GetScrollOffset() const;
	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override { diffuse.Refresh(); }
	int32_t GetLayer() const { return layer; }
	float GetScrollSpeed() const { return scrollSpeed; }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	int32_t layer = 0;
	float scrollSpeed = 0;
};
} // namespace NGScene
