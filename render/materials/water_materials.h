#pragma once
// The materials of water surfaces: still water (a vertex-coloured blend of
// two textures, or lit when it has only one), animated water (a 4 x 4
// flip-book and a wave offset driven by a time node) and the surf band
// moving along the shore. Missing textures bind nothing.
#include <cstdint>

#include "render/materials/generic_material.h"

namespace NGScene
{
class CWaterMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CWaterMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x20A2170;

	CWaterMaterial() = default;
	CWaterMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer);

	bool GetFlagA() const override { return !second; }
	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override;
	int32_t GetLayer() const { return layer; }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	SNodePair<TMaterialTextureNode> second;
	int32_t layer = 0;
};

class CAnimWaterMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CAnimWaterMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x1314D3C0;

	CAnimWaterMaterial() = default;
	CAnimWaterMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer, CCTime *time, uint8_t terrainAligned);

	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override;
	bool IsTerrainAligned() const override { return terrainAligned != 0; }
	int32_t GetLayer() const { return layer; }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	SNodePair<TMaterialTextureNode> second;
	int32_t layer = 0;
	SNodePair<CCTime> time;
	uint8_t terrainAligned = 0;
};

class CSurfMaterial : public CMaterialBase
{
	OBJECT_BASIC_METHODS(CSurfMaterial);

public:
	static constexpr uint32_t CLASS_ID = 0x1314E480;

	CSurfMaterial() = default;
	CSurfMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer, CCTime *time);

	bool SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra) override;
	void AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context) override;
	void UpdateNodes() override;
	int32_t GetLayer() const { return layer; }
	int Serialize(IBinSaver &saver) override;

private:
	SNodePair<TMaterialTextureNode> diffuse;
	SNodePair<TMaterialTextureNode> second;
	int32_t layer = 0;
	SNodePair<CCTime> time;
};

// The time of a material's time node after a refresh (0 without one).
uint32_t FetchTime(SNodePair<CCTime> &time);
} // namespace NGScene
